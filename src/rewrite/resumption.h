// The resumption level of existential rules: how many levels of nulls instantiation must build
// before a query is answered.
//
// A cheap test first: when no existentially quantified query variable joins two query literals
// (and none is listed without being used), the level is 0. Otherwise the level is the answer of
// a small program, the resumption-level program, which the driver has a child run of KEX solve
// under cautious reasoning. The program abstracts the rules (constants become variables, a null
// in a head becomes a constant of its own), gives every predicate its critical fact (all
// arguments the constant 1) and asks, over that critical instance, for the largest number of
// non-critical terms in an answer of the query, or 0 when no existential variable joins two
// query literals on a null.
//
// The text is generated to be accepted by the program reader whatever the input: every
// predicate gets a generated name (q, its index, _RSMP), so hidden and strongly negated names
// and names the reader rejects at the head of a fact never appear, and strong negation cannot
// make the critical instance inconsistent. Builtin, aggregate and negative literals are left
// out of abstract bodies, and a disjunctive head becomes one rule per head atom: both only
// admit more derivations, which can raise the level but not lower it, and the abstract
// program is positive and free of disjunction, so the child decides it without the model
// search. A variable that the remaining body no longer binds, a head constant and the head
// variables of a body-less rule are bound by const_RSMP, the predicate of the critical
// constant. A function term in a body becomes a variable of its own. In the query part the
// negated and builtin literals are no conditions on the answers, but an existential variable
// that they join to another literal counts as joining.
#pragma once

#include "model/rule.h"

#include <string>
#include <vector>

namespace kex {

// 0 when the level is 0 without a child run; otherwise the number of existential variables
// that occur in two or more literals of the query or in none. existVars may be null.
int computeResumptionLevel(const CONJUNCTION &query, const std::vector<TERM> *existVars);

// The rule part: one line per rule.
std::string createInputProgram(const RULES &rules);
// The data part: a critical fact for every predicate that is neither builtin nor aggregate,
// then const_RSMP(1).
std::string createInputData();
// The query part, ending with the query "rsmp_RSMP(X)?".
std::string createRulesForRsmp(const CONJUNCTION &query, const std::vector<TERM> *existVars);

// The whole resumption-level program over the given rule vectors: rules, data and query part,
// each followed by a line end.
std::string resumptionProgram(const std::vector<const RULES *> &rules, const CONJUNCTION &query,
                              const std::vector<TERM> *existVars);

} // namespace kex
