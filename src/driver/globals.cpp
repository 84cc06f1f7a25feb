#include "driver/globals.h"

namespace kex {

RULES IDB;
CONSTRAINTS Constraints;
WEAKCONSTRAINTS WConstraints;
std::unique_ptr<CONJUNCTION> Query;
VATOMSET EDB;
INTERPRET I;
std::vector<OID> ObjectIDs;
std::set<unsigned long> NegativeAtoms;
std::unique_ptr<std::vector<TERM>> ExistentQuantQueryVars;
NAMED_CONSTANTS NamedConstants;
unsigned CurrentOID = 0;

GRULES GroundIDB;
GCONSTRAINTS GroundConstraints;
GWEAKCONSTRAINTS GroundWConstraints;
GWEAKCONSTRAINTS ViolatedWConstraints;

std::string parser_file;
unsigned parser_line = 1;
unsigned parser_errors = 0;
bool ParserStateInternal = true;
std::string WhoAmI = "kex";

int MaxInteger = -1;
int MaxIntegerSeen = -1;

bool IsIDBGround = true;
bool IsConstraintsGround = true;
bool IsWConstraintsGround = true;
bool IsQueryGround = true;
bool IsQueryBoolean = true;
bool ObjectsExist = false;
bool StrictRulesExist = false;
bool hasBuiltins = false;
bool hasAggregates = false;
bool hasNegativeLiterals = false;
bool queryRuleRemoved = false;
int resumptionLevel = 0;
unsigned MaxWeakConstraintLevel = 0;

bool onlyRelevants = false;
std::vector<unsigned long> relevantPreds;

MODEL_CALLBACK callback = nullptr;
MODEL_CALLBACK callbackCheck = nullptr;
FRONTEND_HOOK CallbackAfterParsing = nullptr;
FRONTEND_HOOK CallbackAfterGrounding = nullptr;
std::unique_ptr<GINTERPRET> QueryI;
bool QueryAnswered = false;

int OptionFrontend = 0;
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
int OptionVerbosity = 0;
bool OptionPrintFacts = true;
bool OptionPrintSATlike = false;
bool OptionPrintWitness = false;
bool OptionPrintModelExplicit = false;
std::set<std::string> PredFilter;
std::set<std::string> PredPFilter;
bool OptionTraceComputationWC = false;
bool OptionCostBound = false;
bool OptionFiniteCheck = false;
bool optionWellFounded = false;
bool OptionExistentQuant = false;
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
