// Ground aggregates: the stratification check, the evaluation of an aggregate literal under
// the substitution, its outcome, and the ground aggregate atom of an emitted instance.
//
// An aggregate literal ranges over predicates of earlier components, so every atom it can
// count is in I when it is evaluated. The evaluation walks the instances of its inner atom
// that agree with the substitution (through the index on a bound argument when there is one):
// true instances move both bounds of the function, undefined ones only the upper bound and
// join the set of undefined elements. The literal then fails, holds for certain, or stays in
// the ground rule as a ground aggregate atom whose set and function are interned, so that
// equal sets and functions are stored once.
#include "grounding/grounding.h"
#include "model/failure.h"
#include "model/program.h"

#include <cassert>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace kex {

AGGREGATEATOM &GROUNDING::workingAggregate(const LITERAL &literal) {
    // The rules are the program's own objects; their aggregates carry the evaluation state
    // of the walk (bounds and undefined elements), and an assignment turns into a comparison
    // for good once its variable is found bound.
    return const_cast<ATOM &>(literal.atom).getAggregate();
}

void GROUNDING::resetAggregate(const LITERAL &literal) {
    AGGREGATEFUNCTION &f = workingAggregate(literal).getFunction();
    f.initBounds();
    if (f.aggregateSet) f.aggregateSet->clear();
}

// The predicate an aggregate literal ranges over.
static uint32_t rangePredicate(const ATOM &aggregateLiteral) {
    const ATOM *inner = &innerAtom(aggregateLiteral);
    if (inner->isAggregate()) inner = &innerAtom(*inner);
    return inner->getIndex();
}

bool GROUNDING::hasUnstratifiedAggregates(const RULE &rule, unsigned component) const {
    if (!rule.hasBody()) return false;
    for (const LITERAL &l : *rule.body) {
        if (!l.atom.isAggregate()) continue;
        unsigned c = componentOf(rangePredicate(l.atom));
        if (c != DG_NO_COMPONENT && c < component) continue;
        std::cout.flush();
        std::cerr << "Error on rule " << rule
                  << " : the predicates appearing in the aggregate atom cannot be recursive with "
                     "the head of the rule."
                  << std::endl;
        return true;
    }
    return false;
}

// A variable guard must hold an integer; otherwise the run ends.
static void checkGuard(const TERM &guard, const TERM *substitution, const char *which,
                       const LITERAL &literal) {
    if (!guard.isVar() || substitution[guard.value].isInt()) return;
    endWithMessage(EXIT_STATUS_ERROR, which, " guard must be an integer in ",
                   literal.negative ? "not " : "", literal.atom);
}

bool GROUNDING::MatchAggregate(const LITERAL &literal) {
    AGGREGATEATOM &agg = workingAggregate(literal);
    AGGREGATEFUNCTION &f = agg.getFunction();
    const LITERAL &innerLiteral = f.conjunction[0];
    const ATOM &inner = innerLiteral.atom;
    bool assigning =
        agg.assignment && agg.lowerGuard.isVar() && substitution[agg.lowerGuard.value].isNull();
    if (!assigning) {
        checkGuard(agg.lowerGuard, substitution, "Lower", literal);
        checkGuard(agg.upperGuard, substitution, "Upper", literal);
    }
    // The state of an earlier evaluation never carries over.
    f.initBounds();
    f.ownSet().clear();
    uint32_t p = inner.getIndex();
    if (p >= predicateCount || extensionSize[p] == 0) {
        f.finishBounds();
        return true;
    }

    // Candidates agree with the bound arguments: look them up by the most selective one.
    int indexed = mostSelectiveBoundArgument(inner, false,
                                             [&](unsigned v) { return !substitution[v].isNull(); });
    if (indexed >= 0) createIndexFor(inner, static_cast<unsigned>(indexed), false);
    cell &c = aggregateCell;
    openCell(c, innerLiteral, CONSIDER_I, indexed);
    bool facts = inner.getType() == PREDICATE_NAMES::TYPE_EDB;
    const TERM &valueTerm = f.variables.front();
    while (Match(innerLiteral, c)) {
        uint32_t t = c.matched;
        TERM v = valueOf(valueTerm);
        bool isTrue = facts ? EDB.containsTuple(p, t) : I.positive.containsTuple(p, t);
        if (isTrue) {
            f.updateBounds(v, true);
        } else {
            f.ownSet().insert(AGGREGATE_ELEMENT{v, GATOM(ATOM::fromTuple(p, t))});
        }
        f.updateBounds(v);
        Restore(c);
    }
    f.finishBounds();
    return true;
}

// Whether the literal holds whatever its undefined elements do. "#min" and "#max" have no value
// until some element holds, so while none does the bounds of the undefined ones decide nothing:
// the search fails the literal if they all turn out false.
static bool surelySatisfied(const AGGREGATEATOM &agg, const TERM *substitution) {
    const AGGREGATEFUNCTION &f = agg.getFunction();
    if ((f.kind == AGGREGATE_MIN || f.kind == AGGREGATE_MAX) && !f.hasTrueElement()) return false;
    return agg.isSatisfied(substitution);
}

bool GROUNDING::checkViolatedAggregate(const LITERAL &literal) {
    AGGREGATEATOM &agg = workingAggregate(literal);
    AGGREGATEFUNCTION &f = agg.getFunction();
    // "#min" and "#max" of nothing have no value, so their atom does not hold: a positive
    // literal fails and a negative one holds, as the search reads a set whose elements all
    // turned out false.
    if (f.isUndefinedOnEmptySet()) {
        assert(!literal.negative || !agg.lowerGuard.isVar() ||
               !substitution[agg.lowerGuard.value].isNull());
        return !literal.negative;
    }
    if (agg.lowerGuard.isVar() && !substitution[agg.lowerGuard.value].isNull()) {
        agg.assignment = false;
    } else if (agg.assignment) {
        if (!allTrue[rangePredicate(literal.atom)]) {
            std::cout.flush();
            std::cerr << "Aggregate function cannot be applied on disjunctive or unstratified "
                         "predicates, if it is used in an assignment with an unbounded variable."
                      << std::endl;
            status = GROUNDING_AGGREGATE_ERROR;
            return false;
        }
        // A value outside the integer range is no value: the literal does not hold.
        if (f.lowerBound < INT_MIN || f.lowerBound > INT_MAX) return true;
        substitution[agg.lowerGuard.value] = TERM::integer(static_cast<int>(f.lowerBound));
        return false;
    }
    if (agg.isViolated(substitution)) return !literal.negative;
    if (surelySatisfied(agg, substitution)) return literal.negative;
    return false;
}

void GROUNDING::addGroundAggregate(GCONJUNCTION &ground, const LITERAL &literal) {
    const AGGREGATEATOM &agg = literal.atom.getAggregate();
    if (allTrue[rangePredicate(literal.atom)] || agg.assignment) return;
    // Only a negative literal gets here over an extreme of nothing, and it holds.
    if (agg.getFunction().isUndefinedOnEmptySet()) {
        assert(literal.negative);
        return;
    }
    if (surelySatisfied(agg, substitution)) return;
    if (literal.negative && agg.isViolated(substitution)) return;
    GATOM g(ATOM(literal.atom, substitution, level));
    AGGREGATEATOM &stored = GATOM::table().mutableAt(g.index).getAggregate();
    stored.moveAggregateSetToHash();
    stored.moveAggregateFunctionToHash();
    ground.addUnique(GLITERAL(g, literal.negative));
}

} // namespace kex
