// Input error reporting: one line on standard error per message.
#include "model/program.h"
#include "parser/parser.h"
#include "parser/state.h"

#include <iostream>

namespace kex {

void yyerror(std::string_view message) {
    std::ostream &err = std::cerr;
    // Internal invocations print neither file nor line.
    if (ParserStateInternal) {
        err << "Internal parser invocation: " << message << "." << std::endl;
        return;
    }
    // With verbosity the location appears as WhoAmI (file: line N).
    if (OptionVerbosity) err << WhoAmI << " (";
    if (!parser_file.empty()) err << parser_file << ": ";
    err << "line " << parser_line;
    if (OptionVerbosity) err << ")";
    err << ": " << message << "." << std::endl;
}

void yyerror(const char *message) {
    yyerror(std::string_view(message));
}
void yyerror(const std::string &message) {
    yyerror(std::string_view(message));
}

// Only reportError counts; yyerror alone prints a warning, which parseStringStream's error-count
// check does not see.
void reportError(std::string_view message) {
    yyerror(message);
    ++parser_errors;
}

// Returning 1 tells the scanner no further input follows end of file.
int yywrap() {
    return 1;
}

} // namespace kex
