#include "rewrite/subsumption.h"

#include <algorithm>
#include <cassert>

namespace kex {

namespace {

// An atom or literal of a rule: head atoms are matched as positive literals.
struct ELEMENT {
    const ATOM *atom;
    bool negative;
};

ELEMENT element(const LITERAL &l) {
    return {&l.atom, l.negative};
}

// The head atoms and body literals of a rule, by position.
struct RULE_VIEW {
    const RULE &rule;

    size_t headSize() const { return rule.head ? rule.head->size() : 0; }
    size_t bodySize() const { return rule.body ? rule.body->size() : 0; }
    ELEMENT head(size_t i) const { return {&(*rule.head)[i], false}; }
    ELEMENT body(size_t i) const { return element((*rule.body)[i]); }
};

const TERM *boundTo(const SUBSTITUTION &theta, const TERM &variable) {
    for (const auto &[v, t] : theta)
        if (v == variable) return &t;
    return nullptr;
}

// The argument at position i, the first two exchanged when swapped.
const TERM &argument(std::span<const TERM> params, size_t i, bool swapped) {
    return swapped && i < 2 ? params[1 - i] : params[i];
}

bool matches(const ELEMENT &e1, const ELEMENT &e2, bool swapped, const SUBSTITUTION &theta) {
    if (e1.atom->isAggregate() || e2.atom->isAggregate()) return false;
    if (e1.atom->getIndex() != e2.atom->getIndex() || e1.negative != e2.negative) return false;
    std::span<const TERM> p1 = e1.atom->getParams(), p2 = e2.atom->getParams();
    if (p1.empty()) return p2.empty();
    if (p1.size() != p2.size() || (swapped && p1.size() < 2)) return false;
    // Bindings this match adds; a variable repeated in l1 must meet equal terms.
    TERM scratchVariables[MAX_VARIABLES];
    TERM scratchTerms[MAX_VARIABLES];
    size_t added = 0;
    for (size_t i = 0; i < p1.size(); ++i) {
        const TERM &t1 = p1[i];
        const TERM &t2 = argument(p2, i, swapped);
        if (t1.isVar()) {
            const TERM *bound = boundTo(theta, t1);
            for (size_t k = 0; !bound && k < added; ++k)
                if (scratchVariables[k] == t1) bound = &scratchTerms[k];
            if (bound) {
                if (!(*bound == t2)) return false;
            } else {
                assert(added < MAX_VARIABLES);
                scratchVariables[added] = t1;
                scratchTerms[added] = t2;
                ++added;
            }
        } else if (t1.isFunction()) {
            // Only the same interned term, and only without variables: a variable inside
            // would have to be bound consistently with the rest of the substitution.
            if (!(t1 == t2) || !t1.isGround()) return false;
        } else if (!(t1 == t2)) {
            return false;
        }
    }
    return true;
}

void extend(SUBSTITUTION &theta, const ELEMENT &e1, const ELEMENT &e2, bool swapped) {
    std::span<const TERM> p1 = e1.atom->getParams(), p2 = e2.atom->getParams();
    for (size_t i = 0; i < p1.size(); ++i)
        if (p1[i].isVar() && !boundTo(theta, p1[i]))
            theta.emplace_back(p1[i], argument(p2, i, swapped));
}

bool commutative(const ELEMENT &e1, const ELEMENT &e2) {
    if (!e1.atom->isBuiltin() || !e2.atom->isBuiltin()) return false;
    BUILTIN_ID id = e1.atom->getBuiltinID();
    return id == e2.atom->getBuiltinID() && (id == BUILTIN_EQUALITY || id == BUILTIN_INEQUALITY ||
                                             id == BUILTIN_ADD || id == BUILTIN_MULT);
}

// The ways e1 maps onto e2; with extendBy, the substitution takes the first way found.
unsigned ways(const ELEMENT &e1, const ELEMENT &e2, const SUBSTITUTION &theta,
              SUBSTITUTION *extendBy) {
    bool direct = matches(e1, e2, false, theta);
    bool exchanged = commutative(e1, e2) && matches(e1, e2, true, theta);
    if (extendBy && (direct || exchanged)) extend(*extendBy, e1, e2, !direct);
    return unsigned(direct) + unsigned(exchanged);
}

unsigned unboundVariables(const ELEMENT &e, const SUBSTITUTION &theta) {
    TERM seen[MAX_VARIABLES];
    unsigned n = 0;
    for (const TERM &t : e.atom->getParams()) {
        if (!t.isVar() || boundTo(theta, t)) continue;
        if (std::find(seen, seen + n, t) != seen + n) continue;
        assert(n < MAX_VARIABLES);
        seen[n++] = t;
    }
    return n;
}

// Whether e1 has more distinct variables that theta leaves unbound than e2; an element without
// arguments never has more, and every element with arguments has more than one without.
bool moreUnbound(const ELEMENT &e1, const ELEMENT &e2, const SUBSTITUTION &theta) {
    if (!e1.atom->hasParams()) return false;
    if (!e2.atom->hasParams()) return true;
    return unboundVariables(e1, theta) > unboundVariables(e2, theta);
}

// The choice of one part (head or body) of r1: which remaining element, how many candidates
// it has in r2's part, and the last of them.
struct CHOICE {
    size_t remainingIndex = 0; // into the list of remaining elements
    unsigned candidates = 0;   // 0: some element has no candidate at all
    size_t candidate = 0;      // position in r2's part
};

template <class GET1, class GET2>
CHOICE chooseMostConstrained(const std::vector<uint32_t> &remaining, GET1 element1, size_t size2,
                             GET2 element2, const SUBSTITUTION &theta) {
    CHOICE best;
    for (size_t r = 0; r < remaining.size(); ++r) {
        ELEMENT e = element1(remaining[r]);
        unsigned count = 0;
        size_t candidate = 0;
        for (size_t k = 0; k < size2; ++k) {
            if (unsigned n = ways(e, element2(k), theta, nullptr)) {
                count += n;
                candidate = k;
            }
        }
        if (count == 0) return CHOICE{};
        if (r == 0 || count < best.candidates ||
            (count == best.candidates &&
             moreUnbound(e, element1(remaining[best.remainingIndex]), theta)))
            best = CHOICE{r, count, candidate};
    }
    return best;
}

} // namespace

unsigned Match(const LITERAL &l1, const LITERAL &l2, SUBSTITUTION &theta) {
    return ways(element(l1), element(l2), theta, &theta);
}

bool subsumes(const RULE &r1, const RULE &r2) {
    RULE_VIEW v1{r1}, v2{r2};
    std::vector<uint32_t> head(v1.headSize()), body(v1.bodySize());
    for (uint32_t i = 0; i < head.size(); ++i)
        head[i] = i;
    for (uint32_t i = 0; i < body.size(); ++i)
        body[i] = i;
    auto head1 = [&](size_t i) { return v1.head(i); };
    auto body1 = [&](size_t i) { return v1.body(i); };
    auto head2 = [&](size_t i) { return v2.head(i); };
    auto body2 = [&](size_t i) { return v2.body(i); };

    SUBSTITUTION theta;
    while (!head.empty() || !body.empty()) {
        CHOICE h, b;
        if (!head.empty()) {
            if (v2.headSize() == 0) return false;
            h = chooseMostConstrained(head, head1, v2.headSize(), head2, theta);
            if (h.candidates == 0) return false;
        }
        if (!body.empty()) {
            if (v2.bodySize() == 0) return false;
            b = chooseMostConstrained(body, body1, v2.bodySize(), body2, theta);
            if (b.candidates == 0) return false;
        }
        bool takeHead = body.empty();
        if (!head.empty() && !body.empty()) {
            ELEMENT he = head1(head[h.remainingIndex]), be = body1(body[b.remainingIndex]);
            takeHead = h.candidates < b.candidates ||
                       (h.candidates == b.candidates && moreUnbound(he, be, theta));
        }
        if (takeHead) {
            ways(head1(head[h.remainingIndex]), head2(h.candidate), theta, &theta);
            head.erase(head.begin() + static_cast<ptrdiff_t>(h.remainingIndex));
        } else {
            ways(body1(body[b.remainingIndex]), body2(b.candidate), theta, &theta);
            body.erase(body.begin() + static_cast<ptrdiff_t>(b.remainingIndex));
        }
    }
    return true;
}

bool subsumption(const RULE &rule, RULES &rules, RULES::iterator from, RULES::iterator to) {
    assert(rules.empty() || &rule < rules.data() || &rule >= rules.data() + rules.size());
    size_t at = static_cast<size_t>(from - rules.begin());
    size_t remaining = static_cast<size_t>(to - from);
    for (; remaining > 0; --remaining) {
        if (subsumes(rules[at], rule)) return true;
        if (subsumes(rule, rules[at]))
            rules.erase(rules.begin() + static_cast<ptrdiff_t>(at));
        else
            ++at;
    }
    return false;
}

} // namespace kex
