#include "driver/globals.h"

namespace kex {

RULES IDB;
CONSTRAINTS Constraints;
WEAKCONSTRAINTS WConstraints;
std::unique_ptr<CONJUNCTION> Query;
VATOMSET EDB;
INTERPRET I;
std::vector<OID> ObjectIDs;

GRULES GroundIDB;
GCONSTRAINTS GroundConstraints;
GWEAKCONSTRAINTS GroundWConstraints;
GWEAKCONSTRAINTS ViolatedWConstraints;

std::string parser_file;
unsigned parser_line = 1;
unsigned parser_errors = 0;
bool ParserStateInternal = false;
std::string WhoAmI = "kex";

int MaxInteger = -1;
int MaxIntegerSeen = -1;

bool IsIDBGround = true;
bool IsConstraintsGround = true;
bool IsWConstraintsGround = true;
bool IsQueryGround = true;
bool IsQueryBoolean = false;
bool ObjectsExist = false;
bool StrictRulesExist = false;
unsigned MaxWeakConstraintLevel = 0;

bool OptionPrintSATlike = false;
std::set<std::string> PredFilter;
std::set<std::string> PredPFilter;
bool OptionSilent = false;
int OptionVerbosity = 0;
bool OptionPrintFacts = true;

unsigned OptionGroundingReorder = 2;
bool OptionGroundingSemiNaive = true;
bool OptionGroundingProp = true;
bool OptionStatsGrounding = false;
int OptionStatsLevel = 0;
bool OptionExistentQuant = false;
int OptionKernelLevel = -1;
int resumptionLevel = 0;

} // namespace kex

namespace kex {

NAMED_CONSTANTS NamedConstants;
std::set<unsigned long> NegativeAtoms;
unsigned CurrentOID = 0;
std::unique_ptr<std::vector<TERM>> ExistentQuantQueryVars;
std::vector<ODBC_IMPORT> ODBC_Imports;
std::vector<ODBC_EXPORT> ODBC_Exports;

} // namespace kex
