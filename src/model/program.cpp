/*
 * Defines the process-wide program containers, the ground program, the shape flags and the bounds,
 * plus the two functions that restore them. Each initializer here matches the value resetProgram
 * assigns, so a process that has been reset starts in the same state as a fresh one.
 */
#include "model/program.h"

#include "model/output.h"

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

GRULES GroundIDB;
GCONSTRAINTS GroundConstraints;
GWEAKCONSTRAINTS GroundWConstraints;
GWEAKCONSTRAINTS ViolatedWConstraints;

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

void resetProgram() {
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    Query.reset();
    EDB = VATOMSET();
    I = INTERPRET();
    ObjectIDs.clear();
    NegativeAtoms.clear();
    ExistentQuantQueryVars.reset();
    GroundIDB.clear();
    GroundConstraints.clear();
    GroundWConstraints.clear();
    ViolatedWConstraints.clear();
    // -1 marks both bounds as unset again.
    MaxInteger = MaxIntegerSeen = -1;
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = true;
    IsQueryGround = IsQueryBoolean = true;
    ObjectsExist = StrictRulesExist = false;
    hasBuiltins = hasAggregates = hasNegativeLiterals = false;
    queryRuleRemoved = false;
    resumptionLevel = 0;
    MaxWeakConstraintLevel = 0;
}

void resetModelGlobals() {
    // Resets the program state, then the output settings from model/output.h.
    resetProgram();
    resetOutputSettings();
}

} // namespace kex
