// The process-wide program containers, reader state and settings.
//
// Every stage reads and writes these directly: the readers fill the program, rewriting changes
// it, instantiation builds the ground program from it, and the answer printers read it. They
// are plain globals with no start-up work of their own, touched only once main runs.
#pragma once

#include "model/atomset.h"
#include "model/rule.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kex {

// An object of the object extension; the first entry of ObjectIDs is the default object,
// whose facts are EDB and whose rules are IDB.
struct OID {
    TERM name;                                       // the object's identifier
    std::vector<unsigned> *parents = nullptr;        // indices of its parents in ObjectIDs, or null
    VATOMSET *facts = nullptr;                       // its facts
    RULES *rules = nullptr;                          // its rules
    std::set<ATOM, ATOM_LESS> *defeasible = nullptr; // its defeasible atoms, or null
};

// The program.
extern RULES IDB;                          // rules
extern CONSTRAINTS Constraints;            // integrity constraints
extern WEAKCONSTRAINTS WConstraints;       // weak constraints
extern std::unique_ptr<CONJUNCTION> Query; // the query, null when there is none
extern VATOMSET EDB;                       // facts of predicates that only facts define
extern INTERPRET I;                        // true and undefined atoms in term form
extern std::vector<OID> ObjectIDs;         // the objects; entry 0 is the default object

// The ground program.
extern GRULES GroundIDB;
extern GCONSTRAINTS GroundConstraints;
extern GWEAKCONSTRAINTS GroundWConstraints;
extern GWEAKCONSTRAINTS ViolatedWConstraints; // violated in every model

// Reader state shared by all readers.
extern std::string parser_file;  // the file being read, empty for standard input
extern unsigned parser_line;     // the current line, advanced by the scanners
extern unsigned parser_errors;   // input errors counted so far
extern bool ParserStateInternal; // the system's own generated text is being read
extern std::string WhoAmI;       // argv[0]

// Integer bound and the largest integer literal seen.
extern int MaxInteger;     // -1 while unset ("-N=", "#maxint")
extern int MaxIntegerSeen; // -1 while no integer has been read

// Program shape.
extern bool IsIDBGround;
extern bool IsConstraintsGround;
extern bool IsWConstraintsGround;
extern bool IsQueryGround;
extern bool IsQueryBoolean;
extern bool ObjectsExist;
extern bool StrictRulesExist;
extern unsigned MaxWeakConstraintLevel;

// Output settings read by the model printers.
extern bool OptionPrintSATlike;           // "-satlike": ground atoms print as their numbers
extern std::set<std::string> PredFilter;  // "-filter="
extern std::set<std::string> PredPFilter; // "-pfilter="
extern bool OptionSilent;                 // "-silent"
extern int OptionVerbosity;               // "-v"
extern bool OptionPrintFacts;             // facts in printed models ("-nofacts" clears it)

// Instantiation settings.
extern unsigned OptionGroundingReorder;  // "-OGo0", "-OGo1", "-OGo2": body ordering
extern bool OptionGroundingSemiNaive;    // "-OGs" / "-OGs-"
extern bool OptionGroundingProp;         // "-OGp" / "-OGp-": the variable-free fast path
extern bool OptionStatsGrounding;        // "-stats-grounding++"
extern int OptionStatsLevel;             // 0, "-stats" 1, "-stats++" 2
extern int OptionKernelLevel;            // "-kernel=", -1 when not given
extern int resumptionLevel;              // resumption level of existential rules

} // namespace kex

// ---------------------------------------------------------------------------------------------
// State of the program reader that outlives one statement.

#include <string_view>
#include <unordered_map>

namespace kex {

// Hash of the named-constant table (the name hash of the model), looked up by string_view.
struct NAMED_CONSTANT_HASH {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return NAMES_ITEM_hasher()(name); }
};
using NAMED_CONSTANTS = std::unordered_map<std::string, TERM, NAMED_CONSTANT_HASH, std::equal_to<>>;

extern NAMED_CONSTANTS NamedConstants;    // "#const" name -> the term it stands for
extern std::set<unsigned long> NegativeAtoms; // predicates written with strong negation ("-p")
extern unsigned CurrentOID;               // object whose statements are read; 0 outside objects
// The variables listed after "#exists" in front of the query; null without such a list.
extern std::unique_ptr<std::vector<TERM>> ExistentQuantQueryVars;
extern bool OptionExistentQuant; // the program has existential variables ("-exists", "#exists")

// One "#import" statement; this build keeps it and does nothing with it.
struct ODBC_IMPORT {
    std::string database;
    std::string user;
    std::string password;
    std::string query;       // the SQL select text
    std::string predicate;   // the predicate that would receive the rows
    std::string conversions; // the type conversions joined by ", "; empty when not given
};

// One "#export" or "#exportQueryResult" statement.
struct ODBC_EXPORT {
    std::string database;
    std::string user;
    std::string password;
    std::string table;
    std::string predicate;       // empty for "#exportQueryResult"
    std::string deleteCondition; // empty when not given
};

extern std::vector<ODBC_IMPORT> ODBC_Imports; // the records of one database stay together
extern std::vector<ODBC_EXPORT> ODBC_Exports; // in reading order

} // namespace kex
