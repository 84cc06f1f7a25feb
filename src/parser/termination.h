// The termination check ("-finitecheck"): a sufficient test that instantiation of the program
// ends, run on the predicate dependency graph before grounding.
//
// Stage 1, argument restriction, for function terms. Every argument position (p, j) of a
// predicate in a cyclic component gets a rank, a bound on how deeply function terms can nest
// there. A recursive rule whose head has at (p, j) a term in which X occurs at depth d needs
// rank(p, j) >= low(X) + d, where low(X) is the smallest rank X can come from in the positive
// ordinary body atoms: rank(q, i) for a direct argument of q at i, rank(q, i) - l for an
// occurrence at depth l inside a function term there. Ranks rise to the least fixpoint of these
// needs; a need above (sum of the component's arities) x (deepest nesting in its recursive
// rules) means the ranks would grow forever, and the program is refused. Negated literals and
// builtins bind nothing, so they cannot lower a need.
//
// Stage 2, the integer test: without an integer bound, a recursive rule may feed "#succ", "+"
// or "*" only with inputs that some positive body literal outside the recursion binds.
//
// A refusal writes the rule to blame on standard error.
#pragma once

#include "model/depgraph.h"

#include <vector>

namespace kex {

// One occurrence of a variable inside a function-term argument of an atom.
struct ARG_AND_NEST_LEVEL {
    unsigned long p_index;   // the atom's predicate
    unsigned long arg_index; // the position of the function term in the atom, from 0
    unsigned nest_level;     // 1 for an argument of the outermost function term, +1 per level
};

// The variable occurrences inside function terms of one side (head or body) of one rule.
struct NESTED_VARS {
    struct ENTRY {
        unsigned variable;
        ARG_AND_NEST_LEVEL where;
    };
    using TARGET = std::vector<ENTRY>;

    // Records every variable argument of the function term at level + 1, recursing into
    // function-term arguments; returns the deepest level reached (at least level + 1).
    unsigned addNestedVars(TERM functionTerm, TARGET &target, unsigned level, unsigned long p_index,
                           unsigned long arg_index) const;

    TARGET entries; // in the order recorded
};

// True when the program passes; otherwise the report is on standard error.
bool checkFinitenessSafety(const DEPGRAPH<ATOM> &graph);

} // namespace kex
