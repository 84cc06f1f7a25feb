// The stages of the pipeline that other subsystems provide, one entry point each.
//
// The driver calls every stage through the functions below and nothing else, so that the
// pipeline reads as one sequence of steps and each subsystem's settings are taken from the
// options in one place (stages.cpp).
#pragma once

#include "driver/globals.h"
#include "driver/options.h"
#include "model/cost.h"
#include "rewrite/rewrite.h"

#include <cstdio>
#include <functional>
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
// The resumption level of existential rules for a query of two or more literals (0 without
// the child run).
int resumptionLevelStage();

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

// The model search over GroundIDB, GroundConstraints, GroundWConstraints, Query, EDB and I, the
// last step of a run: the heuristics the options gave or the defaults; a generator with the
// model limit, the cost bound, the cost of the weak constraints violated in every model, the
// flags (the head-cycle test, "-OM-", "--GUS"), callback and callbackCheck; then detcons under
// "-det" and "-wf", else run() followed by secondSearchPass; then the final statistics with
// "-stats" and SafeExit(EXIT_STATUS_OK).
[[noreturn]] void modelSearchStage(const MAIN_SETTINGS &settings, const COST &bound,
                                   const COST &violated);
// What follows the first search: a best model that was not shown optimal is declared optimal
// and handed to the callback directly with a model limit of 1, or else the search runs again
// from the violated cost to list every model of that cost.
void secondSearchPass(MODEL_GENERATOR &generator, unsigned modelLimit, const COST &violated,
                      const std::function<void()> &searchAgain);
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
// "Plan sec.checks/cache hits: " of the final statistics, when planning runs in secure mode.
void printPlanningCounters(std::ostream &out);

} // namespace kex
