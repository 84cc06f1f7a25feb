// How one level of an existential program follows the last one.
//
// A level differs from the one before only in its nulls: the nulls of the last level are
// ordinary terms now, so instances that their head's nulls had made redundant are emitted.
// Atoms can thus appear at a later level only in predicates whose atoms can hold a function
// term, and in the predicates that depend on those. As long as every rule reads such atoms
// positively and every derived atom is certain, what a level derived stays true in the next
// one, and the level builds on it (I, the indices and the ground program carry over). Every
// level starts again from the input, and only the last level's instances remain, when a rule
// reads such atoms through a negative literal or an aggregate (an earlier level may have
// derived what a later level refutes), and when the ground rules can keep atoms undefined (a
// disjunctive head, a negative literal within its own component): a later level would emit
// those rules once more, since only true atoms make an instance redundant.
#include "grounding/grounding.h"
#include "model/program.h"

#include <algorithm>
#include <cassert>

namespace kex {

namespace {

bool hasFunctionTerm(std::span<const TERM> terms) {
    return std::any_of(terms.begin(), terms.end(), [](const TERM &t) { return t.isFunction(); });
}

// Calls f with each predicate whose atoms the body literal reads: its own, or for an aggregate
// those of the literals it ranges over; none for a builtin.
template <class F>
void forEachRead(const LITERAL &l, F &&f) {
    if (l.atom.isAggregate()) {
        for (const LITERAL &inner : l.atom.getAggregate().getFunction().conjunction)
            if (!inner.atom.isBuiltin()) f(inner.atom.getIndex());
        return;
    }
    if (!l.atom.isBuiltin()) f(l.atom.getIndex());
}

bool readsNonMonotonically(const LITERAL &l) {
    return l.negative || l.atom.isAggregate();
}

} // namespace

bool GROUNDING::levelsMustRestart() const {
    const size_t n = ATOM::Predicates().size();
    // The rules that read each predicate, so that each mark spreads once along its readers.
    std::vector<std::vector<uint32_t>> readers(n);
    bool anyNonMonotonic = false, anyNegative = false;
    for (uint32_t r = 0; r < IDB.size(); ++r) {
        const RULE &rule = IDB[r];
        if (rule.head && rule.head->size() > 1) return true;
        if (!rule.body) continue;
        for (const LITERAL &l : *rule.body) {
            forEachRead(l, [&](uint32_t p) {
                assert(p < n);
                if (readers[p].empty() || readers[p].back() != r) readers[p].push_back(r);
                anyNonMonotonic |= readsNonMonotonically(l);
            });
            anyNegative |= l.negative;
        }
    }
    if (!anyNonMonotonic) return false;
    // A negative literal on a cycle of dependencies, negative ones included, leaves its head
    // undefined.
    if (anyNegative) {
        DEPGRAPH<ATOM> full(IDB, CONSTRAINTS(), DG_STRATIFICATION);
        auto component = [&](uint32_t p) {
            return full.isNode(p) ? full.getNodeComponent(p) : DG_NO_COMPONENT;
        };
        for (const RULE &rule : IDB) {
            if (!rule.body || !rule.head || rule.head->empty()) continue;
            const ATOM &h = (*rule.head)[0];
            if (h.isAggregate()) continue;
            bool cycle = false;
            for (const LITERAL &l : *rule.body)
                if (l.negative)
                    forEachRead(l, [&](uint32_t p) {
                        cycle |= component(p) != DG_NO_COMPONENT &&
                                 component(p) == component(h.getIndex());
                    });
            if (cycle) return true;
        }
    }

    // First the predicates whose atoms can hold a function term: from a fact, from a function
    // term in a rule, or through a variable bound by a positive literal over such a predicate.
    std::vector<char> functional(n, 0), extendable(n, 0);
    std::vector<uint32_t> work;
    auto mark = [&](std::vector<char> &set, uint32_t p) {
        if (p >= n || set[p]) return;
        set[p] = 1;
        work.push_back(p);
    };
    auto markFacts = [&](const VATOMSET &facts) {
        for (uint32_t p : facts.touchedPredicates())
            for (uint32_t t : facts.getSet(p)->tuples())
                if (hasFunctionTerm(ATOM::fromTuple(p, t).getParams())) {
                    mark(functional, p);
                    break;
                }
    };
    markFacts(EDB);
    markFacts(I.positive);
    markFacts(I.undefined);
    auto markHeads = [&](std::vector<char> &set, const RULE &rule) {
        for (const ATOM &h : *rule.head)
            if (!h.isAggregate()) mark(set, h.getIndex());
    };
    for (const RULE &rule : IDB) {
        if (!rule.head) continue;
        bool written = false;
        for (const ATOM &h : *rule.head)
            written |= !h.isAggregate() && hasFunctionTerm(h.getParams());
        if (rule.body)
            for (const LITERAL &l : *rule.body)
                written |= !l.atom.isAggregate() && hasFunctionTerm(l.atom.getParams());
        if (written) markHeads(functional, rule);
    }
    while (!work.empty()) {
        uint32_t p = work.back();
        work.pop_back();
        for (uint32_t r : readers[p]) {
            bool binds = false;
            for (const LITERAL &l : *IDB[r].body)
                binds |= !l.negative && !l.atom.isAggregate() && !l.atom.isBuiltin() &&
                         l.atom.getIndex() == p;
            if (binds && IDB[r].head) markHeads(functional, IDB[r]);
        }
    }

    // Then everything that depends on them, through any literal.
    for (uint32_t p = 0; p < n; ++p)
        if (functional[p]) mark(extendable, p);
    while (!work.empty()) {
        uint32_t p = work.back();
        work.pop_back();
        for (uint32_t r : readers[p])
            if (IDB[r].head) markHeads(extendable, IDB[r]);
    }

    bool refutable = false;
    for (const RULE &rule : IDB) {
        if (!rule.body) continue;
        for (const LITERAL &l : *rule.body)
            if (readsNonMonotonically(l))
                forEachRead(l, [&](uint32_t p) { refutable |= extendable[p] != 0; });
    }
    return refutable;
}

void GROUNDING::restartLevel() {
    assert(restartLevels && GroundIDB.size() >= inputGroundRules);
    I = inputI;
    GroundIDB.erase(GroundIDB.begin() + static_cast<std::ptrdiff_t>(inputGroundRules),
                    GroundIDB.end());
    deleteIndices();
    Delta->positive.clear();
    Delta->undefined.clear();
    NF->positive.clear();
    NF->undefined.clear();
    // A new dictionary: the old one counted atoms that are gone.
    dictionary = std::make_unique<DBDICTIONARY>();
    dictionary->setDelta(Delta);
    for (uint32_t p = 0; p < predicateCount; ++p) {
        startPredicate(p);
        deltaStoreCount[p] = nfStoreCount[p] = 0;
    }
}

} // namespace kex
