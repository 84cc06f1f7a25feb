// Body ordering: the order in which the grounder matches the literals of one body.
//
// Positive literals are sorted by the number of their candidates, with isolated literals
// (whose variables occur nowhere else) moved to the end of the positive part; negative
// literals follow in written order. With the greedy setting (the default) a second pass then
// picks the literal of each position by priority class (evaluable builtins, bound literals,
// bound negative literals, unbound positive literals by estimated instances, placeable
// aggregates, "#int", the rest) and reports the two cyclic-dependency errors.
//
// The ordered body also carries semi-naive evaluation: in a recursive rule every positive
// literal of a predicate that is still growing is recursive, and one of them, the delta
// literal, reads only the atoms of the previous iteration (Delta) while the recursive
// literals before it read I and those after it I and Delta. Reorder steps the delta literal
// through the recursive literals, one variant after another. In the first iteration the delta
// literal reads I and Delta and no further variant runs, since they would find nothing new.
#pragma once

#include "grounding/settings.h"
#include "model/atomset.h"
#include "model/rule.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace kex {

class DBDICTIONARY;

enum CONSIDER_INTERPRETATION : unsigned {
    CONSIDER_I = 0,
    CONSIDER_DELTA = 1,
    CONSIDER_I_AND_DELTA = 2,
};

enum PRIORITY : unsigned {
    PRIORITY_BUILTIN_EVALUABLE = 0,
    PRIORITY_POSITIVE_BOUND = 1,
    PRIORITY_NEGATIVE_BOUND = 2,
    PRIORITY_POSITIVE_UNBOUND = 3,
    PRIORITY_AGGREGATE_PLACEABLE = 4,
    PRIORITY_INT_UNBOUND = 5,
    PRIORITY_BUILTIN_NOT_ENOUGH_BOUND = 6,
    PRIORITY_NEGATIVE_UNBOUND = 7,
    PRIORITY_AGGREGATE_NOT_PLACEABLE = 8,
};

// What a body holds of one kind of literal (aggregates, builtins) that the greedy ordering
// must place with care.
enum PART_STATE : int {
    PART_NONE = 0,    // no literal of the kind
    PART_PRESENT = 1, // some, all placeable so far
    PART_INVALID = 2, // no order can place them: the rule has no valid ordering
};

// The inner atom of an aggregate literal: the atom of its function's first literal.
const ATOM &innerAtom(const ATOM &aggregateLiteral);

// Calls f for every variable of the term, inside function terms at any depth.
template <class F>
void forEachVariable(const TERM &t, F &&f) {
    if (t.isVar()) {
        f(t.value);
    } else if (t.isFunction() && !t.getFunction().ground) {
        for (const TERM &a : t.getFunction().getArgs())
            forEachVariable(a, f);
    }
}

class OrderedBody {
public:
    OrderedBody(const CONJUNCTION &body, const unsigned *extensionSize, const unsigned *deltaCount,
                const bool *solved, const bool *allTrue, bool exitRule, unsigned iteration,
                DBDICTIONARY &dictionary, const GROUNDING_SETTINGS &settings);
    OrderedBody(const OrderedBody &) = delete;
    OrderedBody &operator=(const OrderedBody &) = delete;

    // The next semi-naive variant; only when atEnd() is false.
    void Reorder();
    // No further variant can have an instance.
    bool atEnd() const;
    bool noGround() const { return noInstance; }
    bool invalidAggregate() const { return aggregateState == PART_INVALID; }
    bool invalidBuiltin() const { return builtinState == PART_INVALID; }
    const int *getBinders() const { return binders.data(); }

    // Walking the order.
    const CONJUNCTION &writtenConjunction() const { return *writtenBody; }
    unsigned getSize() const { return size; }
    const LITERAL &literalAt(unsigned position) const { return (*writtenBody)[order[position]]; }
    unsigned getOldIdxFromNewIdx(unsigned position) const { return order[position]; }
    unsigned getNewIdxFromOldIdx(unsigned written) const { return newIndex[written]; }
    CONSIDER_INTERPRETATION considerAt(unsigned position) const {
        return consider[order[position]];
    }
    bool isAggrGlobalVar(unsigned written, unsigned variable) const;
    const std::vector<unsigned> &globalVars(unsigned written) const {
        return globalVarsInAggregates[written];
    }
    unsigned getMaxVariable() const { return maxVariable; }
    // Written index of the delta literal of the current variant, -1 for none.
    int getDeltaLiteral() const { return deltaLiteral; }

    // Not an EDB or builtin literal, and its predicate still grows.
    bool isRecursivePred(const LITERAL &l) const;
    // A positive, non-aggregate recursive literal.
    bool isPositivelyRecPred(const LITERAL &l) const;

    void printReorderedRule(std::ostream &out) const;

    // Greedy ordering (reorder.cpp).
    void AdvancedReordering();

private:
    unsigned getSize(const LITERAL &l) const;
    bool isIsolated(const unsigned *occurrences, const LITERAL &l, unsigned threshold) const;
    void computeGlobalVarsInAggregates();
    void computeBinders();
    void invert(unsigned a, unsigned b);

    // Greedy ordering (reorder.cpp).
    unsigned getNumberBound(const LITERAL &l, const bool *bound) const;
    bool isEnoughBound(const LITERAL &l, const bool *bound, int needed) const;
    PRIORITY assignPriority(const LITERAL &l, const bool *bound) const;
    bool precede(const LITERAL &l1, const LITERAL &l2, PRIORITY p1, PRIORITY p2, const bool *bound,
                 const double *currentSelectivity, const double *domain,
                 const unsigned *occurrences) const;
    void computeDomainsAndOccurrences(double *domain, unsigned *occurrences) const;
    double priorityPosStdLiteral(const LITERAL &l, unsigned size, const bool *bound,
                                 const double *currentSelectivity, const double *domain,
                                 const unsigned *occurrences) const;
    void updateSelectivity(const LITERAL &l, double *currentSelectivity,
                           const double *domain) const;
    bool aggrCanBePlaced(const LITERAL &l, const bool *bound) const;
    bool isEvaluableAssignment(const LITERAL &l, unsigned written, const bool *bound) const;

    const CONJUNCTION *writtenBody; // the body as written (borrowed)
    std::vector<unsigned> order;    // by position: written index of the literal there
    bool exitRule;                  // no literal is treated as recursive
    std::vector<char> recursive;    // by written index: positively recursive
    std::vector<CONSIDER_INTERPRETATION> consider; // by written index: where candidates come from
    std::vector<unsigned> newIndex;                // by written index: the literal's position
    int deltaLiteral = -1;                 // written index of the delta literal, -1 for none
    bool hasRecursive = false;             // some literal is positively recursive
    unsigned lastRecursive = 0;            // written index of the last recursive literal
    unsigned positiveCount;                // positive literals
    unsigned size;                         // literals
    unsigned maxVariable = 0;              // largest variable number of the body
    unsigned deltaSize = 0;                // size of the delta literal when it became one
    unsigned isolatedCount = 0;            // isolated positive literals
    unsigned iteration;                    // semi-naive iteration, 0 the first
    const unsigned *extensionSize;         // by predicate: atoms in EDB and I (borrowed)
    const unsigned *deltaCount;            // by predicate: atoms in Delta; null for constraints
    const bool *solved;                    // by predicate (borrowed)
    const bool *allTrue;                   // by predicate (borrowed)
    std::vector<int> binders;              // by variable: position of its first literal, or -1
    bool noInstance = false;               // the current variant has no instance
    bool exhausted = false;                // no further variant has one either
    PART_STATE aggregateState = PART_NONE; // the body's aggregates
    PART_STATE builtinState = PART_NONE;   // the body's builtins
    DBDICTIONARY *dictionary;              // selectivities (borrowed)
    std::vector<std::vector<unsigned>> globalVarsInAggregates; // by written index
    const GROUNDING_SETTINGS *settings;                        // the grounder's (borrowed)
};

} // namespace kex
