// The answer sets of a small propositional program by enumeration, the reference of the
// randomized search tests. A set of atoms m is an answer set when it is a model of the program
// and a minimal model of its reduct by m; minimality is tested over every proper subset, so it
// holds for disjunctive programs too.
//
// A rule may carry a condition on the whole set (its aggregates, say). The reduct keeps such a
// rule when its whole body holds in m, and reads the condition in the subset then: the usual
// reduct for aggregates, which agrees with the plain one for rules without a condition.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <vector>

namespace kex::test {

struct BRUTE_RULE {
    uint32_t head = 0, pos = 0, neg = 0;     // bit sets over the atoms; head 0: a constraint
    std::function<bool(uint32_t)> condition; // further body literals, read in a set; empty: none
};

inline bool bodyHolds(const BRUTE_RULE &r, uint32_t m) {
    return (r.pos & m) == r.pos && (r.neg & m) == 0 && (!r.condition || r.condition(m));
}

// Every answer set of the rules over the atoms 0 .. atoms - 1, in increasing order as numbers.
inline std::vector<uint32_t> bruteForceAnswerSets(unsigned atoms,
                                                  const std::vector<BRUTE_RULE> &rules) {
    assert(atoms <= 20);
    std::vector<uint32_t> found;
    std::vector<const BRUTE_RULE *> reduct;
    for (uint32_t m = 0; m < (1u << atoms); ++m) {
        bool model = true;
        for (const BRUTE_RULE &r : rules)
            if ((r.head & m) == 0 && bodyHolds(r, m)) {
                model = false;
                break;
            }
        if (!model) continue;
        reduct.clear();
        for (const BRUTE_RULE &r : rules)
            if ((r.neg & m) == 0 && (!r.condition || bodyHolds(r, m))) reduct.push_back(&r);
        auto modelOfReduct = [&](uint32_t s) {
            for (const BRUTE_RULE *r : reduct)
                if ((r->pos & s) == r->pos && (r->head & s) == 0 &&
                    (!r->condition || r->condition(s)))
                    return false;
            return true;
        };
        bool minimal = true;
        if (m != 0)
            for (uint32_t s = (m - 1) & m;; s = (s - 1) & m) { // every proper subset of m
                if (modelOfReduct(s)) {
                    minimal = false;
                    break;
                }
                if (s == 0) break;
            }
        if (minimal) found.push_back(m);
    }
    return found;
}

} // namespace kex::test
