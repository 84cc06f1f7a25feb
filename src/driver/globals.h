// The driver's process-wide settings, and the process-wide state of the layers below it.
//
// The program, the ground program and their shape flags live in the model (model/program.h),
// the printers' output settings in model/output.h, the reader state in parser/state.h and the
// database records in parser/odbc.h; this header includes them all, so the driver's files see
// everything they set. What is declared here only the driver reads. Like the state below it, these
// are plain globals with no start-up work, touched only once main runs.
//
// The command-line settings below keep their defaults until the option loop of main runs; the
// loop is their only writer apart from the few stages named at each group.
#pragma once

#include "model/frontend.h"
#include "model/output.h"
#include "model/program.h"
#include "parser/odbc.h"
#include "parser/state.h"
#include "search/callbacks.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Relevant-data mode

extern bool onlyRelevants;                       // the mode is active
extern std::vector<unsigned long> relevantPreds; // predicates whose ".data" files are read

// ---------------------------------------------------------------------------------------------
// Hooks and answers

// A front-end step called once after reading or after instantiation.
using FRONTEND_HOOK = void (*)();

// Installed for the reasoning mode or front-end before the program is completed; the driver
// hands the first two to the model generator and calls the other two itself.
extern MODEL_CALLBACK callback;              // model callback handed to the model generator
extern MODEL_CALLBACK callbackCheck;         // candidate check (planning)
extern FRONTEND_HOOK CallbackAfterParsing;   // front-end translation after reading
extern FRONTEND_HOOK CallbackAfterGrounding; // front-end step after instantiation
extern std::unique_ptr<GINTERPRET> QueryI;   // answer collected for a query with variables
extern bool QueryAnswered;                   // a callback printed the verdict of a ground query

// ---------------------------------------------------------------------------------------------
// Reasoning mode and front-ends

extern FRONTEND OptionFrontend; // the reasoning mode or front-end
extern int FDiag;              // diagnosis variant: 0 plain, 1 subset-minimal, 2 single, 3 min cost
extern int FPlan;              // planning bits: 1 secure, 2 optimistic, 4 interactive
extern int FPcheck;            // secure-check method, 0 or 1
extern int FPsoundcheck;       // sound secure-check method, -1 when not given
extern int FPcompletecheck;    // complete secure-check method, -1 when not given
extern int maxPlanLength;      // "-planlength=", -1 when not given
extern unsigned minActions;    // "-planminactions="
extern unsigned maxActions;    // "-planmaxactions=", 0 = no limit
extern unsigned planCacheSize; // "-plancache="

// ---------------------------------------------------------------------------------------------
// Output and run settings

extern bool OptionSilent;             // "-silent": no banner, no separating empty lines
extern bool OptionPrintFacts;         // facts in printed models ("-nofacts" clears it)
extern bool OptionPrintWitness;       // "--witness"
extern bool OptionPrintModelExplicit; // "--print-model" (no effect)
extern bool OptionTraceComputationWC; // "-wctrace"
extern bool OptionCostBound;          // "-costbound=" given
extern bool OptionFiniteCheck;        // "-finitecheck"
extern bool optionWellFounded;        // "-wf", "--well-founded"
extern int OptionKernelLevel;         // "-kernel=", -1 when not given
extern int OptionStatsLevel;          // 0 none, 1 "-stats", 2 "-stats++"
extern bool OptionStatsGrounding;     // "-stats-grounding++"
extern bool OptionWait;               // "-wait"

// ---------------------------------------------------------------------------------------------
// Model search settings

extern bool OptionUseOldPTs;                               // "--negpts" / "--pospts"
extern unsigned OptionPTCacheSize;                         // "--ptcache="
extern bool OptionHeuristicsConsiderComplementaryPT;       // "--complpt" / "--nocomplpt"
extern unsigned OptionHeuristicsCombineComplementaryPT;    // "--combinecomplpt="
extern bool OptionHeuristicsCanChooseComplementaryPT;      // "--canchoosecomplpt"
extern bool OptionComputeGUS;                              // "--GUS" / "--noGUS"
extern unsigned OptionModelCheckMode;                      // "-OMm="
extern bool OptionUseHeuristics;                           // "-OH"
extern bool OptionPartialChecksForwards;                   // "-OPf"
extern std::vector<unsigned> HeuristicSequence;            // "--heuristic="
extern std::vector<unsigned> HeuristicSequenceChecker;     // "--cheuristic="
extern std::vector<unsigned> HeuristicCombinationSequence; // "--combineheuristic="

// ---------------------------------------------------------------------------------------------
// Rewriting and instantiation settings (the relevant-data mode forces some of them)

extern bool OptionBasicRewrite;                  // "-ORb"
extern bool OptionProjectionRewrite;             // "-ORp"
extern bool OptionRewriteDeleteRules;            // "-ORdr"
extern bool OptionSubsumptionChecking;           // "-OS"
extern bool OptionDisjunctiveMagicSets;          // "-ODMS"
extern bool OptionSubsumptionCheckingAfterDMS;   // "-ODMS+"
extern bool OptionOptimizedDisjunctiveMagicSets; // "-OODMS"
extern bool OptionMagicSetsExplicit;             // a magic-set option was given
extern bool OptionGroundingProp;                 // "-OGp": variable-free fast path
extern unsigned OptionGroundingReorder;          // "-OGo0", "-OGo1", "-OGo2"
extern bool OptionGroundingSemiNaive;            // "-OGs"
// Not a user option: false makes the grounder walk bodies chronologically instead of by
// backjumping. Only the test build's second executable (kex-chronological) clears it, so that
// tests and benchmarks can compare the two walks.
extern bool OptionGroundingBackjumping;
// Not a user option either: false makes the grounder walk every candidate of the literal before
// a delta literal, as the plain semi-naive walk does. Only the test build's executable
// kex-unfiltered clears it, the reference that the faster walk is compared with.
extern bool OptionGroundingDeltaFilter;
// Not a user option: candidate ranges shorter than this are walked whole by the delta filter.
// Tests set 0, so that small programs take every path of the filter.
extern unsigned OptionGroundingNarrowFrom;

// Every variable above back at the value its definition gives it.
void resetDriverGlobals();

} // namespace kex
