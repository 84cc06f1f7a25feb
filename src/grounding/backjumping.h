// Structure-based backjumping: where the body walk goes back to.
//
// The walk matches the literals of an ordered body from the first position to the last. It
// never steps back one literal at a time when that cannot change the outcome:
// - after a literal fails, it jumps back to the closest earlier literal that binds one of the
//   variables involved in the failure (the failure jump); the variables involved are kept in a
//   conflict set, which grows by failing literals and by the literals a jump passes over, and
//   loses a literal's own bindings whenever that literal succeeds again;
// - after an instance has been emitted, it jumps back to the last literal that binds an output
//   variable, one whose value tells emitted instances apart (the solution jump); literals that
//   bind only other variables cannot produce a different ground rule. A later failure below
//   that point may not jump past the next output literal (the output binder limit), since that
//   literal still has values to try that give other instances.
// Aggregates and builtins other than "#int" have at most one way to hold, so no jump ends on
// them: it passes over them to an earlier binder.
//
// All tables are computed once per order of a body. Variable sets are 64-bit masks (a rule has
// at most 60 variables), so every jump costs a few bit scans.
#pragma once

#include "grounding/order.h"

#include <cstdint>
#include <vector>

namespace kex {

enum TYPECLAUSE : unsigned {
    CLAUSE_RULE = 0,
    CLAUSE_CONSTRAINT = 1,
    CLAUSE_WEAKCONSTRAINT = 2,
};

// A set of variable numbers: bit v stands for variable v.
using VARIABLE_SET = uint64_t;
static_assert(MAX_VARIABLES <= 64, "variable sets are 64-bit masks");

// The variables of a term, inside function terms at any depth.
VARIABLE_SET variablesOf(const TERM &t);

class BACKJUMPING {
public:
    // headVars are the rule's head variables, the first output variables (none for
    // constraints and weak constraints).
    BACKJUMPING(const OrderedBody &body, VARIABLE_SET headVars);

    // Fills every table for the body's current order.
    void computeStructures(const OrderedBody &body, const bool *allTrue, const bool *solved,
                           TYPECLAUSE kind);
    // Prepares the tables for a new order of the same body; computeStructures follows.
    void resetStructures(const OrderedBody &body);

    void addToConflictSet(int position) { conflictSet |= variablesAt[position]; }
    // Takes out the variables that the literal at the position binds.
    void deleteFromConflictSet(int position) { conflictSet &= ~boundAt[position]; }
    // The greatest binder below the position of a variable in the conflict set, or -1.
    int computeClosestBinderCS(int position) const;
    int computeGreatestBinderOV() const;
    // No jump ends on the literal: an aggregate, or a builtin other than "#int".
    bool passedOver(int position) const { return position >= 0 && passOver[position]; }

    int literalCount;                 // literals of the ordered body
    int variableCount;                // the body's largest variable number plus one
    std::vector<int> binder;          // by variable: position of the literal binding it, or -1
    std::vector<int> closestBinder;   // by position: greatest other binder of its variables
    std::vector<int> closestBinderOV; // by position: greatest output literal below it, or -1
    VARIABLE_SET outputVars = 0;      // variables whose values tell instances apart
    std::vector<char> outputLiterals; // by position: binds an output variable
    VARIABLE_SET conflictSet = 0;     // variables involved in failures
    int greatestBinderOV = -1;        // the last output literal, or -1

private:
    void computeBinders(const OrderedBody &body, int position, VARIABLE_SET &bound);
    void computeClosestBinderVars(int position);
    void computeOutputVars(const OrderedBody &body, int position, const bool *allTrue,
                           const bool *solved);
    void computeOutputLiterals();
    void computeClosestBinderOV();

    std::vector<VARIABLE_SET> variablesAt; // by position: the literal's variables
    std::vector<VARIABLE_SET> boundAt;     // by position: the variables it binds
    std::vector<char> passOver;            // by position: no jump ends there
};

} // namespace kex
