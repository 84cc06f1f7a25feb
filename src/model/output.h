// The output settings that the model's printers apply: which predicates printed models show,
// and whether ground atoms print as their numbers. The driver's option loop sets them.
#pragma once

#include <set>
#include <string>

namespace kex {

extern bool OptionPrintSATlike;           // "-satlike": ground atoms print as their numbers
extern std::set<std::string> PredFilter;  // "-filter=": predicates printed models show
extern std::set<std::string> PredPFilter; // "-pfilter=": predicates whose positive atoms show

// The settings above back at their start values.
void resetOutputSettings();

} // namespace kex
