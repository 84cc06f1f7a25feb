// The variable-free fast path of instantiation.
//
// When no rule, constraint, weak constraint or query has a variable and no builtin occurs,
// every statement already is its only instance, so the program is turned into the ground
// program directly, without the dependency graph and the general grounder: literals of
// fact-only predicates are decided against the facts (a false one drops the statement, a true
// one is left out), every other atom becomes a ground atom and its literal is kept. I is never
// consulted or changed, so derived facts stay ground rules without a body. Ground atoms are
// numbered in the order rules, constraints, weak constraints, each head before its body.
#pragma once

#include "model/atomset.h"
#include "model/rule.h"

namespace kex {

// Appends the ground program. False when a constraint is violated whatever the answer set:
// the program has none. Under "-instantiate" that case prints a constraint that can never be
// satisfied and empties the ground rules and constraints.
bool GroundPropositionalInput(const RULES &rules, const CONSTRAINTS &constraints,
                              const WEAKCONSTRAINTS &weakConstraints, const VATOMSET &edb,
                              GRULES &groundRules, GCONSTRAINTS &groundConstraints,
                              GWEAKCONSTRAINTS &groundWeakConstraints,
                              GWEAKCONSTRAINTS &violatedWeakConstraints, bool instantiateOnly);

} // namespace kex
