// The arithmetic of the criteria: saturating integers and the values that criteria of the
// counter form compare, shared by the comparisons (heuristic.cpp) and the keys (ranking.cpp).
#pragma once

#include "search/heuristic.h"

namespace kex::criteria {

using INT = HeuristicCounters::INT;

// Sums and products saturate: a wrapped value would turn a strong candidate into a weak one.
inline INT satAdd(INT a, INT b) {
    INT r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

inline INT satMul(INT a, INT b) {
    INT r;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) == (b < 0) ? INT64_MAX : INT64_MIN;
    return r;
}

inline INT satSub(INT a, INT b) {
    INT r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// x's value minus y's, as a sign.
inline int difference(INT x, INT y) {
    return x > y ? 1 : (x < y ? -1 : 0);
}

inline INT nonHCFRatio(const HeuristicCounters &h) {
    return satMul(1000, h.nonHCFRulesTrueBody) / satAdd(h.nonHCFAtomsTrue, 1);
}

inline INT strictMinusBodies(const HeuristicCounters &h) {
    return satSub(h.satisfiedRulesStrict, h.bodiesTrue);
}

// a·D1 + b·D2 + c·D3 of the three differences given.
inline INT weighted(INT a, INT d1, INT b, INT d2, INT c, INT d3) {
    return satAdd(satAdd(satMul(a, d1), satMul(b, d2)), satMul(c, d3));
}

// The one value of the record that a criterion of the counter form compares, the larger the
// better; false for the criteria that compare otherwise (1, 3, 5, 7, 8, 12 and the invalid
// indices).
inline bool criterionValue(unsigned index, const HeuristicCounters &x, INT &v) {
    switch (index) {
    case 0:
        v = x.D1();
        return true;
    case 2:
        v = x.D2();
        return true;
    case 4:
        v = x.D3();
        return true;
    case 6:
        v = x.satisfiedRules;
        return true;
    case 9:
        v = x.mbtEliminated;
        return true;
    case 10:
        v = x.mbt2Eliminated;
        return true;
    case 11:
        v = x.mbt3Eliminated;
        return true;
    case 13:
        v = x.mbtEliminated != 0 ? 1 : 0;
        return true;
    case 14:
        // Every term counts against the candidate here, unlike in the item form.
        v = weighted(-1, x.D1(), -2, x.D2(), -1, x.D3());
        return true;
    case 15:
        v = x.satisfiedRulesStrict;
        return true;
    case 16:
        v = strictMinusBodies(x);
        return true;
    case 21:
        v = x.atomsAssigned;
        return true;
    case 29:
        v = weighted(1, x.D1(), -24, x.D2(), -4, x.D3());
        return true;
    case 30:
        v = weighted(1, x.D1(), -8, x.D2(), -2, x.D3());
        return true;
    case 31:
        v = weighted(1, x.D1(), -3, x.D2(), -1, x.D3());
        return true;
    case 33:
        v = weighted(4, x.D1(), -5, x.D2(), -2, x.D3());
        return true;
    case 34:
        v = weighted(9, x.D1(), -7, x.D2(), -3, x.D3());
        return true;
    case 37:
        v = nonHCFRatio(x);
        return true;
    default:
        return false;
    }
}

} // namespace kex::criteria
