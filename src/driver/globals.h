// The process-wide program containers, reader state, hooks and settings.
//
// Every stage reads and writes these directly: the readers fill the program, rewriting changes
// it, instantiation builds the ground program from it, and the answer printers read it. They
// are plain globals with no start-up work of their own (none of them touches an interning table
// while it is constructed), so their construction order does not matter; they are touched only
// once main runs.
//
// The command-line settings below keep their defaults until the option loop of main runs; the
// loop is their only writer apart from the few stages named at each group.
#pragma once

#include "driver/odbc.h"
#include "model/atomset.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kex {

class MODEL_GENERATOR;

// A model callback: the generator (null when the driver hands over a program that
// instantiation decided), the facts I and the model (null without a generator). A false result
// ends the search after this model.
using MODEL_CALLBACK = bool (*)(MODEL_GENERATOR *generator, const INTERPRET *facts,
                                const GINTERPRET *model);
// A front-end hook called once after parsing or after grounding.
using FRONTEND_HOOK = void (*)();

// The named-constant table, looked up by string_view with the model's name hash.
struct NAMED_CONSTANT_HASH {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return NAMES_ITEM_hasher()(name); }
};
using NAMED_CONSTANTS = std::unordered_map<std::string, TERM, NAMED_CONSTANT_HASH, std::equal_to<>>;

// An object of the object extension; the first entry of ObjectIDs is the default object,
// whose facts are EDB and whose rules are IDB.
struct OID {
    TERM name;                                       // the object's identifier
    std::vector<unsigned> *parents = nullptr;        // indices of its parents in ObjectIDs, or null
    VATOMSET *facts = nullptr;                       // its facts
    RULES *rules = nullptr;                          // its rules
    std::set<ATOM, ATOM_LESS> *defeasible = nullptr; // its defeasible atoms, or null
};

// ---------------------------------------------------------------------------------------------
// The program

extern RULES IDB;                             // rules
extern CONSTRAINTS Constraints;               // integrity constraints
extern WEAKCONSTRAINTS WConstraints;          // weak constraints
extern std::unique_ptr<CONJUNCTION> Query;    // the query, null when there is none
extern VATOMSET EDB;                          // facts of predicates that only facts define
extern INTERPRET I;                           // true and undefined atoms in term form
extern std::vector<OID> ObjectIDs;            // the objects; entry 0 is the default object
extern std::set<unsigned long> NegativeAtoms; // predicates "-p" used with strong negation
// The variables listed after "#exists" in front of the query; null without such a list.
extern std::unique_ptr<std::vector<TERM>> ExistentQuantQueryVars;
extern NAMED_CONSTANTS NamedConstants; // "#const" name -> the term it stands for
extern unsigned CurrentOID;            // object whose statements are read; 0 outside objects

// The ground program.
extern GRULES GroundIDB;
extern GCONSTRAINTS GroundConstraints;
extern GWEAKCONSTRAINTS GroundWConstraints;
extern GWEAKCONSTRAINTS ViolatedWConstraints; // violated in every model

// ---------------------------------------------------------------------------------------------
// Reader state shared by all readers

extern std::string parser_file;  // the file being read, empty for standard input
extern unsigned parser_line;     // the current line, advanced by the scanners
extern unsigned parser_errors;   // input errors counted so far
extern bool ParserStateInternal; // false exactly while the user's input is read
extern std::string WhoAmI;       // argv[0], or "kex" when the system gave none

// Integer bound and the largest integer literal seen.
extern int MaxInteger;     // -1 while unset ("-N=", "#maxint")
extern int MaxIntegerSeen; // -1 while no integer has been read

// ---------------------------------------------------------------------------------------------
// Program shape

extern bool IsIDBGround;                // no rule has a variable
extern bool IsConstraintsGround;        // no constraint has a variable
extern bool IsWConstraintsGround;       // no weak constraint has a variable
extern bool IsQueryGround;              // the query has no variable
extern bool IsQueryBoolean;             // the query's answer is a verdict, not tuples
extern bool ObjectsExist;               // an object besides the default object was defined
extern bool StrictRulesExist;           // the parser read a strict rule
extern bool hasBuiltins;                // computed by basic rewriting
extern bool hasAggregates;              // computed by basic rewriting
extern bool hasNegativeLiterals;        // computed by basic rewriting
extern bool queryRuleRemoved;           // rewriting removed the rule that defines "#query"
extern int resumptionLevel;             // resumption level of existential rules
extern unsigned MaxWeakConstraintLevel; // highest weak-constraint level, set by instantiation

// ---------------------------------------------------------------------------------------------
// Relevant-data mode

extern bool onlyRelevants;                       // the mode is active
extern std::vector<unsigned long> relevantPreds; // predicates whose ".data" files are read

// ---------------------------------------------------------------------------------------------
// Hooks and answers

extern MODEL_CALLBACK callback;              // model callback handed to the model generator
extern MODEL_CALLBACK callbackCheck;         // candidate check (planning)
extern FRONTEND_HOOK CallbackAfterParsing;   // front-end translation after reading
extern FRONTEND_HOOK CallbackAfterGrounding; // front-end step after instantiation
extern std::unique_ptr<GINTERPRET> QueryI;   // answer collected for a query with variables
extern bool QueryAnswered;                   // a callback printed the verdict of a ground query

// ---------------------------------------------------------------------------------------------
// Reasoning mode and front-ends

extern int OptionFrontend;     // 0 plain, 1 brave, 2 cautious, 3 abductive and 4 Reiter's
                               // diagnosis, 5 SQL, 6 planning in "C", 7 planning in "K"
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

extern bool OptionSilent;                 // "-silent": no banner, no separating empty lines
extern int OptionVerbosity;               // "-v"
extern bool OptionPrintFacts;             // facts in printed models ("-nofacts" clears it)
extern bool OptionPrintSATlike;           // "-satlike": ground atoms print as their numbers
extern bool OptionPrintWitness;           // "--witness"
extern bool OptionPrintModelExplicit;     // "--print-model" (no effect)
extern std::set<std::string> PredFilter;  // "-filter="
extern std::set<std::string> PredPFilter; // "-pfilter="
extern bool OptionTraceComputationWC;     // "-wctrace"
extern bool OptionCostBound;              // "-costbound=" given
extern bool OptionFiniteCheck;            // "-finitecheck"
extern bool optionWellFounded;            // "-wf", "--well-founded"
extern bool OptionExistentQuant;          // "-exists"; also set by skolemisation
extern int OptionKernelLevel;             // "-kernel=", -1 when not given
extern int OptionStatsLevel;              // 0 none, 1 "-stats", 2 "-stats++"
extern bool OptionStatsGrounding;         // "-stats-grounding++"
extern bool OptionWait;                   // "-wait"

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
// backjumping, so that tests and benchmarks can compare the two (KEX_GROUNDING_WALK=chronological).
extern bool OptionGroundingBackjumping;

} // namespace kex
