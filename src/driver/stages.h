// The stages of the pipeline that other subsystems provide, one entry point each.
//
// The driver calls every stage through the functions below and nothing else, so that the
// pipeline reads as one sequence of steps and each subsystem's settings are taken from the
// options in one place (stages.cpp).
#pragma once

#include "driver/globals.h"
#include "model/cost.h"
#include "rewrite/rewrite.h"

#include <cstdio>
#include <ostream>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Program rewriting

// The switches of the rewriting passes as the options set them.
REWRITE_SETTINGS rewriteSettings();
// Basic rewriting (inside timer 1): sets hasBuiltins, hasAggregates and hasNegativeLiterals,
// and queryRuleRemoved when the query rule goes. A constraint left without literals means
// that there is no answer set: the run ends through SafeExit(EXIT_STATUS_OK).
void basicRewritingStage(const REWRITE_SETTINGS &settings);
// Projection of body variables (inside timer 2, before the renaming of hidden predicates).
void projectionRewritingStage();
// Rule subsumption (inside timer 3).
void subsumptionStage();
// The magic-set rewriting itself, once Magic has decided that it applies.
void magicSetsStage();
// Objects and inheritance into plain rules; needed whenever objects exist.
void inheritanceStage();
// The resumption level of existential rules for a query of two or more literals, k being the
// number of body-less single-head rules at the front of IDB (0 without the child run).
int resumptionLevelStage(unsigned long k);

// ---------------------------------------------------------------------------------------------
// Instantiation

// The general instantiation of IDB, Constraints and WConstraints into the ground program,
// called inside timer 5: the dependency graph of IDB with no constraints and the flags
// DG_BY_PREDICATE | DG_SPECIAL_ORDERING (inside timer 6), the termination check under
// "-finitecheck" (a failure ends the run with status 1), then the grounder over the graph.
// Returns whether instantiation succeeded; errorOccurred tells a failure that must end with
// status 1.
bool groundingStage(bool instantiateOnly, bool &errorOccurred);
// Whether the rules are head-cycle-free, judged on the non-ground program; asked only when the
// ground program has more than three times as many rules as IDB.
bool headCycleFreeStage();
// "--depgraph": the dump of the dependency graphs on standard output; ends the run.
[[noreturn]] void depgraphDumpStage();

// ---------------------------------------------------------------------------------------------
// Model search

// What the driver hands to the model generator.
struct SEARCH_SETUP {
    unsigned modelLimit = 0;       // "-n="
    COST costBound;                // one entry per weak-constraint level
    COST violatedCost;             // the weak constraints violated in every model
    unsigned flags = 0;            // MODEL_GENERATOR::FLAGS
    bool consequencesOnly = false; // "-det" or "-wf": detcons instead of the search
};

// Builds the generator over GroundIDB, GroundConstraints, GroundWConstraints, Query, EDB and I
// with the setup, callback, callbackCheck, hasAggregates, whether GroundWConstraints or
// ViolatedWConstraints is non-empty, whether WConstraints is non-empty, OptionTraceComputationWC,
// OptionCostBound, MaxWeakConstraintLevel, the number of aggregate functions and copies of
// HeuristicSequence and HeuristicCombinationSequence; then detcons(optionWellFounded) for
// setup.consequencesOnly, else run() followed by secondSearchPass (pipeline.h); then the final
// statistics with "-stats" and SafeExit(EXIT_STATUS_OK).
[[noreturn]] void modelSearchStage(const SEARCH_SETUP &setup);
// The generator's own statistics lines (before the driver's time lines).
void printGeneratorStatistics(const MODEL_GENERATOR &generator, std::ostream &out);
// The generator's timer lines; null for a run without a generator, which prints the lines of
// a generator that measured nothing.
void printGeneratorTimers(const MODEL_GENERATOR *generator, std::ostream &out);

// ---------------------------------------------------------------------------------------------
// Front-ends

// Installs the front-end's callbacks and hooks (and runs the diagnosis translation).
void installFrontend(FRONTEND frontend);
// The readers of hypotheses and observations, planning problems and SQL queries.
void readDiagnosisFile(FILE *file, bool observations);
void readPlanFile(FILE *file);
void readSqlFile(FILE *file);
// The SQL answer of a program that instantiation decided.
void sqlOutputStage(const INTERPRET *facts);
// "Plan sec.checks/cache hits: " of the final statistics.
void printPlanningCounters(std::ostream &out);

} // namespace kex
