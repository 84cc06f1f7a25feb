// The relevant-data mode of brave and cautious reasoning.
//
// The rules come in ".rul" files and the facts in one file per predicate, named after it with
// the suffix ".data". The rule files are read first, alone, and the whole pipeline up to
// instantiation runs on them with magic sets forced on; only the ".data" files of the
// predicates that the rewritten program still mentions are read afterwards. Since the facts
// come later, no predicate may be taken for undefined while the rules are rewritten.
#pragma once

#include <string_view>

namespace kex {

// Decides the mode before any other input is read: with brave or cautious reasoning and at
// least one ".rul" file read, runs the early pipeline and fills relevantPreds. False when rule
// files were read but no query given (the run then ends with status 1).
bool computeRelevants(int argc, char **argv);
// Reads the ".rul" arguments; true when at least one was read. Parser errors end the run.
bool parseOnlyRulesFile(int argc, char **argv);
// The early pipeline with its forced settings, then the collection of relevantPreds.
void fillRelevantPredListByMagicSets();
// Whether the magic-set rewriting made the predicate of this name (an adorned name).
bool isAdornedByMagicSets(std::string_view name);

} // namespace kex
