// The reader of the program language.
//
// A hand-written scanner (scanner.h) cuts the input into tokens and a recursive-descent parser
// (grammar.cpp) reads it statement by statement. Each finished statement goes to the building
// actions (actions.h), which check it and store it in the program of model/program.h: facts in
// EDB or the true part of I, rules in IDB (or an object's rules), constraints, weak
// constraints, the query, the integer bound and objects; named constants go to the reader
// state (state.h) and database statements to their records (odbc.h). Every input error is
// reported through yyerror and counted in parser_errors, and reading goes on with the next
// statement; the driver refuses to go on once all input is read if the count is not zero.
#pragma once

#include "model/term.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

namespace kex {

// The stream the next yyparse reads (the driver sets it for each file it opens); standard
// input when null.
extern FILE *yyin;
// Reads yyin to its end into the program containers. Returns 0 when the input was read to its
// end (syntax errors included), 2 when it gave up ("memory exhausted"). The result matters
// little: every error is counted in parser_errors.
int yyparse();
// Reads program text as yyparse reads a file. True when no error was counted. The stream
// form empties the stream afterwards.
bool parseStringStream(std::string_view text);
bool parseStringStream(std::ostringstream &stream);

// Writes one input error or warning on standard error: "file: line N: message." (the file part
// only for files; with "-v" "argv0 (file: line N): message."), or "Internal parser invocation:
// message." while generated text is read. Counting is the caller's business.
void yyerror(const char *message);
void yyerror(const std::string &message);
void yyerror(std::string_view message);
// Writes an input error through yyerror and counts it in parser_errors.
void reportError(std::string_view message);
// End-of-input hook of the scanner: always 1, so the end of an input ends its scan.
int yywrap();

// The variable numbering of the statement being read.
extern LOCAL_VARIABLES LocalVariables;

} // namespace kex
