// What the grounder is told to do: the switches of instantiation, filled by whoever constructs
// the grounder (the driver from its options). The defaults are those of a run without options.
#pragma once

namespace kex {

struct GROUNDING_SETTINGS {
    unsigned reorder = 2;          // body ordering: 0 written order, 1 by size, 2 greedy ("-OGo")
    bool semiNaive = true;         // semi-naive evaluation of recursive rules ("-OGs")
    bool backjumping = true;       // false: the body walk steps back one literal at a time
    bool deltaFilter = true;       // false: every candidate before the delta literal is walked
    unsigned narrowFrom = 32;      // shorter ranges are walked whole; 0 narrows all (tests)
    bool statistics = false;       // level and resumption counts on standard error ("-stats")
    bool clauseStatistics = false; // each clause, its order and its time ("-stats-grounding++")
    bool existential = false;      // level-wise instantiation of existential programs
    int kernelLevel = -1;          // levels past the first ("-kernel="), -1 when not given
    int resumptionLevel = 0;       // levels past the first for a query without "-kernel="
};

} // namespace kex
