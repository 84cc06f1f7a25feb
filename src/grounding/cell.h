// The grounder's candidate iterator for one body literal.
//
// A cell walks the candidates of a literal during matching; "#int" keeps its enumeration
// counter here, so that each arrival at the literal from the left starts again from 0.
#pragma once

namespace kex {

class cell {
public:
    int intCounter = 0; // next value of an unbound "#int" argument, or 1 once a bound one held
};

} // namespace kex
