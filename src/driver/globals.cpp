/*
 * Defines every driver global that globals.h declares, each with its default, and
 * resetDriverGlobals assigns those same defaults again. The two lists must stay in step: a
 * variable added to one and not the other keeps a stale value after a reset. Only
 * OptionGroundingNarrowFrom takes its default from elsewhere, from a default-built
 * GROUNDING_SETTINGS, so the driver and the grounder agree on it without repeating the number.
 */
#include "driver/globals.h"
#include "grounding/settings.h"

namespace kex {

bool onlyRelevants = false;
std::vector<unsigned long> relevantPreds;

MODEL_CALLBACK callback = nullptr;
MODEL_CALLBACK callbackCheck = nullptr;
FRONTEND_HOOK CallbackAfterParsing = nullptr;
FRONTEND_HOOK CallbackAfterGrounding = nullptr;
// Stays empty until BraveCallback or CautiousCallback creates it. After a successful brave or
// cautious run with a non-ground query, SafeExit prints "No stable model found." when it is still
// empty.
std::unique_ptr<GINTERPRET> QueryI;
// Set only by reportVerdict; while it is false, SafeExit prints the ground verdict itself ("is
// bravely false" or "is cautiously true").
bool QueryAnswered = false;

FRONTEND OptionFrontend = FRONTEND_PLAIN;
int FDiag = 0;
int FPlan = 0;
int FPcheck = 0;
int FPsoundcheck = -1;
int FPcompletecheck = -1;
int maxPlanLength = -1;
unsigned minActions = 0;
unsigned maxActions = 0;
unsigned planCacheSize = 10000;

bool OptionSilent = false;
bool OptionPrintFacts = true;
bool OptionPrintWitness = false;
bool OptionPrintModelExplicit = false;
bool OptionTraceComputationWC = false;
bool OptionCostBound = false;
bool OptionFiniteCheck = false;
bool optionWellFounded = false;
int OptionKernelLevel = -1;
int OptionStatsLevel = 0;
bool OptionStatsGrounding = false;
bool OptionWait = false;

bool OptionUseOldPTs = true;
unsigned OptionPTCacheSize = 5;
bool OptionHeuristicsConsiderComplementaryPT = true;
unsigned OptionHeuristicsCombineComplementaryPT = 0;
bool OptionHeuristicsCanChooseComplementaryPT = true;
bool OptionComputeGUS = true;
unsigned OptionModelCheckMode = 0;
bool OptionUseHeuristics = true;
bool OptionPartialChecksForwards = false;
std::vector<unsigned> HeuristicSequence;
std::vector<unsigned> HeuristicSequenceChecker;
std::vector<unsigned> HeuristicCombinationSequence;

bool OptionBasicRewrite = true;
bool OptionProjectionRewrite = true;
bool OptionRewriteDeleteRules = true;
bool OptionSubsumptionChecking = false;
bool OptionDisjunctiveMagicSets = true;
bool OptionSubsumptionCheckingAfterDMS = false;
bool OptionOptimizedDisjunctiveMagicSets = false;
bool OptionMagicSetsExplicit = false;
bool OptionGroundingProp = true;
unsigned OptionGroundingReorder = 2;
bool OptionGroundingSemiNaive = true;
bool OptionGroundingBackjumping = true;
bool OptionGroundingDeltaFilter = true;
// Copied from the grounding settings' own default, so a test that sets 0 gets the grounder's
// default back from a reset.
unsigned OptionGroundingNarrowFrom = GROUNDING_SETTINGS().narrowFrom;

// Plain assignments, none reading another, so their order does not matter; the vectors are
// cleared, not replaced.
void resetDriverGlobals() {
    onlyRelevants = false;
    relevantPreds.clear();
    callback = callbackCheck = nullptr;
    CallbackAfterParsing = CallbackAfterGrounding = nullptr;
    // Dropping the collected answer makes the next brave or cautious search start a fresh union or
    // intersection, since the callbacks create a new one when it is missing.
    QueryI.reset();
    QueryAnswered = false;
    OptionFrontend = FRONTEND_PLAIN;
    FDiag = 0;
    FPlan = 0;
    FPcheck = 0;
    FPsoundcheck = -1;
    FPcompletecheck = -1;
    maxPlanLength = -1;
    minActions = 0;
    maxActions = 0;
    planCacheSize = 10000;
    OptionSilent = false;
    OptionPrintFacts = true;
    OptionPrintWitness = false;
    OptionPrintModelExplicit = false;
    OptionTraceComputationWC = false;
    OptionCostBound = false;
    OptionFiniteCheck = false;
    optionWellFounded = false;
    OptionKernelLevel = -1;
    OptionStatsLevel = 0;
    OptionStatsGrounding = false;
    OptionWait = false;
    OptionUseOldPTs = true;
    OptionPTCacheSize = 5;
    OptionHeuristicsConsiderComplementaryPT = true;
    OptionHeuristicsCombineComplementaryPT = 0;
    OptionHeuristicsCanChooseComplementaryPT = true;
    OptionComputeGUS = true;
    OptionModelCheckMode = 0;
    OptionUseHeuristics = true;
    OptionPartialChecksForwards = false;
    HeuristicSequence.clear();
    HeuristicSequenceChecker.clear();
    HeuristicCombinationSequence.clear();
    OptionBasicRewrite = true;
    OptionProjectionRewrite = true;
    OptionRewriteDeleteRules = true;
    OptionSubsumptionChecking = false;
    OptionDisjunctiveMagicSets = true;
    OptionSubsumptionCheckingAfterDMS = false;
    OptionOptimizedDisjunctiveMagicSets = false;
    OptionMagicSetsExplicit = false;
    OptionGroundingProp = true;
    OptionGroundingReorder = 2;
    OptionGroundingSemiNaive = true;
    OptionGroundingBackjumping = true;
    OptionGroundingDeltaFilter = true;
    // Rebuilt from a fresh GROUNDING_SETTINGS, the same source as its definition.
    OptionGroundingNarrowFrom = GROUNDING_SETTINGS().narrowFrom;
}

} // namespace kex
