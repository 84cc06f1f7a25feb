#include "driver/globals.h"

namespace kex {

bool onlyRelevants = false;
std::vector<unsigned long> relevantPreds;

std::unique_ptr<GINTERPRET> QueryI;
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

} // namespace kex
