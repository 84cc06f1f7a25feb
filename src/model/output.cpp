/*
 * Defines the output settings at their start values, which resetOutputSettings restores.
 */
#include "model/output.h"

namespace kex {

bool OptionPrintSATlike = false;
std::set<std::string> PredFilter;
std::set<std::string> PredPFilter;

void resetOutputSettings() {
    OptionPrintSATlike = false;
    PredFilter.clear();
    PredPFilter.clear();
}

} // namespace kex
