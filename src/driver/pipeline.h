// The pipeline after reading: rewriting, the dumps, instantiation, the cost bound, the residual
// ground program of "-instantiate", the output of a program that instantiation decided, and the
// model search.
//
// A program whose ground form has no rules left is decided: every atom outside I and the
// facts is false, so a ground constraint with only negative literals is violated (no answer
// set), and otherwise the one model is printed without any search. Everything else goes to
// the model search (modelSearchStage, stages.h).
#pragma once

#include "driver/options.h"
#include "model/cost.h"
#include "rewrite/rewrite.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace kex {

// Steps from rewriting to the end of the run; queryConstraints is the number of constraints
// that the query handling added. The relevant-data mode has rewritten the rules already.
[[noreturn]] void runPipeline(MAIN_SETTINGS &settings, unsigned queryConstraints,
                              bool rewriteProgram);

// Basic rewriting, projection with the renaming of hidden predicates, subsumption and magic
// sets, each inside its phase timer.
void rewritingPasses(const REWRITE_SETTINGS &rewriting, unsigned queryConstraints);
// Applies magic-set rewriting when the program qualifies; with an explicit magic-set option
// a program that does not qualify gets a warning with the reason.
void Magic(bool hasAggregates, unsigned queryConstraints);
// Gives every hidden predicate except aggregates and "#query" a fresh name "pred<k>".
void renameHiddenPredicates();

// The cost bound of "-costbound=" over the given levels (entries times 1000; "_", missing
// entries and entries whose thousandfold no sum can reach are unbounded), the cost of
// ViolatedWConstraints, and whether that cost exceeds the bound.
COST makeCostBound(const std::vector<uint64_t> &entries, unsigned levels);
COST violatedCost(unsigned levels);
bool exceedsCostBound(const COST &violated, const COST &bound);

// The residual ground program of "-instantiate".
void printResidualProgram(std::ostream &out);

} // namespace kex
