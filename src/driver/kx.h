// The entry point: the command line, the banner, reading the input and completing the program.
//
// The options are read in one pass first, so their place does not matter. Then every input
// file is read in command-line order by the reader its suffix selects (standard input last
// with "--"), and the run stops if any reader counted an error; a file that cannot be opened
// counts as one, as an answer without it could be wrong. The front-end's hooks are
// installed, the strong-negation constraints and the query complete the program, and the
// pipeline takes over.
#pragma once

#include <cstdio>
#include <string_view>

namespace kex {

// The whole run; returns only for the help texts and a bad or empty command line (0 or -1).
int kxMain(int argc, char **argv);

// Whether name ends with suffix (bytewise; a shorter name never matches).
bool isSuffix(std::string_view name, std::string_view suffix);

// Opens an input file for its reader: sets parser_file and parser_line, and gives the "-v"
// notice. A file that cannot be opened is reported and counted in parser_errors; null then.
FILE *openInputFile(const char *name);
// Closes it after its reader, with the "-v" notice's empty line.
void closeInputFile(FILE *file);

// Steps of the run that the relevant-data mode takes early, before the fact files are read.
// The end of reading: the parser errors, the objects and strict rules; errors end the run.
void finishReading();
// Existential rules: the body-less single-head rules to the front, then the resumption level.
void prepareExistentialRules();
// The model callback and the front-end's hooks (a front-end translates its input here).
void installCallbacks();
// The strong-negation constraints and the query; returns how many constraints the query added.
unsigned completeProgram();
// The notice that "#import" and "#export" statements are ignored.
void announceDatabaseStatements();

// Moves the body-less single-head rules of IDB to its front; returns their number.
unsigned long moveFactsLikeRulesToFront();

} // namespace kex
