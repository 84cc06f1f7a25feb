// The reader of the program language.
#pragma once

#include "model/term.h"

#include <cstdio>
#include <string>

namespace kex {

// The file the next yyparse reads (the driver sets it for each file it opens).
extern FILE *yyin;
// Reads one program from yyin into the program containers; input errors are reported through
// yyerror and counted in parser_errors. Returns 0, or non-zero when the reader gave up.
int yyparse();
// Reads program text from a string, as yyparse reads a file.
int parseStringStream(const std::string &text);
// Reports an input error (or warning) at the current file and line on standard error.
void yyerror(const char *message);

// The variable numbering of the statement being read.
extern LOCAL_VARIABLES LocalVariables;

} // namespace kex
