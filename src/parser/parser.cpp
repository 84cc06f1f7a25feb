// Placeholder reader: reads nothing until the scanner and grammar land.
#include "parser/parser.h"

#include "driver/globals.h"

#include <iostream>

namespace kex {

FILE *yyin = nullptr;
LOCAL_VARIABLES LocalVariables;

int yyparse() {
    return 0;
}
int parseStringStream(const std::string &) {
    return 0;
}

void yyerror(const char *message) {
    if (!parser_file.empty()) std::cerr << parser_file << ": ";
    std::cerr << "line " << parser_line << ": " << message << "." << std::endl;
}

} // namespace kex
