#include "driver/stages.h"

#include "driver/child.h"
#include "driver/exit.h"
#include "driver/stats.h"
#include "frontends/diag/diagnosis.h"
#include "frontends/plan/planning.h"
#include "frontends/sql/sql.h"
#include "grounding/grounding.h"
#include "model/depgraph.h"
#include "model/failure.h"
#include "parser/termination.h"
#include "rewrite/inheritance.h"
#include "rewrite/level_bound.h"
#include "rewrite/magic.h"
#include "rewrite/resumption.h"
#include "rewrite/subsumption.h"
#include "search/generate.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace kex {

namespace {

DIAG_SETTINGS diagnosisSettings() {
    return DIAG_SETTINGS{OptionFrontend, FDiag, OptionSilent};
}

// The planning front-end ends a run itself when instantiation leaves no plan: a successful
// end closes the statistics as every other one does.
[[noreturn]] void endPlanning(EXIT_STATUS status) {
    if (status == EXIT_STATUS_OK && OptionStatsLevel != 0) PrintFinalStatistics(nullptr);
    SafeExit(status);
}

// The planning front-end's copy of the options, taken once before its first use. From then on
// the front-end's copy is the one that holds: the reader's "noConcurrency" and "securePlan"
// and the translation's plan length change only it.
void takePlanSettings() {
    static bool taken = false;
    if (taken) return;
    taken = true;
    PLAN_SETTINGS &s = PlanSettings;
    s.language = OptionFrontend;
    s.mode = FPlan;
    s.checkMethod = FPcheck;
    s.soundCheck = FPsoundcheck;
    s.completeCheck = FPcompletecheck;
    s.maxPlanLength = maxPlanLength;
    s.minActions = minActions;
    s.maxActions = maxActions;
    s.planCacheSize = planCacheSize;
    s.silent = OptionSilent;
    s.exit = endPlanning;
}

} // namespace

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
    if (result == REWRITING_NO_ANSWER_SET) SafeExit(EXIT_STATUS_OK);
}

void projectionRewritingStage() {
    if (!IsIDBGround) ProjectionRewriting(IDB);
    if (!IsConstraintsGround) ProjectionRewriting(Constraints, IDB);
}

void subsumptionStage() {
    // Never false: the pass only removes rules.
    if (!SubsumptionCheckingRewriting(IDB, 0)) SafeExit(EXIT_STATUS_ERROR);
}

void magicSetsStage() {
    MAGIC_SETTINGS settings;
    settings.explicitly = OptionMagicSetsExplicit;
    settings.optimised = OptionOptimizedDisjunctiveMagicSets;
    settings.subsumptionAfterward = OptionSubsumptionCheckingAfterDMS;
    MagicSets magic(IDB, Query.get(), settings);
    if (!magic.rewrite(IsQueryGround)) queryRuleRemoved = true;
}

void inheritanceStage() {
    OBJECT_PROGRAM program{IDB, EDB, I, Constraints, WConstraints};
    std::string message;
    if (InheritanceRewriting(ObjectIDs, program, message) != INHERITANCE_DONE)
        exitWithError(message.c_str());
}

int resumptionLevelStage() {
    // A level given with "-kernel=" bounds the levels in its place.
    if (!Query || OptionKernelLevel >= 0) return 0;
    // The rules of every object, not only IDB: the abstraction needs no object arguments.
    std::vector<const RULES *> rules;
    for (const OID &o : ObjectIDs)
        if (o.rules) rules.push_back(o.rules);
    if (ObjectIDs.empty()) rules.push_back(&IDB);
    int level = 0;
    bool childFailed = false;
    if (Query->size() >= 2 && computeResumptionLevel(*Query, ExistentQuantQueryVars.get()) != 0) {
        std::optional<int> child = childResumptionLevel(
            "/proc/self/exe", resumptionProgram(rules, *Query, ExistentQuantQueryVars.get()));
        childFailed = !child;
        level = child.value_or(0);
    }

    // The child counts the nulls that the query's own literals meet; the rules behind them, and
    // what a negated literal or an aggregate reads, can ask for more.
    LEVEL_PROGRAM program;
    program.rules = rules;
    for (const OID &o : ObjectIDs)
        if (o.facts) program.facts.push_back(o.facts);
    if (ObjectIDs.empty()) program.facts.push_back(&EDB);
    program.facts.push_back(&I.positive);
    program.facts.push_back(&I.undefined);
    program.constraints = &Constraints;
    program.weakConstraints = &WConstraints;
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    for (unsigned long n : NegativeAtoms) {
        const std::string &name = predicates.getName(n);
        if (!name.starts_with("-")) continue;
        auto [p, known] = predicates.find(std::string_view(name).substr(1));
        if (known) program.complements.emplace_back(p, n);
    }
    LEVEL_BOUND bound = resumptionLevelBound(program, *Query, ExistentQuantQueryVars.get());
    level = std::max(level, bound.level);
    if (childFailed) {
        std::cout.flush();
        std::cerr << "Warning: The resumption level could not be computed; level " << level
                  << " is used." << std::endl;
    }
    if (!bound.shown) {
        std::cout.flush();
        std::cerr << "Warning: The answers may change above resumption level " << level
                  << " (a level can be set with -kernel=)." << std::endl;
    }
    return level;
}

// ---------------------------------------------------------------------------------------------
// Instantiation

bool groundingStage(bool instantiateOnly, bool &errorOccurred) {
    timer[TIMER_DEPGRAPH].start();
    DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    timer[TIMER_DEPGRAPH].stop();
    if (OptionFiniteCheck && !checkFinitenessSafety(graph)) SafeExit(EXIT_STATUS_ERROR);
    GROUNDING_SETTINGS settings;
    settings.reorder = OptionGroundingReorder;
    settings.semiNaive = OptionGroundingSemiNaive;
    settings.backjumping = OptionGroundingBackjumping;
    settings.deltaFilter = OptionGroundingDeltaFilter;
    settings.narrowFrom = OptionGroundingNarrowFrom;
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
    endNow(EXIT_STATUS_OK);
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
    options.useHeuristics = OptionUseHeuristics;
    options.ptCacheSize = OptionPTCacheSize;
    options.considerComplementaryPT = OptionHeuristicsConsiderComplementaryPT;
    options.canChooseComplementaryPT = OptionHeuristicsCanChooseComplementaryPT;
    return options;
}

// The heuristics of the search and of the model checks: those the options gave, else the
// defaults; the complementary-PT combination follows the search's sequence.
void completeHeuristics() {
    if (HeuristicSequence.empty())
        ParseHeuristicSpecification(heuristicSequenceDefault, 0, HeuristicSequence);
    if (OptionHeuristicsConsiderComplementaryPT) {
        if (HeuristicCombinationSequence.empty()) {
            HeuristicCombinationSequence.assign(HeuristicSequence.size(),
                                                OptionHeuristicsCombineComplementaryPT);
        } else if (HeuristicCombinationSequence.size() != HeuristicSequence.size()) {
            exitWithError("Length of --heuristic does not match length of --combineheuristic.");
        }
    }
    if (HeuristicSequenceChecker.empty())
        ParseHeuristicSpecification(heuristicSequenceCheckerDefault, 0, HeuristicSequenceChecker);
}

} // namespace

void modelSearchStage(const MAIN_SETTINGS &settings, const COST &bound, const COST &violated) {
    completeHeuristics();
    timer[TIMER_TOTAL].stop();

    // The head-cycle test on the rules pays off only for ground programs much larger than them.
    bool hcf = GroundIDB.size() > 3 * IDB.size() && headCycleFreeStage();
    unsigned flags = (hcf ? MODEL_GENERATOR::FLAG_HCF : 0u) |
                     (settings.noModelChecks ? 0u : MODEL_GENERATOR::FLAG_MODEL_CHECKS) |
                     (OptionComputeGUS ? MODEL_GENERATOR::FLAG_GUS : 0u);
    unsigned models = settings.modelLimit;
    // The planning front-end's security checks search like the main search, silently.
    PlanSettings.heuristics = HeuristicSequence;
    PlanSettings.heuristicCombination = HeuristicCombinationSequence;
    PlanSettings.checkSearch = searchOptions();
    PlanSettings.checkSearch.statsLevel = 0;
    bool groundWeak = !GroundWConstraints.empty() || !ViolatedWConstraints.empty();
    MODEL_GENERATOR generator(GroundIDB, GroundConstraints, GroundWConstraints, Query.get(), &EDB,
                              &I, models, &bound, flags, callback, callbackCheck, hasAggregates,
                              &violated, groundWeak, !WConstraints.empty(),
                              OptionTraceComputationWC, OptionCostBound, MaxWeakConstraintLevel,
                              AGGREGATEATOM::aggregateFunctionsCount, HeuristicSequence,
                              HeuristicCombinationSequence, searchOptions());
    if (settings.det || optionWellFounded) {
        generator.detcons(optionWellFounded);
    } else {
        generator.run();
        secondSearchPass(generator, settings.modelLimit, violated,
                         [&generator] { generator.run(); });
    }
    if (OptionStatsLevel != 0) PrintFinalStatistics(&generator);
    SafeExit(0);
}

void secondSearchPass(MODEL_GENERATOR &generator, unsigned modelLimit, const COST &violated,
                      const std::function<void()> &searchAgain) {
    if (generator.optimumKnown || !generator.bestModel) return;
    generator.optimumKnown = true;
    if (modelLimit != 1) {
        if (generator.lowerBound) *generator.lowerBound = violated;
        searchAgain();
        return;
    }
    // No callback is installed for "-FS": the model then goes nowhere.
    if (generator.callback == nullptr) return;
    generator.totalTimer.start();
    bool first = generator.answerSetsPrinted == 0;
    if (first) generator.firstAnswerTimer.start();
    generator.callbackTimer.start();
    generator.callback(&generator, &I, generator.bestModel.get());
    generator.callbackTimer.stop();
    if (first && generator.firstAnswerTimer.running) generator.firstAnswerTimer.stop();
    generator.totalTimer.stop();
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

void installFrontend(FRONTEND frontend) {
    if (frontend == FRONTEND_ABDUCTIVE_DIAGNOSIS || frontend == FRONTEND_REITER_DIAGNOSIS) {
        CreateDiagnosis(IDB, Constraints, WConstraints, diagH, diagO, Query != nullptr, I.positive,
                        NegativeAtoms, diagnosisSettings());
        callback = DiagCallback;
        return;
    }
    if (frontend == FRONTEND_SQL) {
        // No model callback: only a program that instantiation decides prints its tuples.
        checkSqlPredicateNames();
        CallbackAfterGrounding = SQLAfterGrounding;
        return;
    }
    if (frontend == FRONTEND_PLANNING_C || frontend == FRONTEND_PLANNING_K) {
        // The translation runs at once: the driver calls CallbackAfterParsing next.
        takePlanSettings();
        callback = PlanCallback;
        callbackCheck = PlanCallbackCheck;
        CallbackAfterParsing = PlanCallbackAfterParsing;
        CallbackAfterGrounding = PlanCallbackAfterGrounding;
        return;
    }
    assert(false && "the driver installs the plain, brave and cautious callbacks itself");
}

void readDiagnosisFile(FILE *file, bool observations) {
    DIAG_READER_STATE state{EDB, IDB, parser_line, parser_errors, MaxIntegerSeen};
    readDiagnosisInput(file, observations, diagnosisSettings(), state);
}

void readPlanFile(FILE *file) {
    takePlanSettings();
    PLAN_READER_STATE state{parser_line, parser_errors, MaxIntegerSeen, MaxInteger};
    readPlanInput(file, state);
}

void readSqlFile(FILE *file) {
    readSqlInput(file);
}

void sqlOutputStage(const INTERPRET *facts) {
    SQLCallback(facts, std::cout);
}

void printPlanningCounters(std::ostream &out) {
    // Secure mode may come from the options or from the problem's own "securePlan".
    takePlanSettings();
    if (!PlanSettings.secure()) return;
    out << "Plan sec.checks/cache hits: " << planCheckCounter << "/" << planCacheHit << std::endl;
}

} // namespace kex
