// The process-wide program: the containers every stage reads and writes, the ground program,
// the program-shape flags and the integer and level bounds.
//
// The readers fill the program, rewriting changes it, instantiation builds the ground program
// from it, the model search and the answer printers read both. They are plain globals with no
// start-up work of their own (none of them touches an interning table while it is
// constructed), so their construction order does not matter; the driver decides their
// lifetime, and resetProgram gives them their start values again.
#pragma once

#include "model/atomset.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <memory>
#include <set>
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

// The ground program.
extern GRULES GroundIDB;
extern GCONSTRAINTS GroundConstraints;
extern GWEAKCONSTRAINTS GroundWConstraints;
extern GWEAKCONSTRAINTS ViolatedWConstraints; // violated in every model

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

// Every variable above back at its start value (the program and the ground program emptied).
// The interning tables keep what they hold.
void resetProgram();

// The model layer's process-wide state at its start: the program above and the output
// settings (model/output.h).
void resetModelGlobals();

} // namespace kex
