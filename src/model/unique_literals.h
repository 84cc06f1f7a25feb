// Bodies and heads built one element at a time, each element kept once. A short body is
// searched directly; once it is long, a hash set of what it holds makes each addition
// constant-time, so a rule of many thousand literals costs time linear in its length.
#pragma once

#include "model/atom.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <unordered_set>
#include <vector>

namespace kex {

struct LITERAL_HASHER {
    size_t operator()(const TLITERAL<ATOM> &l) const {
        return static_cast<size_t>(l.atom.hash() * 2 + l.negative);
    }
    size_t operator()(const TLITERAL<GATOM> &l) const {
        return static_cast<size_t>(l.atom.index) * 2 + l.negative;
    }
};

// Adds literals to the body it was given (which nothing else changes meanwhile), each literal
// at most once with its sign, as TCONJUNCTION::addUnique does.
template <class L>
class UNIQUE_LITERALS {
public:
    explicit UNIQUE_LITERALS(TCONJUNCTION<L> &body) : body(body) {}

    void add(const L &l) {
        if (body.size() < DIRECT) {
            body.addUnique(l);
            return;
        }
        if (seen.empty())
            for (const L &x : body)
                seen.insert(x);
        if (seen.insert(l).second) body.add(l);
    }

private:
    static constexpr size_t DIRECT = 32;
    TCONJUNCTION<L> &body;
    std::unordered_set<L, LITERAL_HASHER> seen;
};

// Appends the ground atom to the head unless it is there already.
class UNIQUE_GATOMS {
public:
    explicit UNIQUE_GATOMS(TDISJUNCTION<GATOM> &head) : head(head) {}

    void add(GATOM a) {
        if (head.size() < DIRECT) {
            for (const GATOM &h : head)
                if (h == a) return;
            head.add(a);
            return;
        }
        if (seen.empty())
            for (const GATOM &h : head)
                seen.insert(h.index);
        if (seen.insert(a.index).second) head.add(a);
    }

private:
    static constexpr size_t DIRECT = 32;
    TDISJUNCTION<GATOM> &head;
    std::unordered_set<uint32_t> seen;
};

} // namespace kex
