// What the model checker measures over the whole process, for the statistics.
#pragma once

#include <ostream>

namespace kex {

struct CHECKER_STATISTICS {
    double worstTime = 0;       // longest single check, in seconds
    double worstInnerTime = 0;  // longest inner check, in seconds
    unsigned maxInnerAtoms = 0; // most atoms handed to an inner check
};
extern CHECKER_STATISTICS checkerStatistics;

// The three lines of the checker's statistics.
void ModelCheckerStats(std::ostream &out);

} // namespace kex
