// The records of look-aheads, their arithmetic, and the criteria that order candidates.
#include "search/heuristic.h"

#include "model/failure.h"
#include "search/criteria.h"

#include <algorithm>
#include <cassert>

namespace kex {

using namespace criteria;

namespace {

// The twelve integers of a record in field order.
using H = HeuristicCounters;
// Every operation that goes through eachInteger touches only the fields listed here. A field of
// HEURISTIC_COUNTS left out of this table stays 0 in the results of pairwise, because pairwise
// starts from a default record, and it is left unchanged by the operations with a number.
constexpr INT H::*INTEGERS[] = {&H::mbtEliminated,  &H::mbt2Eliminated,       &H::mbt3Eliminated,
                                &H::mbtIntroduced,  &H::mbt2Introduced,       &H::mbt3Introduced,
                                &H::satisfiedRules, &H::satisfiedRulesStrict, &H::bodiesTrue,
                                &H::atomsAssigned,  &H::nonHCFRulesTrueBody,  &H::nonHCFAtomsTrue};

// Each integer of r through f, for the operations with a number.
template <class F>
void eachInteger(HeuristicCounters &r, F f) {
    // Each field is rewritten in place from its own old value, so r is both the input and the
    // output.
    for (INT H::*field : INTEGERS)
        r.*field = f(r.*field);
}

// The same, pairwise: r's integers from a's and b's.
template <class F>
void eachInteger(HeuristicCounters &r, const HeuristicCounters &a, const HeuristicCounters &b,
                 F f) {
    // Each field reads a and b before r is written, so r may even be one of the operands field by
    // field; pairwise passes a fresh record.
    for (INT H::*field : INTEGERS)
        r.*field = f(a.*field, b.*field);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Costs and records

namespace {

using VALUE = HEURISTIC_COST::VALUE;

// Overflow is detected by the GCC/Clang builtin, and the product then saturates at MAX. For
// example, 2^63 * 2 gives MAX, while 3 * 5 gives 15.
VALUE satMulValue(VALUE a, VALUE b) {
    VALUE r;
    return __builtin_mul_overflow(a, b, &r) ? HEURISTIC_COST::MAX : r;
}

} // namespace

// p runs through base^1 to base^4, one multiplication per step, so terms with a zero coefficient
// still advance p. For example, power {1,1,0,0} at base 3: k=0 gives p=3 and r=3; k=1 gives p=9
// and r=12, which is b + b^2. Once p saturates it stays MAX unless base is 0.
VALUE HEURISTIC_COST::FORM::polynomialAt(VALUE base) const {
    VALUE r = 0, p = 1;
    for (unsigned k = 0; k < DEGREE; ++k) {
        p = satMulValue(p, base);
        if (power[k] != 0) r = sum(r, satMulValue(power[k], p));
    }
    return r;
}

// Coefficients add term by term: two look-ahead forms {1,0,0,0} give {2,0,0,0}, that is b + b.
// Each sum must fit in uint8_t, as the assert requires.
HEURISTIC_COST::FORM HEURISTIC_COST::FORM::operator+(const FORM &o) const {
    FORM r = zero();
    for (unsigned k = 0; k < DEGREE; ++k) {
        assert(power[k] + o.power[k] <= UINT8_MAX);
        r.power[k] = static_cast<uint8_t>(power[k] + o.power[k]);
    }
    return r;
}

// Index k stands for b^(k+1), so the product of terms i and j belongs at index i+j+1. For example,
// {1,0,0,0} * {1,0,0,0} puts 1 at index 1, that is b^2. Products above b^4 are not stored, and the
// assert requires that none arise.
HEURISTIC_COST::FORM HEURISTIC_COST::FORM::operator*(const FORM &o) const {
    // b^(i+1) * b^(j+1) = b^(i+j+2): the combinations multiply records at most once.
    FORM r = zero();
    for (unsigned i = 0; i < DEGREE; ++i)
        for (unsigned j = 0; j < DEGREE; ++j) {
            if (power[i] == 0 || o.power[j] == 0) continue;
            assert(i + j + 1 < DEGREE && r.power[i + j + 1] + power[i] * o.power[j] <= UINT8_MAX);
            if (i + j + 1 < DEGREE)
                r.power[i + j + 1] =
                    static_cast<uint8_t>(r.power[i + j + 1] + power[i] * o.power[j]);
        }
    return r;
}

// This runs only once count reaches INLINE. On the first spill the inline entries are copied to
// far first, so far then holds every entry in order. begin() switches to far as soon as count
// passes INLINE, which is why count is raised only after the push.
void HEURISTIC_COST::spill(const ENTRY &e) {
    if (count == INLINE) far.assign(near.begin(), near.end());
    far.push_back(e);
    ++count;
}

// The sort is descending, so the highest slot comes first, as merge, compareSmaller and the cost
// keys expect. A record may hold each slot only once.
void HEURISTIC_COST::sortBySlot() {
    std::sort(begin(), end(), [](const ENTRY &x, const ENTRY &y) { return x.slot > y.slot; });
    assert(std::adjacent_find(begin(), end(), [](const ENTRY &x, const ENTRY &y) {
               return x.slot == y.slot;
           }) == end());
}

// A linear scan, short because records hold few entries. A slot without an entry takes its value
// from the form.
VALUE HEURISTIC_COST::at(uint32_t slot, VALUE base) const {
    for (const ENTRY &e : *this)
        if (e.slot == slot) return e.value;
    return form.at(base);
}

// Equality is structural: a record with an explicit entry equal to what its form gives there still
// differs from one without that entry.
bool HEURISTIC_COST::operator==(const HEURISTIC_COST &o) const {
    return form == o.form && std::equal(begin(), end(), o.begin(), o.end());
}

// The merge of both entry lists from the highest slot down: where one record lacks a slot,
// its value there is its form at the other's base.
template <class OP>
void HEURISTIC_COST::merge(const HEURISTIC_COST &x, const HEURISTIC_COST &y, OP op,
                           HEURISTIC_COST &out) {
    // out is cleared before the operands are read, so it must not be either of them.
    assert(&out != &x && &out != &y);
    out.clear();
    // Both lists are sorted by descending slot, so a single pass visits every slot held by either
    // side once, and out comes out sorted too.
    const ENTRY *a = x.begin(), *ae = x.end(), *b = y.begin(), *be = y.end();
    while (a != ae || b != be) {
        // Here only x holds the slot. For example, x has slot 5 with base 10 and value 13, and y
        // has the look-ahead form: y's value there is 10, and a sum gives 23.
        if (b == be || (a != ae && a->slot > b->slot)) {
            out.push({a->slot, a->base, op(a->value, y.form.at(a->base))});
            ++a;
        } else if (a == ae || b->slot > a->slot) {
            out.push({b->slot, b->base, op(x.form.at(b->base), b->value)});
            ++b;
        } else {
            // A slot held by both sides comes from the same fill, so its base must agree.
            assert(a->base == b->base && "records of different fills");
            out.push({a->slot, a->base, op(a->value, b->value)});
            ++a;
            ++b;
        }
    }
}

// Slots held by neither side are consistent with this: x.form(b) + y.form(b) equals (x.form +
// y.form)(b), up to saturation.
void HEURISTIC_COST::sumOf(const HEURISTIC_COST &x, const HEURISTIC_COST &y, HEURISTIC_COST &out) {
    merge(
        x, y, [](VALUE a, VALUE b) { return sum(a, b); }, out);
    out.form = x.form + y.form;
}

void HEURISTIC_COST::productOf(const HEURISTIC_COST &x, const HEURISTIC_COST &y,
                               HEURISTIC_COST &out) {
    // The entries multiply with saturation, and the form product keeps the slots without entries
    // consistent in the same way.
    merge(x, y, satMulValue, out);
    out.form = x.form * y.form;
}

// A temporary is needed because merge forbids out being an operand; the copy assignment then
// reuses this record's storage.
HEURISTIC_COST &HEURISTIC_COST::operator+=(const HEURISTIC_COST &o) {
    HEURISTIC_COST r;
    sumOf(*this, o, r);
    return *this = r;
}

HEURISTIC_COST &HEURISTIC_COST::operator*=(const HEURISTIC_COST &o) {
    HEURISTIC_COST r;
    productOf(*this, o, r);
    return *this = r;
}

// The walk follows merge, but it stops at the first slot whose values differ. For example, this
// has value 5 at slot 3 and o has 7 there: the result is 1. Slots held by neither side are never
// visited and so count as equal.
int HEURISTIC_COST::compareSmaller(const HEURISTIC_COST &o) const {
    const ENTRY *x = begin(), *xe = end(), *y = o.begin(), *ye = o.end();
    while (x != xe || y != ye) {
        VALUE vx, vy;
        if (y == ye || (x != xe && x->slot > y->slot)) {
            vx = x->value;
            vy = o.form.at(x->base);
            ++x;
        } else if (x == xe || y->slot > x->slot) {
            vx = form.at(y->base);
            vy = y->value;
            ++y;
        } else {
            vx = x->value;
            vy = y->value;
            ++x;
            ++y;
        }
        if (vx != vy) return vx < vy ? 1 : -1;
    }
    return 0;
}

// Self-assignment does nothing. For each cost, a null source nulls the target, an existing target
// is overwritten in place (keeping its heap block), and a missing target gets a fresh copy.
void HeuristicCounters::copyCosts(const HeuristicCounters &o) {
    if (this == &o) return;
    for (auto cost : {&H::heuristicCost, &H::eliminatedWCCost}) {
        const std::unique_ptr<HEURISTIC_COST> &from = o.*cost;
        std::unique_ptr<HEURISTIC_COST> &to = this->*cost;
        if (!from)
            to.reset();
        else if (to)
            *to = *from;
        else
            to = std::make_unique<HEURISTIC_COST>(*from);
    }
}

// Asking for the state a record already has changes nothing, so its entries survive. Both pointers
// change together, which lets hasCosts test only heuristicCost.
void HeuristicCounters::setCosts(bool costs) {
    if (costs == hasCosts()) return;
    heuristicCost = costs ? std::make_unique<HEURISTIC_COST>() : nullptr;
    eliminatedWCCost = costs ? std::make_unique<HEURISTIC_COST>() : nullptr;
}

// Only the HEURISTIC_COUNTS base is reassigned, so the cost pointers survive. clear() then empties
// their entries and restores the look-ahead form without freeing anything.
void HeuristicCounters::reset() {
    static_cast<HEURISTIC_COUNTS &>(*this) = HEURISTIC_COUNTS();
    if (hasCosts()) {
        heuristicCost->clear();
        eliminatedWCCost->clear();
    }
}

namespace {

// Two records combined pairwise: the integers by intOp, the costs by costOp when both records
// have costs; otherwise the result keeps x's costs.
template <class INT_OP, class COST_OP>
HeuristicCounters pairwise(const HeuristicCounters &x, const HeuristicCounters &y, INT_OP intOp,
                           COST_OP costOp) {
    // r starts without costs. When only y has costs, r stays without them.
    HeuristicCounters r;
    eachInteger(r, x, y, intOp);
    if (x.hasCosts() && y.hasCosts()) {
        r.setCosts(true);
        costOp(*x.heuristicCost, *y.heuristicCost, *r.heuristicCost);
        costOp(*x.eliminatedWCCost, *y.eliminatedWCCost, *r.eliminatedWCCost);
    } else if (x.hasCosts()) {
        r.heuristicCost = std::make_unique<HEURISTIC_COST>(*x.heuristicCost);
        r.eliminatedWCCost = std::make_unique<HEURISTIC_COST>(*x.eliminatedWCCost);
    }
    return r;
}

} // namespace

HeuristicCounters HeuristicCounters::operator+(const HeuristicCounters &o) const {
    // The integers combine through satAdd, and the costs through sumOf slot by slot, including
    // their forms.
    return pairwise(*this, o, satAdd, HEURISTIC_COST::sumOf);
}

HeuristicCounters HeuristicCounters::operator*(const HeuristicCounters &o) const {
    return pairwise(*this, o, satMul, HEURISTIC_COST::productOf);
}

// Offsetting or scaling by a number leaves the costs as they are: a cost is a weight per
// level, and adding a count of atoms to it would mix units.
HeuristicCounters HeuristicCounters::operator+(INT n) const {
    // The copy carries the costs along unchanged; only the twelve integers move.
    HeuristicCounters r = *this;
    eachInteger(r, [n](INT v) { return satAdd(v, n); });
    return r;
}

HeuristicCounters HeuristicCounters::operator*(INT n) const {
    HeuristicCounters r = *this;
    eachInteger(r, [n](INT v) { return satMul(v, n); });
    return r;
}

// ---------------------------------------------------------------------------------------------
// Combinations

INT GreaterEqualHeuristic::CombineHeuristics(unsigned type, INT a, INT b) {
    // The index is the combination type, as the options give it.
    switch (type) {
    case 0:
        return satAdd(a, b);
    case 1:
        return satMul(a, b);
    // With both values non-negative this is a + b + 1024ab. With one negative but a non-negative
    // sum the product is subtracted: a=3, b=-1 gives 2 - (-3072) = 3074. With a negative sum only
    // a + b remains, so a=-2, b=-3 gives -5.
    case 2: {
        INT product = satMul(1024, satMul(a, b));
        if (a >= 0 && b >= 0) return satAdd(satAdd(a, b), product);
        if (satAdd(a, b) >= 0) return satSub(satAdd(a, b), product);
        return satAdd(a, b);
    }
    case 3:
        // For example, a=2 and b=3 give 3 * 4 = 12.
        return satMul(satAdd(a, 1), satAdd(b, 1));
    case 4:
        return satAdd(satMul(2, a), b);
    case 5:
        return std::min(a, b);
    case 6:
        return std::max(a, b);
    case 7:
        // For example, a=1 and b=4 give 3*1 + 2*4 = 11.
        return satAdd(satMul(3, std::min(a, b)), satMul(2, std::max(a, b)));
    case 8:
        return satAdd(satMul(4, std::min(a, b)), satMul(3, std::max(a, b)));
    default:
        return 0;
    }
}

// Unlike the integer form, type 2 here always adds the scaled product with no sign cases, and type
// 3 adds 1 only to the integers, since the offset with a number leaves costs alone.
HeuristicCounters GreaterEqualHeuristic::CombineHeuristics(unsigned type,
                                                           const HeuristicItem &item) const {
    assert(item.hasComplement);
    const HeuristicCounters &L = item.literal;
    const HeuristicCounters &R = item.complement;
    // The records are ranked by this order's own record comparison. When R is at least as good as
    // L, the worse one is L; on a tie it is L.
    auto worse = [&]() -> const HeuristicCounters & { return (*this)(R, L) ? L : R; };
    switch (type) {
    case 0:
        return L + R;
    case 1:
        return L * R;
    case 2:
        return (L * R) * 1024 + L + R;
    case 3:
        return (L + 1) * (R + 1);
    case 4:
        return L * 2 + R;
    case 5:
        return worse();
    case 6:
        return (*this)(R, L) ? R : L;
    case 7:
        // On the integers, 2L + 2R + worse equals 3*worse + 2*better, which matches type 7 of the
        // integer form. The costs become L + R + worse, whose form is {3,0,0,0}.
        return L * 2 + R * 2 + worse();
    case 8:
        // In the same way this gives 4*worse + 3*better on the integers, as type 8 does.
        return L * 3 + R * 3 + worse();
    default: {
        // Refused when the options are read; a zero record like the integer combination.
        HeuristicCounters zero;
        // A zero form makes every slot without an entry 0, just as the integer form returns 0.
        zero.setCosts(L.hasCosts());
        if (zero.hasCosts())
            zero.heuristicCost->form = zero.eliminatedWCCost->form = HEURISTIC_COST::FORM::zero();
        return zero;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Cost comparisons and the hard-wired order

int GreaterEqualHeuristic::compareHeuristicCost(const HeuristicCounters &x,
                                                const HeuristicCounters &y) {
    // Without costs on both sides the criterion is a tie and passes the decision on.
    if (!x.hasCosts() || !y.hasCosts()) return 0;
    // Equal forms make the slots that neither record holds equal. (The eliminated weights need
    // no such care: their base is 0 at every slot.)
    assert(x.heuristicCost->form == y.heuristicCost->form);
    // A smaller cost is better: compareSmaller's +1 means x is smaller.
    return x.heuristicCost->compareSmaller(*y.heuristicCost);
}

int GreaterEqualHeuristic::compareEliminatedWCCost(const HeuristicCounters &x,
                                                   const HeuristicCounters &y) {
    if (!x.hasCosts() || !y.hasCosts()) return 0;
    // The sign is negated because a larger eliminated weight is better.
    return -x.eliminatedWCCost->compareSmaller(*y.eliminatedWCCost);
}

// The criteria follow a fixed lexicographic order. The final 1 means this never returns 0, so it
// ends every comparison: all-equal records make x at least as good, and reversed (1012) each is
// worse than the other.
int GreaterEqualHeuristic::compareHardWired(const HeuristicCounters &x,
                                            const HeuristicCounters &y) {
    if (int r = difference(x.D1(), y.D1())) return r;
    if (int r = difference(x.D2(), y.D2())) return r;
    if (int r = difference(x.D3(), y.D3())) return r;
    if (int r = difference(x.satisfiedRulesStrict, y.satisfiedRulesStrict)) return r;
    if (int r = compareHeuristicCost(x, y)) return r;
    if (int r = compareEliminatedWCCost(x, y)) return r;
    if (int r = difference(x.mbtEliminated, y.mbtEliminated)) return r;
    if (int r = difference(x.mbt2Eliminated, y.mbt2Eliminated)) return r;
    if (int r = difference(x.mbt3Eliminated, y.mbt3Eliminated)) return r;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Criteria

unsigned GreaterEqualHeuristic::reduce(unsigned criterion, int &s) {
    // Each 1000 flips the sign. For example, 2007 gives index 7 with s=+1, and 1012 gives 12 with
    // s=-1.
    s = 1;
    while (criterion >= 1000) {
        criterion -= 1000;
        s = -s;
    }
    return criterion;
}

void GreaterEqualHeuristic::invalidIndex(unsigned criterion) {
    // endWithMessage ends the run, which is why this is declared [[noreturn]].
    endWithMessage(EXIT_STATUS_ERROR, criterion, ": Invalid heuristic comparison index.");
}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, const HeuristicCounters &x,
                                          const HeuristicCounters &y) const {
    int s = 1;
    unsigned index = reduce(criterion, s);
    INT vx = 0, vy = 0;
    // An index that criterionValue knows compares one number per record, and the switch is
    // skipped.
    if (criterionValue(index, x, vx)) {
        criterionValue(index, y, vy);
        return s * difference(vx, vy);
    }
    // These criteria count as a tie when exactly one record has E1 = 0. For example, E1 of 0
    // against 4 makes criteria 1, 3 and 5 give 0.
    bool oneWithoutE1 = (x.mbtEliminated == 0) != (y.mbtEliminated == 0);
    int r = 0;
    switch (index) {
    case 1:
        r = oneWithoutE1 ? 0 : difference(x.D1(), y.D1());
        break;
    case 3:
        r = oneWithoutE1 ? 0 : difference(x.D2(), y.D2());
        break;
    case 5:
        r = oneWithoutE1 ? 0 : difference(x.D3(), y.D3());
        break;
    case 7:
        r = compareHeuristicCost(x, y);
        break;
    case 8:
        r = compareEliminatedWCCost(x, y);
        break;
    case 12:
        r = compareHardWired(x, y);
        break;
    default:
        invalidIndex(index);
    }
    return s * r;
}

int GreaterEqualHeuristic::compareByIndex(unsigned criterion, unsigned type, const HeuristicItem &x,
                                          const HeuristicItem &y) const {
    COMBINED combined;
    return compareItems(criterion, type, x, y, combined);
}

void GreaterEqualHeuristic::makeCombined(unsigned type, const HeuristicItem &x,
                                         const HeuristicItem &y, COMBINED &combined) const {
    // ownX and ownY hold the records, and x and y point into them. A copied COMBINED would still
    // point at the original's storage.
    combined.x = &combined.ownX.emplace(CombineHeuristics(type, x));
    combined.y = &combined.ownY.emplace(CombineHeuristics(type, y));
    combined.type = type;
    combined.made = true;
}

int GreaterEqualHeuristic::compareItems(unsigned criterion, unsigned type, const HeuristicItem &x,
                                        const HeuristicItem &y, COMBINED &combined) const {
    assert(x.hasComplement && y.hasComplement);
    int s = 1;
    unsigned index = reduce(criterion, s);
    const HeuristicCounters &xl = x.literal, &xr = x.complement;
    const HeuristicCounters &yl = y.literal, &yr = y.complement;
    // These combine the D values of a candidate's two records with the position's type, without
    // making a combined record.
    auto X1 = [&](const HeuristicCounters &l, const HeuristicCounters &c) {
        return CombineHeuristics(type, l.D1(), c.D1());
    };
    auto X2 = [&](const HeuristicCounters &l, const HeuristicCounters &c) {
        return CombineHeuristics(type, l.D2(), c.D2());
    };
    auto X3 = [&](const HeuristicCounters &l, const HeuristicCounters &c) {
        return CombineHeuristics(type, l.D3(), c.D3());
    };
    // The item forms of 14 and 29-34: every term counts for the candidate.
    auto sum = [&](INT a, INT b, INT c) {
        return difference(weighted(a, X1(xl, xr), b, X2(xl, xr), c, X3(xl, xr)),
                          weighted(a, X1(yl, yr), b, X2(yl, yr), c, X3(yl, yr)));
    };
    // The combined records are made again only when none exist yet or they were made under another
    // type. Remaking replaces caller-supplied pointers with owned records.
    auto combine = [&]() -> const COMBINED & {
        if (!combined.made || combined.type != type) makeCombined(type, x, y, combined);
        return combined;
    };
    // Unlike the counter form, this exception looks at E1 of the combined records, not of the
    // individual look-aheads.
    auto exception = [&] {
        const COMBINED &p = combine();
        return (p.x->mbtEliminated == 0) != (p.y->mbtEliminated == 0);
    };
    int r = 0;
    switch (index) {
    case 0:
        r = difference(X1(xl, xr), X1(yl, yr));
        break;
    case 1:
        r = exception() ? 0 : difference(X1(xl, xr), X1(yl, yr));
        break;
    case 2:
        r = difference(X2(xl, xr), X2(yl, yr));
        break;
    case 3:
        r = exception() ? 0 : difference(X2(xl, xr), X2(yl, yr));
        break;
    case 4:
        r = difference(X3(xl, xr), X3(yl, yr));
        break;
    case 5:
        r = exception() ? 0 : difference(X3(xl, xr), X3(yl, yr));
        break;
    case 14:
        r = sum(1, 2, 1);
        break;
    case 16:
        r = difference(CombineHeuristics(type, strictMinusBodies(xl), strictMinusBodies(xr)),
                       CombineHeuristics(type, strictMinusBodies(yl), strictMinusBodies(yr)));
        break;
    case 29:
        r = sum(1, 24, 4);
        break;
    case 30:
        r = sum(1, 8, 2);
        break;
    case 31:
        r = sum(1, 3, 1);
        break;
    case 33:
        r = sum(4, 5, 2);
        break;
    case 34:
        r = sum(9, 7, 3);
        break;
    case 37:
        r = difference(CombineHeuristics(type, nonHCFRatio(xl), nonHCFRatio(xr)),
                       CombineHeuristics(type, nonHCFRatio(yl), nonHCFRatio(yr)));
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 21: {
        // The criteria on the combined records.
        const COMBINED &p = combine();
        // The reduced index is passed on, so the reversal is applied only once, by s below.
        r = compareByIndex(index, *p.x, *p.y);
        break;
    }
    default:
        invalidIndex(index);
    }
    return s * r;
}

bool GreaterEqualHeuristic::operator()(const HeuristicCounters &x,
                                       const HeuristicCounters &y) const {
    // The first criterion that gives a nonzero result decides; when all tie, x counts as at least
    // as good.
    for (unsigned c : criteria)
        if (int r = compareByIndex(c, x, y)) return r > 0;
    return true;
}

bool GreaterEqualHeuristic::operator()(const HeuristicItem &x, const HeuristicItem &y) const {
    // One COMBINED serves every criterion of this comparison, so combined records are made only
    // when the type changes between positions.
    COMBINED combined;
    for (size_t i = 0; i < criteria.size(); ++i) {
        // Positions past the end of combinations use type 0.
        unsigned type = i < combinations.size() ? combinations[i] : 0;
        if (int r = compareItems(criteria[i], type, x, y, combined)) return r > 0;
    }
    return true;
}

bool GreaterEqualHeuristic::operator()(const HeuristicItem &x, const HeuristicItem &y,
                                       unsigned madeType, const HeuristicCounters &combinedX,
                                       const HeuristicCounters &combinedY) const {
    COMBINED combined;
    // The caller's records are used only at positions whose type is madeType; other positions make
    // their own.
    combined.made = true;
    combined.type = madeType;
    combined.x = &combinedX;
    combined.y = &combinedY;
    for (size_t i = 0; i < criteria.size(); ++i) {
        unsigned type = i < combinations.size() ? combinations[i] : 0;
        if (int r = compareItems(criteria[i], type, x, y, combined)) return r > 0;
    }
    return true;
}

bool GreaterEqualHeuristic::validIndex(unsigned index) {
    INT v = 0;
    // criterionValue is probed with a default record, and the indices handled by the switch of
    // compareByIndex are added by hand.
    return criterionValue(index, HeuristicCounters(), v) || index == 1 || index == 3 ||
           index == 5 || index == 7 || index == 8 || index == 12;
}

bool GreaterEqualHeuristic::decide(const HeuristicCounters &x, const HeuristicCounters &y,
                                   unsigned &invalid) const {
    for (unsigned c : criteria) {
        int s = 1;
        // The validity check comes before each comparison, so an invalid criterion after a
        // deciding one is never reported. On an invalid one the answer is true.
        if (unsigned index = reduce(c, s); !validIndex(index)) {
            invalid = index;
            return true;
        }
        if (int r = compareByIndex(c, x, y)) return r > 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool GreaterEqualHeuristic::equalKeysAtLeastAsGood() const {
    for (unsigned c : criteria) {
        int s = 1;
        // Only the first criterion 12 matters, since it ends every comparison; its sign says
        // whether ties go to x. Without 12, ties go to x, as in operator().
        if (reduce(c, s) == 12) return s > 0;
    }
    return true;
}

bool GreaterEqualHeuristic::ranksByKey() const {
    const HeuristicCounters probe;
    for (unsigned c : criteria) {
        int s = 1;
        unsigned index = reduce(c, s);
        INT v = 0;
        // Criteria 1, 3 and 5, and unknown indices, rule keys out, because their result depends on
        // both candidates at once.
        if (!criterionValue(index, probe, v) && index != 7 && index != 8 && index != 12)
            return false;
    }
    return true;
}

// A cost of a record whose base is 0 at every slot: its slots with a value other than 0 from
// the highest down, each as one entry (slot, value), then an end mark. Comparing these
// sequences is comparing the costs from the highest level down: at the first difference either
// the same slot holds two values, or one record has a value where the other has 0.
void GreaterEqualHeuristic::costKey(const HEURISTIC_COST &c, int s, std::vector<KEY> &out) {
    size_t first = out.size();
    for (const HEURISTIC_COST::ENTRY &e : c) {
        assert(e.base == 0 && "a cost key needs records rebased to 0");
        // The slot goes in the high 64 bits and the value in the low 64, so the unsigned value
        // always fits. Sorting the integers then orders the entries by slot first.
        if (e.value != 0) out.push_back((KEY{e.slot} << 64) | KEY{e.value});
    }
    // For example, x = {(5,3)} and y = {(5,3),(2,1)} give x: [5<<64|3, 0] and y: [5<<64|3,
    // 2<<64|1, 0]. At the second position y's entry is larger, so y's cost is larger; x = {(5,3)}
    // against {(4,7)} wins at once because slot 5 is higher.
    std::sort(out.begin() + static_cast<ptrdiff_t>(first), out.end(), std::greater<KEY>());
    out.push_back(0);
    // The sign covers the end mark too; the entries stay below 2^96, so negation cannot overflow
    // the KEY.
    for (size_t i = first; i < out.size(); ++i)
        out[i] *= s;
}

void GreaterEqualHeuristic::counterKey(unsigned index, int s, const HeuristicCounters &x,
                                       std::vector<KEY> &out) {
    // Without costs the cost comparisons give 0 and have no key entries. A smaller cost and a
    // larger eliminated weight are better.
    auto put = [&](KEY v) { out.push_back(s * v); };
    INT v = 0;
    if (criterionValue(index, x, v)) {
        put(v);
        return;
    }
    switch (index) {
    case 7:
        // -s is used because a smaller cost is better, while a larger key is better.
        if (x.hasCosts()) costKey(*x.heuristicCost, -s, out);
        break;
    case 8:
        if (x.hasCosts()) costKey(*x.eliminatedWCCost, s, out);
        break;
    case 12:
        // The entries follow the order of compareHardWired. Its final tie-break has no entry;
        // equalKeysAtLeastAsGood stands for it.
        put(x.D1());
        put(x.D2());
        put(x.D3());
        put(x.satisfiedRulesStrict);
        if (x.hasCosts()) {
            costKey(*x.heuristicCost, -s, out);
            costKey(*x.eliminatedWCCost, s, out);
        }
        put(x.mbtEliminated);
        put(x.mbt2Eliminated);
        put(x.mbt3Eliminated);
        break;
    default:
        invalidIndex(index);
    }
}

void GreaterEqualHeuristic::appendKey(const HeuristicItem &item, bool itemForm,
                                      std::vector<KEY> &out) const {
    if (!itemForm) {
        for (unsigned c : criteria) {
            int s = 1;
            unsigned index = reduce(c, s);
            counterKey(index, s, item.literal, out);
            // Entries after 12 could never matter, so the key ends there.
            if (index == 12) break; // it decides every comparison that reaches it
        }
        return;
    }
    assert(item.hasComplement);
    const HeuristicCounters &L = item.literal, &R = item.complement;
    // The combined record under the type of the position, made when first needed.
    HeuristicCounters P;
    bool made = false;
    unsigned madeType = 0;
    for (size_t i = 0; i < criteria.size(); ++i) {
        int s = 1;
        unsigned index = reduce(criteria[i], s);
        unsigned t = i < combinations.size() ? combinations[i] : 0;
        // These are computed for every position, whether or not the criterion reads them.
        INT X1 = CombineHeuristics(t, L.D1(), R.D1());
        INT X2 = CombineHeuristics(t, L.D2(), R.D2());
        INT X3 = CombineHeuristics(t, L.D3(), R.D3());
        auto put = [&](KEY v) { out.push_back(s * v); };
        switch (index) {
        case 0:
            put(X1);
            break;
        case 2:
            put(X2);
            break;
        case 4:
            put(X3);
            break;
        case 14:
            put(weighted(1, X1, 2, X2, 1, X3));
            break;
        case 16:
            put(CombineHeuristics(t, strictMinusBodies(L), strictMinusBodies(R)));
            break;
        case 29:
            put(weighted(1, X1, 24, X2, 4, X3));
            break;
        case 30:
            put(weighted(1, X1, 8, X2, 2, X3));
            break;
        case 31:
            put(weighted(1, X1, 3, X2, 1, X3));
            break;
        case 33:
            put(weighted(4, X1, 5, X2, 2, X3));
            break;
        case 34:
            put(weighted(9, X1, 7, X2, 3, X3));
            break;
        case 37:
            put(CombineHeuristics(t, nonHCFRatio(L), nonHCFRatio(R)));
            break;
        default:
            if (!made || madeType != t) {
                // The record criteria read this combined record through counterKey, which ends the
                // run on an index it does not know.
                P = CombineHeuristics(t, item);
                made = true;
                madeType = t;
            }
            counterKey(index, s, P, out);
            if (index == 12) return; // it decides every comparison that reaches it
        }
    }
}

} // namespace kex
