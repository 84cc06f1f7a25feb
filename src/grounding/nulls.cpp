// Null terms of existential levels, and the test that keeps the chase finite.
//
// An existential head variable is a Skolem function term; ground, it names a new individual
// (a null). Every level of instantiation re-instantiates the whole program, and the function
// terms first built in a level are that level's nulls. A rule instance is not emitted when
// each of its head atoms already exists up to a renaming of the current level's nulls: some
// atom derived as true before equals it once each such null is mapped, consistently, to a term
// (two nulls may map to the same term), every other argument being equal.
//
// The search for such an atom looks candidates up by the first argument that is no current
// null, through the predicate's index; only an atom made of nulls alone scans the predicate.
//
// Only a true atom makes an instance redundant, so a chain of nulls whose atoms are undefined
// (it starts from a disjunction or an unstratified negation) would never meet one. An instance
// that is not certain therefore builds no null deeper than the level allows: at most one more
// Skolem functor nested than the level's number. Level L thus holds every such instance whose
// nulls nest at most L + 1 deep, as the program with its nulls written as function terms does
// up to that depth.
#include "grounding/grounding.h"
#include "model/program.h"

namespace kex {

bool GROUNDING::isSkolem(const TERM &t) const {
    if (!t.isFunction()) return false;
    SKOLEM_LEVELS &levels = FUNCTION_TERM::FunctionIndex2SkolemLevel();
    unsigned recorded;
    if (!levels.find(t.value, recorded)) {
        // A function term of unknown age counts as new in the first level only.
        levels.insert(t.value, 0);
        recorded = 0;
    }
    return recorded >= level;
}

namespace {

// A map from a term (kind and value: a constant and a function term with the same index are
// different keys) to an argument position; small, so a flat vector.
class NULL_MAP {
public:
    void clear() { entries.clear(); }
    const unsigned *find(const TERM &t) const {
        for (const auto &e : entries)
            if (e.first == t) return &e.second;
        return nullptr;
    }
    // Enters t -> position unless t has an entry; true when entered.
    bool insert(const TERM &t, unsigned position) {
        if (find(t)) return false;
        entries.emplace_back(t, position);
        return true;
    }
    void assign(const TERM &t, unsigned position) {
        for (auto &e : entries)
            if (e.first == t) {
                e.second = position;
                return;
            }
        entries.emplace_back(t, position);
    }

private:
    std::vector<std::pair<TERM, unsigned>> entries;
};

} // namespace

bool GROUNDING::checkIsomorphism(const ATOM &a, const ATOM &b) const {
    std::span<const TERM> x = a.getParams(), y = b.getParams();
    if (x.empty()) return true;
    if (x.size() != y.size()) return false;
    static NULL_MAP ma, mb;
    ma.clear();
    mb.clear();
    for (unsigned i = 0; i < x.size(); ++i) {
        const TERM &s = x[i], &t = y[i];
        if (!(s == t)) {
            if (!s.isFunction() || !isSkolem(s)) return false;
            bool newInA = ma.insert(s, i);
            bool newInB = mb.insert(t, i);
            if (newInA) continue;
            // A null seen before must map to the same term as then.
            const unsigned *pb = mb.find(t);
            if (newInB || *pb != *ma.find(s)) return false;
        }
        ma.assign(s, i);
        mb.assign(t, i);
    }
    return true;
}

bool GROUNDING::isomorphicMatchNullLiteral(const ATOM &a, const INTERPRET *x) const {
    uint32_t p = a.getIndex();
    const VATOMSET *parts[] = {&I.positive, x ? &x->positive : nullptr,
                               NF ? &NF->positive : nullptr};
    for (const VATOMSET *part : parts) {
        if (!part) continue;
        const ATOMSET *set = part->getSet(p);
        if (!set) continue;
        for (uint32_t t : set->tuples())
            if (checkIsomorphism(a, ATOM::fromTuple(p, t))) return true;
    }
    return false;
}

bool GROUNDING::isomorphicMatch(const ATOM &a, unsigned argument) {
    uint32_t p = a.getIndex();
    // An index on I alone. Its Delta parts are filled when a body reads them, once the
    // iteration's Delta is in place; filled here, while a rule is emitted, they would keep this
    // Delta into the next iteration, and a body that reads them there would miss its atoms.
    createIndexFor(a, argument, false);
    const INDEX_TYPE *index = p < indices.size() ? indices[p].get() : nullptr;
    if (!index) return false;
    const TERM &key = a.getParams()[argument];
    // The true parts of I and Delta; what this iteration derived (NF) is not searched. An
    // undefined atom makes nothing redundant: in the answer sets without it the instance is
    // what derives its head, and a second rule for the same head atom is no copy of the first.
    for (uint32_t t : index->findInstancesWithKEY(key, argument, PART_I_POSITIVE))
        if (checkIsomorphism(a, ATOM::fromTuple(p, t))) return true;
    if (index->kinds[argument] == INDEX_KIND_I_DELTANF) {
        for (uint32_t t : index->findInstancesWithKEY(key, argument, PART_DELTA_POSITIVE))
            if (checkIsomorphism(a, ATOM::fromTuple(p, t))) return true;
    } else if (const ATOMSET *set = Delta->positive.getSet(p)) {
        for (uint32_t t : set->tuples())
            if (checkIsomorphism(a, ATOM::fromTuple(p, t))) return true;
    }
    return false;
}

bool GROUNDING::isomorphisms(const DISJUNCTION &head) {
    for (const ATOM &h : head) {
        if (h.isAggregate()) return false;
        uint32_t p = h.getIndex();
        if (!h.hasParams()) {
            // A propositional atom exists only when it is certainly true.
            if (I.positive.containsTuple(p, 0) || Delta->positive.containsTuple(p, 0) ||
                NF->positive.containsTuple(p, 0))
                continue;
            return false;
        }
        ATOM a = ATOM::fromTuple(p, internInstance(h));
        std::span<const TERM> args = a.getParams();
        unsigned j = 0;
        while (j < args.size() && isSkolem(args[j]))
            ++j;
        bool exists =
            j == args.size() ? isomorphicMatchNullLiteral(a, Delta) : isomorphicMatch(a, j);
        if (!exists) return false;
    }
    return true;
}

bool GROUNDING::nullsBeyondLevel(const DISJUNCTION &head, size_t nullsBefore) {
    bool beyond = false;
    for (const ATOM &h : head) {
        if (h.isAggregate() || !h.hasParams()) continue;
        std::span<const TERM> written = h.getParams();
        bool builds = false;
        for (const TERM &t : written)
            builds |= t.isFunction() && t.getFunction().null;
        if (!builds) continue;
        std::span<const TERM> args = ATOM::fromTuple(h.getIndex(), internInstance(h)).getParams();
        // A nesting too deep to count is beyond every level.
        for (size_t i = 0; i < written.size() && !beyond; ++i)
            beyond = written[i].isFunction() && isSkolem(args[i]) &&
                     (args[i].getFunction().nullDepth > level + 1 ||
                      args[i].getFunction().nullDepth == UINT16_MAX);
        if (beyond) break;
    }
    if (!beyond) return false;
    // The instance belongs to a later level: the nulls built for its head are that level's.
    FUNCTION_TERM::FunctionIndex2SkolemLevel().forgetAfter(nullsBefore);
    nullsDeferred = true;
    return true;
}

} // namespace kex
