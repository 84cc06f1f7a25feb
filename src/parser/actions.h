// The building actions of the reader: what the grammar calls once a construct is read.
//
// rules.cpp       terms, atoms, builtin atoms, range facts, equality propagation and newRule,
//                 which checks a rule or fact and stores it (EDB, I, IDB or an object);
// aggregates.cpp  guards, aggregate atoms and the rewriting of aggregate literals into
//                 auxiliary rules (standardizeBody);
// statements.cpp  the checks and storage of constraints, weak constraints, the query, named
//                 constants, "#maxint" and objects;
// skolem.cpp      the Skolem terms of "#exists" rules;
// database.cpp    the "#import" and "#export" records.
//
// Every check reports through yyerror and counts the error itself (warnings are not counted).
#pragma once

#include "model/aggregate.h"
#include "model/atom.h"
#include "model/rule.h"
#include "model/term.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kex {

// ---- rules.cpp -------------------------------------------------------------------------------

// Whether the name is a variable's: it begins with a capital letter.
inline bool isCapital(std::string_view name) {
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
}
// Raises MaxIntegerSeen; reports a number above a set MaxInteger.
void checkNewNumber(int value);
// A variable (numbered through LocalVariables) for a capitalised name, else a constant.
TERM newTERM(std::string_view name);
// The atom of the strong-negation twin "-name"; records the twin in NegativeAtoms.
ATOM newNegativeATOM(std::string_view name, std::span<const TERM> args);
// The atom of builtin `id` (the numbering of BUILTIN_TYPE::create), registering the builtin
// object of its predicate on first use.
ATOM newBuiltinATOM(BUILTIN_ID id, std::span<const TERM> args);
// The facts name(i) (or -name(i)) for every integer i of the range.
std::vector<ATOM> handleRangeFact(bool negative, std::string_view name, TERM from, TERM to);
// Appends the index of the object named `name` to parents, or reports it undefined.
void newOIDindex(std::vector<unsigned> &parents, std::string_view name);
// Marks the atom defeasible in the parent objects that define it, and in their parents.
void set_defeasible(const ATOM &atom, const std::vector<unsigned> &parents);
// Replaces the variable by the replacement throughout the body, inside function terms too.
void substitute(CONJUNCTION &body, TERM replacement, TERM variable);
// The equality propagation of constraint bodies; a weak constraint passes its weight and level,
// which take part in the replacement.
void bindTermOfBuiltinEquality(CONJUNCTION &body, TERM *weight = nullptr, TERM *level = nullptr);
// Checks a rule or fact (equality propagation, safety, variable limit) and stores it in the
// current object. Takes the atoms of head (left empty) and the body (null for a fact).
// LocalVariables is emptied in every case.
void newRule(DISJUNCTION &head, std::unique_ptr<CONJUNCTION> body);

// ---- aggregates.cpp --------------------------------------------------------------------------

using GUARD = std::pair<TERM, bool>; // a guard term and whether it is inclusive
// Checks a written guard and makes an integer guard inclusive.
GUARD standardizeGuard(TERM term, bool inclusive, bool isLower);
// The aggregate atom of the aggregate with the given guards.
ATOM newAggregate(GUARD lower, GUARD upper, AGGREGATEPRED &&aggregate);
// Rewrites the aggregate literals of the body into their canonical form with auxiliary rules.
void standardizeBody(CONJUNCTION &body);

// ---- statements.cpp --------------------------------------------------------------------------

// The weight-format state of weak constraints: 0 none yet, else the form of the first one
// (1 no brackets, 2 "[:level]", 3 "[weight:]", 4 "[weight:level]"). It lasts for the run.
extern unsigned WCType;
// Compares the form of a weak constraint with the state; reports a clash.
bool checkWC(unsigned form);
void storeConstraint(std::unique_ptr<CONJUNCTION> body);
// A weak constraint; without a weight and level (format clash, bad weight) nothing is stored.
void storeWeakConstraint(std::unique_ptr<CONJUNCTION> body,
                         const std::pair<TERM, TERM> *weightLevel);
// The query, replacing an earlier one; existsVars is the "#exists" list or null.
void storeQuery(std::unique_ptr<CONJUNCTION> body, std::unique_ptr<std::vector<TERM>> existsVars);
void checkConstantName(std::string_view name);
void printRedefinitionError(std::string_view name);
// "#const name = number." and "#const name = identifier."
void defineConstant(std::string_view name, unsigned number);
void defineConstant(std::string_view name, std::string_view value);
// "#maxint = term."
void defineMaxint(TERM value);
// Creates an object and makes it the current one; parents is null without a parent list.
void beginObject(std::string_view name, std::unique_ptr<std::vector<unsigned>> parents);

// ---- skolem.cpp ------------------------------------------------------------------------------

extern unsigned ruleId; // numbers the Skolem functors of the run
// Replaces the existential variables of the head by Skolem terms.
void skolemize(DISJUNCTION &head, const std::vector<TERM> &existVars);

// ---- database.cpp ----------------------------------------------------------------------------

// Removes the enclosing double quotes; false (text unchanged) when there are none.
bool checkAndRemoveQuotes(std::string &text);
// Stores an import, next to the other imports from the same database.
void odbcAddImport(std::string database, std::string user, std::string password, std::string query,
                   std::string predicate, std::string conversions);

} // namespace kex
