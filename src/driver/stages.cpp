#include "driver/stages.h"

#include "driver/exit.h"
#include "driver/pipeline.h"
#include "driver/stats.h"
#include "frontends/diag/diagnosis.h"
#include "grounding/grounding.h"
#include "model/depgraph.h"
#include "parser/termination.h"
#include "rewrite/subsumption.h"
#include "search/generate.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace kex {

namespace {

DIAG_SETTINGS diagnosisSettings() {
    return DIAG_SETTINGS{OptionFrontend, FDiag, OptionSilent};
}

} // namespace

void notAvailable(const char *what) {
    std::cout.flush();
    std::cerr << what << " is not available yet." << std::endl;
    SafeExit(1);
}

// ---------------------------------------------------------------------------------------------
// Program rewriting

REWRITE_SETTINGS rewriteSettings() {
    REWRITE_SETTINGS settings;
    settings.basicRewrite = OptionBasicRewrite;
    settings.deleteRules = OptionRewriteDeleteRules;
    settings.wellFounded = optionWellFounded;
    return settings;
}

void basicRewritingStage(const REWRITE_SETTINGS &settings) {
    PROGRAM_SHAPE shape;
    BASIC_REWRITING_RESULT result = BasicRewriting(IDB, Constraints, WConstraints, settings, shape);
    hasBuiltins = shape.hasBuiltins;
    hasAggregates = shape.hasAggregates;
    hasNegativeLiterals = shape.hasNegativeLiterals;
    queryRuleRemoved |= shape.queryRuleRemoved;
    if (result == REWRITING_NO_ANSWER_SET) SafeExit(0);
}

void projectionRewritingStage() {
    if (!IsIDBGround) ProjectionRewriting(IDB);
    if (!IsConstraintsGround) ProjectionRewriting(Constraints, IDB);
}

void subsumptionStage() {
    // Never false: the pass only removes rules.
    if (!SubsumptionCheckingRewriting(IDB, 0)) SafeExit(1);
}

void magicSetsStage() {}

void inheritanceStage() {
    notAvailable("Object inheritance");
}

int resumptionLevelStage(unsigned long) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Instantiation

bool groundingStage(bool instantiateOnly, bool &errorOccurred) {
    timer[TIMER_DEPGRAPH].start();
    DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    timer[TIMER_DEPGRAPH].stop();
    if (OptionFiniteCheck && !checkFinitenessSafety(graph)) SafeExit(1);
    GROUNDING_SETTINGS settings;
    settings.reorder = OptionGroundingReorder;
    settings.semiNaive = OptionGroundingSemiNaive;
    settings.backjumping = OptionGroundingBackjumping;
    settings.statistics = OptionStatsLevel != 0;
    settings.clauseStatistics = OptionStatsGrounding;
    settings.existential = OptionExistentQuant;
    settings.kernelLevel = OptionKernelLevel;
    settings.resumptionLevel = resumptionLevel;
    GROUNDING grounder(graph, instantiateOnly, settings);
    grounder.init();
    grounder.status = GROUNDING_OK;
    return grounder.Ground(errorOccurred);
}

bool headCycleFreeStage() {
    DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE);
    return graph.isHCF();
}

void depgraphDumpStage() {
    testDEPGRAPH(IDB, Constraints, GroundIDB, GroundConstraints);
    // The dump is the whole answer: no pending verdict, no wait.
    std::cout.flush();
    std::exit(0);
}

// ---------------------------------------------------------------------------------------------
// Model search

namespace {

SEARCH_OPTIONS searchOptions() {
    SEARCH_OPTIONS options;
    options.statsLevel = OptionStatsLevel;
    options.partialChecksForwards = OptionPartialChecksForwards;
    options.positivePTsOnly = !OptionUseOldPTs;
    options.modelCheckMode = OptionModelCheckMode;
    options.printFacts = OptionPrintFacts;
    return options;
}

} // namespace

void modelSearchStage(const SEARCH_SETUP &setup) {
    unsigned models = setup.modelLimit;
    bool groundWeak = !GroundWConstraints.empty() || !ViolatedWConstraints.empty();
    MODEL_GENERATOR generator(GroundIDB, GroundConstraints, GroundWConstraints, Query.get(), &EDB,
                              &I, models, &setup.costBound, setup.flags, callback, callbackCheck,
                              hasAggregates, &setup.violatedCost, groundWeak, !WConstraints.empty(),
                              OptionTraceComputationWC, OptionCostBound, MaxWeakConstraintLevel,
                              AGGREGATEATOM::aggregateFunctionsCount, HeuristicSequence,
                              HeuristicCombinationSequence, searchOptions());
    // The well-founded mode leaves aggregates undefined; everything else needs their
    // propagation, and a model check over a head cycle needs the inner check.
    if (!optionWellFounded && generator.hasGroundAggregates())
        notAvailable("The model search over undecided aggregates");
    if (!setup.consequencesOnly && (setup.flags & MODEL_GENERATOR::FLAG_MODEL_CHECKS) &&
        generator.hasHeadCycles())
        notAvailable("The model check of programs with head cycles");
    if (setup.consequencesOnly) {
        generator.detcons(optionWellFounded);
    } else {
        generator.run();
        secondSearchPass(generator, setup.modelLimit, setup.violatedCost,
                         [&generator] { generator.run(); });
    }
    if (OptionStatsLevel != 0) PrintFinalStatistics(&generator);
    SafeExit(0);
}

void printGeneratorStatistics(const MODEL_GENERATOR &generator, std::ostream &out) {
    generator.printStatistics(out);
}

void printGeneratorTimers(const MODEL_GENERATOR *generator, std::ostream &out) {
    if (generator != nullptr) {
        generator->printTimers(out);
        return;
    }
    // A run without a generator prints the times of an empty one.
    MODEL_GENERATOR empty;
    empty.options = searchOptions();
    empty.printTimers(out);
}

// ---------------------------------------------------------------------------------------------
// Front-ends

const char *frontendUnavailable(int frontend) {
    switch (frontend) {
    case 5:
        return "The SQL frontend";
    case 6:
    case 7:
        return "The planning frontend";
    default:
        return nullptr;
    }
}

void installFrontend(int frontend) {
    if (frontend == DIAG_ABDUCTIVE || frontend == DIAG_REITER) {
        CreateDiagnosis(IDB, Constraints, WConstraints, diagH, diagO, Query != nullptr, I.positive,
                        diagnosisSettings());
        callback = DiagCallback;
        return;
    }
    if (const char *what = frontendUnavailable(frontend)) notAvailable(what);
}

void readDiagnosisFile(FILE *file, bool observations) {
    DIAG_READER_STATE state{EDB, IDB, parser_line, parser_errors, MaxIntegerSeen};
    readDiagnosisInput(file, observations, diagnosisSettings(), state);
}

void readPlanFile(FILE *) {
    notAvailable("The planning frontend");
}

void readSqlFile(FILE *) {
    notAvailable("The SQL frontend");
}

void sqlOutputStage(const INTERPRET *) {
    notAvailable("The SQL frontend");
}

void printPlanningCounters(std::ostream &) {}

} // namespace kex
