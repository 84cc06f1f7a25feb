// The greedy body ordering: each position in turn takes the remaining literal of the best
// priority class; among positive literals with unbound arguments, the one with the smallest
// estimated number of instances. The estimate starts from the literal's size and is divided,
// for each variable it shares with other literals or that is bound already, by the variable's
// domain (the largest number of distinct values any literal offers for it), scaled by the
// selectivity seen so far.
#include "grounding/dictionary.h"
#include "grounding/order.h"
#include "model/aggregate.h"
#include "model/builtin.h"
#include "model/program.h"

#include <cassert>
#include <iostream>

namespace kex {

// Bound for the given set of bound variables: constants, integers, null constants, bound
// variables, and function terms without an unbound variable.
static bool isBoundTerm(const TERM &t, const bool *bound) {
    // Variables at or above MAX_VARIABLES always count as unbound.
    if (t.isVar()) return t.value < MAX_VARIABLES && bound[t.value];
    if (t.isFunction()) return t.getFunction().ground || !t.getFunction().isUnbound(bound);
    return true;
}

// An aggregate reports no bound argument. For any other literal, each bound argument adds one.
unsigned OrderedBody::getNumberBound(const LITERAL &l, const bool *bound) const {
    if (l.atom.isAggregate()) return 0;
    unsigned n = 0;
    for (const TERM &t : l.atom.getParams())
        n += isBoundTerm(t, bound);
    return n;
}

// A positive needed requires the first needed arguments to be bound. A negative one requires all
// but the last -needed. With arity 3, needed 2 checks arguments 0 and 1, and needed -1 checks the
// same two. When -needed is at least the arity, nothing is checked.
bool OrderedBody::isEnoughBound(const LITERAL &l, const bool *bound, int needed) const {
    if (needed == 0) return true;
    // A nonzero requirement can never be met by an atom without arguments.
    if (!l.atom.hasParams()) return false;
    std::span<const TERM> args = l.atom.getParams();
    size_t first = needed < 0 ? (args.size() > static_cast<size_t>(-needed)
                                     ? args.size() - static_cast<size_t>(-needed)
                                     : 0)
                              : std::min(args.size(), static_cast<size_t>(needed));
    for (size_t i = 0; i < first; ++i)
        if (!isBoundTerm(args[i], bound)) return false;
    return true;
}

PRIORITY OrderedBody::assignPriority(const LITERAL &l, const bool *bound) const {
    const ATOM &a = l.atom;
    if (a.isAggregate())
        return aggrCanBePlaced(l, bound) ? PRIORITY_AGGREGATE_PLACEABLE
                                         : PRIORITY_AGGREGATE_NOT_PLACEABLE;
    unsigned n = static_cast<unsigned>(a.getArity());
    unsigned b = getNumberBound(l, bound);
    // Negative and ordinary positive literals are split only by whether every argument is bound.
    if (l.negative) return b == n ? PRIORITY_NEGATIVE_BOUND : PRIORITY_NEGATIVE_UNBOUND;
    if (!a.isBuiltin()) return b == n ? PRIORITY_POSITIVE_BOUND : PRIORITY_POSITIVE_UNBOUND;
    if (b == n) return PRIORITY_BUILTIN_EVALUABLE;
    if (a.getBuiltinID() == BUILTIN_INT) return PRIORITY_INT_UNBOUND;
    // A getNeedToBeBound result of 0 means no requirement, so such a builtin counts as evaluable
    // even with unbound arguments.
    int m = BUILTIN_TYPE::lookup(a.getIndex())->getNeedToBeBound();
    if (m != 0 && !isEnoughBound(l, bound, m)) return PRIORITY_BUILTIN_NOT_ENOUGH_BOUND;
    return PRIORITY_BUILTIN_EVALUABLE;
}

// Returns true when l1 should come before l2. Different classes are decided by class, and equal
// classes other than positive unbound return true. Two positive unbound literals compare by the
// smaller estimate, then the smaller size, then more unbound arguments. With e1 = e2 = 4, s1 = s2
// = 10, u1 = 2 and u2 = 1, l1 precedes.
bool OrderedBody::precede(const LITERAL &l1, const LITERAL &l2, PRIORITY p1, PRIORITY p2,
                          const bool *bound, const double *currentSelectivity, const double *domain,
                          const unsigned *occurrences) const {
    if (p1 != PRIORITY_POSITIVE_UNBOUND || p2 != PRIORITY_POSITIVE_UNBOUND) return p1 <= p2;
    unsigned s1 = getSize(l1), s2 = getSize(l2);
    double e1 = priorityPosStdLiteral(l1, s1, bound, currentSelectivity, domain, occurrences);
    double e2 = priorityPosStdLiteral(l2, s2, bound, currentSelectivity, domain, occurrences);
    unsigned u1 = static_cast<unsigned>(l1.atom.getArity()) - getNumberBound(l1, bound);
    unsigned u2 = static_cast<unsigned>(l2.atom.getArity()) - getNumberBound(l2, bound);
    if (e2 > e1) return true;
    if (e1 == e2 && s1 < s2) return true;
    return e1 == e2 && s1 == s2 && u1 >= u2;
}

// Only plain variable arguments are counted, not variables inside function terms. Occurrences
// include negative and builtin literals. The domain takes the largest selectivity over positive
// ordinary literals.
void OrderedBody::computeDomainsAndOccurrences(double *domain, unsigned *occurrences) const {
    for (unsigned p = 0; p < size; ++p) {
        const LITERAL &l = literalAt(p);
        if (l.atom.isAggregate() || !l.atom.hasParams()) continue;
        bool counts = !l.negative && !l.atom.isBuiltin();
        std::span<const TERM> args = l.atom.getParams();
        for (unsigned i = 0; i < args.size(); ++i) {
            if (!args[i].isVar() || args[i].value >= MAX_VARIABLES) continue;
            unsigned x = args[i].value;
            ++occurrences[x];
            if (counts)
                domain[x] =
                    std::max(domain[x], dictionary->getSelectivity(l.atom, isRecursivePred(l), i));
        }
    }
}

// Worked numbers: size 100 with X shared and currentSelectivity[X] = domain[X] = 10 gives 100 * 10
// / 100 = 10. If X is also bound, the result is multiplied again by the literal's own selectivity
// over domain[X] squared.
double OrderedBody::priorityPosStdLiteral(const LITERAL &l, unsigned size, const bool *bound,
                                          const double *currentSelectivity, const double *domain,
                                          const unsigned *occurrences) const {
    double e = size;
    std::span<const TERM> args = l.atom.getParams();
    for (unsigned i = 0; i < args.size(); ++i) {
        if (!args[i].isVar() || args[i].value >= MAX_VARIABLES) continue;
        unsigned x = args[i].value;
        if (occurrences[x] > 1) e = e * currentSelectivity[x] / (domain[x] * domain[x]);
        if (bound[x]) {
            double sel = dictionary->getSelectivity(l.atom, isRecursivePred(l), i);
            e = e * sel / (domain[x] * domain[x]);
        }
    }
    return e;
}

// Placing l scales each of its variables' running selectivity by r / domain. With r 5, domain 10
// and current 10, the new value is 5. A builtin uses r = 1.
void OrderedBody::updateSelectivity(const LITERAL &l, double *currentSelectivity,
                                    const double *domain) const {
    std::span<const TERM> args = l.atom.getParams();
    for (unsigned i = 0; i < args.size(); ++i) {
        if (!args[i].isVar() || args[i].value >= MAX_VARIABLES) continue;
        unsigned x = args[i].value;
        double r = 1.0;
        if (!l.atom.isBuiltin()) {
            bool rec = l.atom.getType() != PREDICATE_NAMES::TYPE_EDB && !solved[l.atom.getIndex()];
            r = dictionary->getSelectivity(l.atom, rec, i);
        }
        currentSelectivity[x] = r * currentSelectivity[x] / domain[x];
    }
}

// An aggregate can be placed when all its globals are bound. An assignment with exactly one
// unbound global, its result variable, is also placeable if isEvaluableAssignment holds. Globals
// at or above MAX_VARIABLES count as unbound.
bool OrderedBody::aggrCanBePlaced(const LITERAL &l, const bool *bound) const {
    unsigned w = static_cast<unsigned>(&l - &(*writtenBody)[0]);
    unsigned unboundGlobals = 0;
    for (unsigned v : globalVarsInAggregates[w])
        if (v >= MAX_VARIABLES || !bound[v]) ++unboundGlobals;
    if (unboundGlobals == 0) return true;
    if (unboundGlobals == 1 && l.atom.getAggregate().assignment)
        return isEvaluableAssignment(l, w, bound);
    return false;
}

// The inner atom's global variables must all be bound, and its predicate must be solved with
// allTrue set.
bool OrderedBody::isEvaluableAssignment(const LITERAL &l, unsigned written,
                                        const bool *bound) const {
    const ATOM &inner = innerAtom(l.atom);
    for (const TERM &t : inner.getParams())
        if (t.isVar() && isAggrGlobalVar(written, t.value) && !bound[t.value]) return false;
    uint32_t p = inner.getIndex();
    return solved[p] && allTrue[p];
}

void OrderedBody::AdvancedReordering() {
    assert(isolatedCount <= positiveCount && positiveCount <= size && order.size() == size);
    unsigned L = size - isolatedCount;
    // With no builtin, no aggregate and at most one position to choose, there is nothing to
    // decide.
    if (builtinState == PART_NONE && aggregateState == PART_NONE && L <= 1) return;
    bool bound[MAX_VARIABLES] = {};
    double domain[MAX_VARIABLES] = {};
    unsigned occurrences[MAX_VARIABLES] = {};
    computeDomainsAndOccurrences(domain, occurrences);
    // currentSelectivity starts equal to domain and shrinks as literals are placed.
    double currentSelectivity[MAX_VARIABLES];
    std::copy(domain, domain + MAX_VARIABLES, currentSelectivity);

    // Selection sort over positions [0, L): each position takes the best remaining literal under
    // the bound set built so far.
    for (unsigned a = 0; a < L; ++a) {
        unsigned best = a;
        PRIORITY bestClass = assignPriority(literalAt(a), bound);
        for (unsigned k = a + 1; k < L; ++k) {
            PRIORITY c = assignPriority(literalAt(k), bound);
            // A later literal replaces the current best only in a strictly better class, so among
            // equal classes the earliest wins, except positive unbound literals, which precede
            // compares.
            if (bestClass == PRIORITY_POSITIVE_UNBOUND && c == PRIORITY_POSITIVE_UNBOUND) {
                if (!precede(literalAt(best), literalAt(k), bestClass, c, bound, currentSelectivity,
                             domain, occurrences)) {
                    best = k;
                    bestClass = c;
                }
            } else if (c < bestClass) {
                best = k;
                bestClass = c;
            }
        }
        // The best remaining literal is a non-placeable aggregate, so ordering stops and the
        // remaining positions keep their current order. The rule is marked invalid only when the
        // inner predicate is solved and all true.
        if (bestClass == PRIORITY_AGGREGATE_NOT_PLACEABLE) {
            const LITERAL &l = literalAt(best);
            uint32_t p = innerAtom(l.atom).getIndex();
            if (solved[p] && allTrue[p]) {
                std::cerr << "Cyclic assignment dependency for _"
                          << l.atom.getAggregate().lowerGuard.value << " in "
                          << (l.negative ? "not " : "") << l.atom << std::endl;
                aggregateState = PART_INVALID;
            }
            return;
        }
        // No remaining literal is in a better class than an under-bound builtin, so no order can
        // satisfy it.
        if (bestClass == PRIORITY_BUILTIN_NOT_ENOUGH_BOUND) {
            std::cerr << "Cyclic dependency among aggregates and builtins " << std::endl;
            builtinState = PART_INVALID;
            return;
        }
        invert(a, best);
        const LITERAL &l = literalAt(a);
        // Placing an aggregate computes its inner atom's selectivity. Only a positive assignment
        // binds a variable, its lower guard.
        if (l.atom.isAggregate()) {
            dictionary->computeSelectivity(innerAtom(l.atom));
            const AGGREGATEATOM &agg = l.atom.getAggregate();
            if (!l.negative && agg.assignment && agg.lowerGuard.isVar() &&
                agg.lowerGuard.value < MAX_VARIABLES)
                bound[agg.lowerGuard.value] = true;
        } else if (!l.negative && l.atom.hasParams()) {
            updateSelectivity(l, currentSelectivity, domain);
            for (const TERM &t : l.atom.getParams())
                forEachVariable(t, [&](unsigned v) {
                    if (v < MAX_VARIABLES) bound[v] = true;
                });
        }
    }
    // The rule is printed only when clauseStatistics is set and this variant can have instances.
    if (!noInstance && settings->clauseStatistics) printReorderedRule(std::cerr);
}

} // namespace kex
