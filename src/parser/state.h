// The process-wide state of the readers: where reading is, the errors counted so far, the
// named constants and the object being read, and the settings the readers consult.
//
// Every reader (the program reader and the front-ends' readers, which feed their generated
// text through it) shares them. The driver sets the file and line for each input it opens and
// tests the error count once all input is read; resetReader gives every variable of the reader
// its start value again.
#pragma once

#include "model/term.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kex {

// The named-constant table, looked up by string_view with the model's name hash.
struct NAMED_CONSTANT_HASH {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return NAMES_ITEM_hasher()(name); }
};
using NAMED_CONSTANTS = std::unordered_map<std::string, TERM, NAMED_CONSTANT_HASH, std::equal_to<>>;

extern std::string parser_file;  // the file being read, empty for standard input
extern unsigned parser_line;     // the current line, advanced by the scanners
extern unsigned parser_errors;   // input errors counted so far
extern bool ParserStateInternal; // false exactly while the user's input is read
extern std::string WhoAmI;       // argv[0], or "kex" when the system gave none

extern NAMED_CONSTANTS NamedConstants; // "#const" name -> the term it stands for
extern unsigned CurrentOID;            // object whose statements are read; 0 outside objects

extern int OptionVerbosity;      // "-v": error lines name the program
extern bool OptionExistentQuant; // "-exists"; also set by skolemisation
// "-instantiate": the output is the residual program, so notices on standard output are
// written as comments of the program text.
extern bool OptionInstantiate;

// Every variable of the reader back at its start value: the ones above, the statement's
// variable numbering, the weak-constraint format, the database records and the input stream.
// The Skolem functor counter keeps counting: its functors are interned for the process.
void resetReader();

} // namespace kex
