// Aggregate literals and null terms: the places where ground aggregates and the existential
// levels plug into the grounder. Until ground aggregates are built, an aggregate literal that
// reaches instantiation ends the run as every missing stage does, rather than with a wrong
// ground program.
#include "driver/stages.h"
#include "grounding/grounding.h"

namespace kex {

[[noreturn]] static void aggregatesNotAvailable() {
    notAvailable("The instantiation of aggregate literals");
}

bool GROUNDING::hasUnstratifiedAggregates(const RULE &, unsigned) const {
    return false;
}

bool GROUNDING::MatchAggregate(const LITERAL &) {
    aggregatesNotAvailable();
}

bool GROUNDING::checkViolatedAggregate(const LITERAL &) {
    aggregatesNotAvailable();
}

void GROUNDING::addGroundAggregate(GCONJUNCTION &, const LITERAL &) {
    aggregatesNotAvailable();
}

// Without existential levels every function term is an ordinary term: no head exists up to
// null terms other than by being derived, which trueHead already tests.
bool GROUNDING::isomorphisms(const DISJUNCTION &) {
    return false;
}

} // namespace kex
