// The reasoning modes and front-ends a run can select, numbered as the driver's option loop
// sets them; the diagnosis front-end reads the two diagnosis modes.
#pragma once

namespace kex {

enum FRONTEND : int {
    FRONTEND_PLAIN = 0,               // answer sets, no query
    FRONTEND_BRAVE = 1,               // "-brave": the query holds in some answer set
    FRONTEND_CAUTIOUS = 2,            // "-cautious": the query holds in every answer set
    FRONTEND_ABDUCTIVE_DIAGNOSIS = 3, // "-FD" and its variants
    FRONTEND_REITER_DIAGNOSIS = 4,    // "-FR" and its variants
    FRONTEND_SQL = 5,                 // "-FS"
    FRONTEND_PLANNING_C = 6,          // "-FPc"
    FRONTEND_PLANNING_K = 7,          // "-FP", "-FPopt", "-FPsec"
};

} // namespace kex
