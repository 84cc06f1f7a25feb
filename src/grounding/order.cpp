/*
 * Builds and maintains the order in which the grounder matches the literals of one rule body. The
 * constructor marks the positively recursive literals and, under semi-naive evaluation, makes the
 * first of them the delta literal. It then counts how often each variable occurs and
 * insertion-sorts the positive literals by candidate count, with isolated literals moved to the
 * end of the positive part. order and newIndex are kept as inverse permutations, and invert is the
 * only step that changes them afterwards. After each ordering the aggregate globals and binders
 * are recomputed. Reorder moves the delta literal to the next recursive literal, repairs the
 * sorted run, and may only be called while atEnd is false.
 */
#include "grounding/order.h"

#include "grounding/dictionary.h"
#include "model/aggregate.h"
#include "model/program.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace kex {

// Assumes the aggregate function's conjunction is not empty; literals after the first are never
// looked at.
const ATOM &innerAtom(const ATOM &aggregateLiteral) {
    return aggregateLiteral.getAggregate().getFunction().conjunction[0].atom;
}

static bool isType(const ATOM &a, PREDICATE_NAMES::TYPE type) {
    return a.getType() == type;
}

OrderedBody::OrderedBody(const CONJUNCTION &body, const unsigned *extensionSize,
                         const unsigned *deltaCount, const bool *solved, const bool *allTrue,
                         bool exitRule, unsigned iteration, DBDICTIONARY &dictionary,
                         const GROUNDING_SETTINGS &grounderSettings)
    : writtenBody(&body), exitRule(exitRule),
      positiveCount(static_cast<unsigned>(body.positiveSize())),
      size(static_cast<unsigned>(body.size())), iteration(iteration), extensionSize(extensionSize),
      deltaCount(deltaCount), solved(solved), allTrue(allTrue), dictionary(&dictionary),
      settings(&grounderSettings) {
    // Every array here is indexed by written position, so all of them are sized to the whole body.
    order.assign(size, 0);
    recursive.assign(size, 0);
    // Every literal starts by reading I; the loop below changes only the recursive ones.
    consider.assign(size, CONSIDER_I);
    newIndex.assign(size, 0);
    globalVarsInAggregates.assign(size, {});
    // Counts occurrences per variable number over the whole body; variables at or above
    // MAX_VARIABLES are dropped by occurs.
    unsigned occurrences[MAX_VARIABLES] = {};
    auto occurs = [&](unsigned v) {
        if (v < MAX_VARIABLES) ++occurrences[v];
    };

    for (unsigned w = 0; w < size; ++w) {
        const LITERAL &l = body[w];
        if (l.atom.isBuiltin()) builtinState = PART_PRESENT;
        // Exit rules never get recursive literals, so they have no delta literal and a single
        // variant.
        if (!exitRule && isPositivelyRecPred(l)) {
            if (!hasRecursive && settings->semiNaive) {
                deltaLiteral = static_cast<int>(w);
                consider[w] = iteration > 0 ? CONSIDER_DELTA : CONSIDER_I_AND_DELTA;
            } else {
                consider[w] = CONSIDER_I_AND_DELTA;
            }
            hasRecursive = true;
            lastRecursive = w;
            recursive[w] = 1;
        }
        if (l.atom.isAggregate()) {
            aggregateState = PART_PRESENT;
            const AGGREGATEATOM &agg = l.atom.getAggregate();
            // For an aggregate, the variables counted are those of its inner atom and its guards,
            // so the isolation test below sees the aggregate as sharing them.
            for (const TERM &t : innerAtom(l.atom).getParams())
                forEachVariable(t, occurs);
            if (agg.lowerGuard.isVar()) occurs(agg.lowerGuard.value);
            // A guard that is the same term on both sides is counted once.
            if (agg.upperGuard.isVar() && !(agg.upperGuard == agg.lowerGuard))
                occurs(agg.upperGuard.value);
        } else {
            for (const TERM &t : l.atom.getParams())
                forEachVariable(t, occurs);
        }
    }
    // Leaves maxVariable at 0 when the body has no variable below MAX_VARIABLES.
    for (unsigned v = 0; v < MAX_VARIABLES; ++v)
        if (occurrences[v]) maxVariable = v;

    // The first positiveCount written literals are treated as the positive ones; only these are
    // sorted.
    for (unsigned j = 0; j < positiveCount; ++j) {
        const LITERAL &l = body[j];
        unsigned s = getSize(l);
        if (s == 0) {
            noInstance = true;
            bool emptyDelta = static_cast<int>(j) == deltaLiteral && consider[j] == CONSIDER_DELTA;
            if (!emptyDelta || deltaLiteral == static_cast<int>(lastRecursive)) {
                exhausted = true;
                return;
            }
        }
        // With reorder 0 the written order is kept and nothing is marked isolated.
        if (settings->reorder == 0) {
            order[j] = j;
        } else if (isIsolated(occurrences, l, 2)) {
            order[positiveCount - 1 - isolatedCount] = j;
            ++isolatedCount;
        } else {
            // Insertion into the sorted run [0, j - isolatedCount). The strict comparison keeps
            // equal sizes in written order, so sizes 5, 3, 5 end up ordered as 3, 5, 5 with the
            // two 5s in written order.
            unsigned k = j - isolatedCount;
            while (k > 0 && getSize(body[order[k - 1]]) > s) {
                order[k] = order[k - 1];
                --k;
            }
            order[k] = j;
        }
        if (static_cast<int>(j) == deltaLiteral) deltaSize = s;
    }
    for (unsigned p = positiveCount; p < size; ++p)
        order[p] = p;
    // newIndex is filled only now, after every position of order is final.
    for (unsigned p = 0; p < size; ++p)
        newIndex[order[p]] = p;

    computeGlobalVarsInAggregates();
    // The greedy pass is skipped when this variant already has no instance.
    if (!noInstance && settings->reorder >= 2) AdvancedReordering();
    computeBinders();
}

bool OrderedBody::atEnd() const {
    // The first iteration reads I and Delta for every recursive literal at once, so the later
    // variants could only find instances again.
    return exhausted || !hasRecursive || deltaLiteral == static_cast<int>(lastRecursive) ||
           !settings->semiNaive || iteration == 0;
}

// EDB and builtin literals are never recursive; any other predicate is recursive while its solved
// flag is false.
bool OrderedBody::isRecursivePred(const LITERAL &l) const {
    const ATOM &a = l.atom;
    if (isType(a, PREDICATE_NAMES::TYPE_EDB) || a.isBuiltin()) return false;
    return !solved[a.getIndex()];
}

bool OrderedBody::isPositivelyRecPred(const LITERAL &l) const {
    // An aggregate ranges over earlier components only; counting it as recursive would add a
    // variant that reads the whole of I again.
    return !l.negative && !l.atom.isAggregate() && isRecursivePred(l);
}

// Candidate count used for sorting. A builtin counts 1. An aggregate counts UINT_MAX, so it sorts
// after every other non-isolated positive literal.
unsigned OrderedBody::getSize(const LITERAL &l) const {
    const ATOM &a = l.atom;
    if (isType(a, PREDICATE_NAMES::TYPE_EDB)) return extensionSize[a.getIndex()];
    if (a.isBuiltin()) return 1;
    if (a.isAggregate()) return UINT_MAX;
    // The written index is taken from the literal's address, so l must be an element of
    // writtenBody itself, not a copy.
    unsigned w = static_cast<unsigned>(&l - &(*writtenBody)[0]);
    switch (consider[w]) {
    case CONSIDER_I:
        return extensionSize[a.getIndex()];
    case CONSIDER_DELTA:
        return deltaCount[a.getIndex()];
    default:
        // CONSIDER_I_AND_DELTA reads both sets, so the sizes add up.
        return extensionSize[a.getIndex()] + deltaCount[a.getIndex()];
    }
}

bool OrderedBody::isIsolated(const unsigned *occurrences, const LITERAL &l,
                             unsigned threshold) const {
    const ATOM &a = l.atom;
    // Builtins, aggregates and propositional atoms are never isolated.
    if (a.isBuiltin() || a.isAggregate() || !a.hasParams()) return false;
    for (const TERM &t : a.getParams()) {
        // A constant, integer or null argument makes the literal a filter, so it is not treated as
        // isolated.
        if (t.isConstant() || t.isInt() || t.isNull()) return false;
        bool shared = false;
        forEachVariable(t, [&](unsigned v) {
            if (v < MAX_VARIABLES && occurrences[v] >= threshold) shared = true;
        });
        if (shared) return false;
    }
    return true;
}

// Global variables of an aggregate are its variable guards plus the inner-atom variables that are
// not aggregated. For #count{X : p(X,Y)} = Z they are Z and Y. Each list holds every variable at
// most once.
void OrderedBody::computeGlobalVarsInAggregates() {
    for (unsigned w = 0; w < size; ++w) {
        std::vector<unsigned> &globals = globalVarsInAggregates[w];
        globals.clear();
        const ATOM &a = (*writtenBody)[w].atom;
        if (!a.isAggregate()) continue;
        const AGGREGATEATOM &agg = a.getAggregate();
        const AGGREGATEFUNCTION &f = agg.getFunction();
        auto add = [&](unsigned v) {
            if (std::find(globals.begin(), globals.end(), v) == globals.end()) globals.push_back(v);
        };
        if (agg.lowerGuard.isVar()) add(agg.lowerGuard.value);
        // An assignment's upper guard is not added here; only its lower guard is.
        if (agg.upperGuard.isVar() && !agg.assignment) add(agg.upperGuard.value);
        for (const TERM &t : innerAtom(a).getParams()) {
            forEachVariable(t, [&](unsigned v) {
                bool aggregated =
                    std::any_of(f.variables.begin(), f.variables.end(),
                                [&](const TERM &x) { return x.isVar() && x.value == v; });
                if (!aggregated) add(v);
            });
        }
    }
}

bool OrderedBody::isAggrGlobalVar(unsigned written, unsigned variable) const {
    const std::vector<unsigned> &g = globalVarsInAggregates[written];
    return std::find(g.begin(), g.end(), variable) != g.end();
}

// binders[v] is the first position in the current order whose literal mentions v. Any
// non-aggregate literal counts, negative and builtin ones included. An aggregate binds only the
// lower guard of an assignment. A value of -1 means no literal binds v.
void OrderedBody::computeBinders() {
    binders.assign(maxVariable + 1, -1);
    auto record = [&](unsigned v, unsigned p) {
        if (v <= maxVariable && binders[v] == -1) binders[v] = static_cast<int>(p);
    };
    for (unsigned p = 0; p < size; ++p) {
        const ATOM &a = literalAt(p).atom;
        if (a.isAggregate()) {
            const AGGREGATEATOM &agg = a.getAggregate();
            if (agg.assignment && agg.lowerGuard.isVar()) record(agg.lowerGuard.value, p);
            continue;
        }
        for (const TERM &t : a.getParams())
            forEachVariable(t, [&](unsigned v) { record(v, p); });
    }
}

// Swaps two positions and updates newIndex for both, so newIndex stays the inverse of order.
void OrderedBody::invert(unsigned a, unsigned b) {
    std::swap(order[a], order[b]);
    newIndex[order[a]] = a;
    newIndex[order[b]] = b;
}

void OrderedBody::Reorder() {
    // Only a variant that can still have instances is asked for, after the first iteration.
    assert(!atEnd() && deltaLiteral >= 0 && hasRecursive);
    // noInstance describes only the current variant, so it is reset before the new one is checked.
    noInstance = false;
    unsigned old = static_cast<unsigned>(deltaLiteral);
    // The recursive literals before the delta literal read I, so the old delta literal now does
    // too.
    consider[old] = CONSIDER_I;
    unsigned s = getSize((*writtenBody)[old]);
    if (s == 0) {
        noInstance = exhausted = true;
        return;
    }
    unsigned runEnd = positiveCount - isolatedCount; // the sorted run is [0, runEnd)
    auto sizeAt = [&](unsigned p) { return getSize(literalAt(p)); };
    bool sorting = settings->reorder != 0;
    // Only literals inside the sorted run are moved; isolated and negative positions keep their
    // place.
    if (sorting && newIndex[old] < runEnd) {
        unsigned p = newIndex[old];
        if (s < deltaSize) {
            while (p > 0 && sizeAt(p - 1) > s) {
                invert(p - 1, p);
                --p;
            }
        } else if (s > deltaSize) {
            while (p + 1 < runEnd && sizeAt(p + 1) < s) {
                invert(p, p + 1);
                ++p;
            }
        }
    }
    // A later recursive literal exists because atEnd is false, so the old delta literal was not
    // lastRecursive.
    unsigned next = old + 1;
    while (!recursive[next]) {
        ++next;
        assert(next <= lastRecursive);
    }
    deltaLiteral = static_cast<int>(next);
    consider[next] = CONSIDER_DELTA;
    unsigned s2 = getSize((*writtenBody)[next]);
    // When the new delta literal is empty, it is moved to the front of the run so matching fails
    // on the first literal.
    if (s2 == 0) {
        noInstance = true;
        // No later variant exists, so the order is not touched.
        if (next == lastRecursive) return;
        if (sorting && newIndex[next] < runEnd) {
            for (unsigned p = newIndex[next]; p > 0; --p)
                invert(p - 1, p);
        }
    } else if (sorting && newIndex[next] < runEnd) {
        unsigned p = newIndex[next];
        while (p > 0 && sizeAt(p - 1) > s2) {
            invert(p - 1, p);
            --p;
        }
    }
    deltaSize = s2;
    // The greedy pass runs before the globals and binders are recomputed, so those follow the
    // final order.
    if (!noInstance && settings->reorder >= 2) AdvancedReordering();
    computeGlobalVarsInAggregates();
    computeBinders();
}

void OrderedBody::printReorderedRule(std::ostream &out) const {
    out << "               Ordered Body:" << std::endl << "               ";
    for (unsigned p = 0; p < size; ++p) {
        if (p) out << ", ";
        const LITERAL &l = literalAt(p);
        if (l.negative) out << "not ";
        out << l.atom;
    }
    out << std::endl;
}

} // namespace kex
