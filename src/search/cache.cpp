// The ranking of one fill's candidates (cache.h): keys, and the items kept in their order.
#include "search/cache.h"

#include "search/criteria.h"

#include <algorithm>
#include <cassert>

namespace kex {

using namespace criteria;

namespace {

using H = HeuristicCounters;

} // namespace

// ---------------------------------------------------------------------------------------------
// Ranking by keys

bool CANDIDATE_KEYS::layout(const std::vector<unsigned> &criteriaIn,
                            const std::vector<unsigned> &combinationsIn, bool itemFormIn,
                            bool costs) {
    criteria = &criteriaIn;
    combinations = &combinationsIn;
    itemForm = itemFormIn;
    positions.clear();
    width = costWidth = 0;
    pairwise = false;
    // Each position gets its storage place in at. A number takes one entry of the slot's values
    // row and an exception takes two, its flag and then its value. A cost or eliminated cost takes
    // an entry of costEntries only in the item form, since the counter form compares the costs
    // held in the literal's own record. A DECIDE position takes nothing.
    auto add = [&](KIND kind, int sign, unsigned type, unsigned index, unsigned step) {
        uint32_t at = 0;
        if (kind == VALUE || kind == EXCEPTION) {
            at = width;
            width += kind == EXCEPTION ? 2 : 1;
        } else if ((kind == COST || kind == ELIMINATED) && itemForm) {
            at = costWidth++;
        }
        positions.push_back({kind, static_cast<int8_t>(sign), static_cast<uint8_t>(type),
                             static_cast<uint8_t>(index), static_cast<uint8_t>(step), at});
    };
    bool decided = false; // by the hard-wired criterion: no later one is reached
    for (size_t i = 0; i < criteria->size() && !decided; ++i) {
        int s = 1;
        // reduce turns the criterion into its index and may change s, the sign that every position
        // of this criterion keeps. An index that is not valid fails the whole layout, and
        // RANKED_ITEMS::start then ranks without keys.
        unsigned index = GreaterEqualHeuristic::reduce((*criteria)[i], s);
        if (!GreaterEqualHeuristic::validIndex(index)) return false;
        // A criterion with no combination type of its own uses type 0.
        unsigned type = i < combinations->size() ? (*combinations)[i] : 0;
        // Combination types beyond the last one give a zero record, as type 9 does.
        type = std::min(type, GreaterEqualHeuristic::MAX_COMBINATION + 1);
        switch (index) {
        case 1:
        case 3:
        case 5:
            pairwise = true;
            // An exception position is compared in two parts; compareAt treats differing flags as
            // equal there, which leaves the decision to later positions.
            add(EXCEPTION, s, type, index, 0);
            break;
        case 7:
        case 8:
            // Without costs the cost comparisons give 0.
            if (costs) add(index == 7 ? COST : ELIMINATED, s, type, index, 0);
            break;
        case 12:
            // Criterion 12 expands into nine steps in a fixed order. Steps 4 and 5 are the two
            // costs, present only with costs, and the others are numbers. The DECIDE position that
            // follows ends the layout, so any criteria after it get no positions.
            for (unsigned step = 0; step < 9; ++step) {
                if (step == 4 || step == 5) {
                    if (costs) add(step == 4 ? COST : ELIMINATED, s, type, index, step);
                } else {
                    add(VALUE, s, type, index, step);
                }
            }
            add(DECIDE, s, type, index, 0);
            decided = true;
            break;
        default:
            add(VALUE, s, type, index, 0);
        }
    }
    // Keys that are equal at every position count as at least as good, unless the layout ends in
    // the DECIDE of a criterion 12 with sign -1, which makes equalAtLeast false.
    equalAtLeast =
        positions.empty() || positions.back().kind != DECIDE || positions.back().sign > 0;
    // In the leading run of numbers, at equals the position's index, since each number takes one
    // entry and nothing precedes them. compare reads that run straight from the values rows.
    numbersFirst = 0;
    while (numbersFirst < positions.size() && positions[numbersFirst].kind == VALUE)
        ++numbersFirst;
    return true;
}

void CANDIDATE_KEYS::bind(uint32_t slot, const HeuristicCounters *literal,
                          const HeuristicCounters *complement) {
    assert(itemForm == (complement != nullptr) && "the item form ranks both records");
    // The per-slot arrays grow together to slot + 1 entries; values holds width numbers and
    // costEntries holds costWidth costs per slot, row by row.
    if (literalOf.size() <= slot) {
        size_t n = size_t{slot} + 1;
        literalOf.resize(n);
        complementOf.resize(n);
        known.resize(n);
        complementAtLeast.resize(n);
        values.resize(n * width);
        costEntries.resize(n * costWidth);
    }
    literalOf[slot] = literal;
    complementOf[slot] = complement;
    // Nothing of the new binding is made yet, and -1 marks the comparison of complement against
    // literal as not yet taken.
    known[slot] = 0;
    complementAtLeast[slot] = -1;
}

const HeuristicCounters &CANDIDATE_KEYS::chosen(uint32_t slot, bool better) {
    int8_t &r = complementAtLeast[slot];
    // The comparison of the complement with the literal is taken once per binding and cached in r
    // as zero or non-zero.
    if (r < 0)
        r = GreaterEqualHeuristic(*criteria, *combinations)(*complementOf[slot], *literalOf[slot]);
    // With better true, the complement is picked when it is at least as good as the literal,
    // otherwise the literal. With better false the other record is picked, so a non-zero r gives
    // the literal.
    bool complementChosen = better ? r != 0 : r == 0;
    return complementChosen ? *complementOf[slot] : *literalOf[slot];
}

// As the record arithmetic of GreaterEqualHeuristic::CombineHeuristics makes it, field by field.
CANDIDATE_KEYS::INT CANDIDATE_KEYS::combinedField(uint32_t slot, unsigned type,
                                                  INT HeuristicCounters::*field) {
    // Every type combines the literal's field a with the complement's b by saturating steps. With
    // a = 2 and b = 3: type 0 gives 5, 1 gives 6, 2 gives 6 * 1024 + 2 + 3 = 6149, 3 gives 3 * 4 =
    // 12 and 4 gives 7. Types 5 to 8 use the field of the record chosen, and types past 8, which
    // layout caps at MAX_COMBINATION + 1, give 0.
    INT a = literalOf[slot]->*field, b = complementOf[slot]->*field;
    switch (type) {
    case 0:
        return satAdd(a, b);
    case 1:
        return satMul(a, b);
    case 2:
        return satAdd(satAdd(satMul(satMul(a, b), 1024), a), b);
    case 3:
        return satMul(satAdd(a, 1), satAdd(b, 1));
    case 4:
        return satAdd(satMul(a, 2), b);
    case 5:
        return chosen(slot, false).*field;
    case 6:
        return chosen(slot, true).*field;
    case 7:
        return satAdd(satAdd(satMul(a, 2), satMul(b, 2)), chosen(slot, false).*field);
    case 8:
        return satAdd(satAdd(satMul(a, 3), satMul(b, 3)), chosen(slot, false).*field);
    default:
        return 0;
    }
}

void CANDIDATE_KEYS::combinedCost(uint32_t slot, unsigned type, bool eliminated,
                                  HEURISTIC_COST &out) {
    // Takes the record's cost or its eliminated cost, as the position asks.
    auto cost = [&](const HeuristicCounters &h) -> const HEURISTIC_COST & {
        return eliminated ? *h.eliminatedWCCost : *h.heuristicCost;
    };
    const HEURISTIC_COST &l = cost(*literalOf[slot]), &r = cost(*complementOf[slot]);
    switch (type) {
    case 0:
    case 4: // scaling by a number leaves the costs
        HEURISTIC_COST::sumOf(l, r, out);
        break;
    case 1:
    case 3:
        HEURISTIC_COST::productOf(l, r, out);
        break;
    // Type 2 builds l * r + l + r through the two scratch costs; it has the shape of the numbers'
    // a * b * 1024 + a + b, without the factor.
    case 2:
        HEURISTIC_COST::productOf(l, r, scratch[0]);
        HEURISTIC_COST::sumOf(scratch[0], l, scratch[1]);
        HEURISTIC_COST::sumOf(scratch[1], r, out);
        break;
    case 5:
    case 6:
        out = cost(chosen(slot, type == 6));
        break;
    case 7:
    // Types 7 and 8 both give l + r plus the cost of the record picked with better false, since
    // the factors 2 and 3 leave costs as they are.
    case 8:
        HEURISTIC_COST::sumOf(l, r, scratch[0]);
        HEURISTIC_COST::sumOf(scratch[0], cost(chosen(slot, false)), out);
        break;
    // Types beyond 8 give an empty cost of the zero form, matching the 0 that combinedField gives.
    default:
        out.clear();
        out.form = HEURISTIC_COST::FORM::zero();
    }
}

CANDIDATE_KEYS::INT CANDIDATE_KEYS::counterValue(uint32_t slot, const POSITION &p) const {
    // The counter form ranks on the literal's record alone.
    const HeuristicCounters &x = *literalOf[slot];
    INT v = 0;
    // Steps 4 and 5 of criterion 12 are cost positions, which make never passes to this method.
    if (p.index == 12) {
        switch (p.step) {
        case 0:
            return x.D1();
        case 1:
            return x.D2();
        case 2:
            return x.D3();
        case 3:
            return x.satisfiedRulesStrict;
        case 6:
            return x.mbtEliminated;
        case 7:
            return x.mbt2Eliminated;
        case 8:
            return x.mbt3Eliminated;
        }
        assert(false && "the cost steps of the hard-wired order are costs");
    }
    // Every other index is read through criterionValue, which must know that index.
    [[maybe_unused]] bool known = criterionValue(p.index, x, v);
    assert(known);
    return v;
}

CANDIDATE_KEYS::INT CANDIDATE_KEYS::itemValue(uint32_t slot, const POSITION &p) {
    const HeuristicCounters &L = *literalOf[slot], &R = *complementOf[slot];
    unsigned t = p.type;
    // X1, X2 and X3 combine the literal's and the complement's D1, D2 and D3 by the position's
    // type. Criteria 14, 29, 30, 31, 33 and 34 differ only in the weights they hand to weighted
    // with those three.
    auto X1 = [&] { return GreaterEqualHeuristic::CombineHeuristics(t, L.D1(), R.D1()); };
    auto X2 = [&] { return GreaterEqualHeuristic::CombineHeuristics(t, L.D2(), R.D2()); };
    auto X3 = [&] { return GreaterEqualHeuristic::CombineHeuristics(t, L.D3(), R.D3()); };
    auto sum = [&](INT a, INT b, INT c) { return weighted(a, X1(), b, X2(), c, X3()); };
    auto P = [&](INT H::*field) { return combinedField(slot, t, field); };
    switch (p.index) {
    case 0:
        return X1();
    case 2:
        return X2();
    case 4:
        return X3();
    case 14:
        return sum(1, 2, 1);
    case 16:
        return GreaterEqualHeuristic::CombineHeuristics(t, strictMinusBodies(L),
                                                        strictMinusBodies(R));
    case 29:
        return sum(1, 24, 4);
    case 30:
        return sum(1, 8, 2);
    case 31:
        return sum(1, 3, 1);
    case 33:
        return sum(4, 5, 2);
    case 34:
        return sum(9, 7, 3);
    case 37:
        return GreaterEqualHeuristic::CombineHeuristics(t, nonHCFRatio(L), nonHCFRatio(R));
    case 6:
        return P(&H::satisfiedRules);
    case 9:
        return P(&H::mbtEliminated);
    case 10:
        return P(&H::mbt2Eliminated);
    case 11:
        return P(&H::mbt3Eliminated);
    case 13:
        return P(&H::mbtEliminated) != 0 ? 1 : 0;
    case 15:
        return P(&H::satisfiedRulesStrict);
    case 21:
        return P(&H::atomsAssigned);
    // The first three steps of criterion 12 are a combined eliminated count minus the matching
    // combined introduced count, each combined separately by the type.
    case 12:
        switch (p.step) {
        case 0:
            return P(&H::mbtEliminated) - P(&H::mbtIntroduced);
        case 1:
            return P(&H::mbt2Eliminated) - P(&H::mbt2Introduced);
        case 2:
            return P(&H::mbt3Eliminated) - P(&H::mbt3Introduced);
        case 3:
            return P(&H::satisfiedRulesStrict);
        case 6:
            return P(&H::mbtEliminated);
        case 7:
            return P(&H::mbt2Eliminated);
        case 8:
            return P(&H::mbt3Eliminated);
        }
        break;
    }
    assert(false && "no value for the criterion");
    return 0;
}

// Numbers are kept with the criterion's sign folded in: a reversed criterion keeps ~v, which
// orders as -v does and cannot overflow. So the larger number is always the better.
void CANDIDATE_KEYS::make(uint32_t slot, const POSITION &p) {
    // v points at this position's entries in the slot's row of values.
    INT *v = values.data() + size_t{slot} * width + p.at;
    auto withSign = [&](INT x) { return p.sign < 0 ? ~x : x; };
    switch (p.kind) {
    case VALUE:
        *v = withSign(itemForm ? itemValue(slot, p) : counterValue(slot, p));
        break;
    case EXCEPTION: {
        const HeuristicCounters &x = *literalOf[slot];
        if (itemForm) {
            // The exception's flag is 1 when no must-be-true atom was eliminated, combined in the
            // item form. It is kept without the sign; only the value beside it carries the sign.
            v[0] = combinedField(slot, p.type, &H::mbtEliminated) == 0;
            POSITION value = p;
            value.index = static_cast<uint8_t>(p.index - 1); // X1, X2, X3 as criteria 0, 2, 4
            v[1] = withSign(itemValue(slot, value));
        } else {
            v[0] = x.mbtEliminated == 0;
            v[1] = withSign(p.index == 1 ? x.D1() : (p.index == 3 ? x.D2() : x.D3()));
        }
        break;
    }
    case COST:
    case ELIMINATED:
        // The counter form stores nothing here, because compareAt reads these costs from the
        // literal's record.
        if (itemForm)
            combinedCost(slot, p.type, p.kind == ELIMINATED,
                         costEntries[size_t{slot} * costWidth + p.at]);
        break;
    case DECIDE:
        break;
    }
}

int CANDIDATE_KEYS::compareAt(const POSITION &p, uint32_t x, uint32_t y) const {
    const INT *vx = values.data() + size_t{x} * width + p.at;
    const INT *vy = values.data() + size_t{y} * width + p.at;
    switch (p.kind) {
    case VALUE:
        return difference(*vx, *vy);
    case EXCEPTION:
        // Differing flags leave the position undecided, so it returns 0 and later positions
        // decide; the values are compared only when the flags are equal.
        return vx[0] != vy[0] ? 0 : difference(vx[1], vy[1]);
    case COST:
    case ELIMINATED: {
        const HEURISTIC_COST *cx, *cy;
        if (itemForm) {
            cx = &costEntries[size_t{x} * costWidth + p.at];
            cy = &costEntries[size_t{y} * costWidth + p.at];
        } else if (p.kind == COST) {
            cx = literalOf[x]->heuristicCost.get();
            cy = literalOf[y]->heuristicCost.get();
        } else {
            cx = literalOf[x]->eliminatedWCCost.get();
            cy = literalOf[y]->eliminatedWCCost.get();
        }
        // Two COST positions must share a form to compare; eliminated costs are not held to that.
        assert(p.kind == ELIMINATED || cx->form == cy->form);
        // compareSmaller's result is taken as is for a cost and reversed for an eliminated cost,
        // and the criterion's sign is then applied.
        int r = cx->compareSmaller(*cy);
        return p.sign * (p.kind == COST ? r : -r);
    }
    case DECIDE:
        return 0; // equal up to here: the sign is equalAtLeast's
    }
    return 0;
}

void CANDIDATE_KEYS::makeThrough(uint32_t slot, uint32_t k) {
    // Makes the slot's positions in order up to k. known holds the count made for each slot, so
    // each position is made once per binding and is reused in later comparisons.
    for (uint32_t &made = known[slot]; made <= k; ++made)
        make(slot, positions[made]);
}

int CANDIDATE_KEYS::compare(uint32_t x, uint32_t y) {
    assert(x != y && x < known.size() && y < known.size());
    const INT *vx = values.data() + size_t{x} * width, *vy = values.data() + size_t{y} * width;
    // The leading numbers lie side by side, in position order; what is made of them is
    // counted locally and written back once.
    uint32_t k = 0, kx = known[x], ky = known[y];
    // Each pass makes at most position k of each slot and stops at the first position that
    // differs. With the signs folded in, the larger number wins.
    for (; k < numbersFirst; ++k) {
        if (kx == k) make(x, positions[kx++]);
        if (ky == k) make(y, positions[ky++]);
        if (vx[k] != vy[k]) break;
    }
    known[x] = kx;
    known[y] = ky;
    if (k < numbersFirst) return vx[k] > vy[k] ? 1 : -1;
    const uint32_t n = static_cast<uint32_t>(positions.size());
    for (; k < n; ++k) {
        const POSITION &p = positions[k];
        // Past the leading numbers, a position may depend on positions not yet made, so everything
        // up to it is made first, in order.
        if (known[x] == k) makeThrough(x, k);
        if (known[y] == k) makeThrough(y, k);
        if (int r = p.kind == VALUE ? difference(vx[p.at], vy[p.at]) : compareAt(p, x, y)) return r;
    }
    // The keys are equal at every position, DECIDE included, and equalAtLeast then settles the tie
    // for the caller.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The ranked items of a fill

void RANKED_ITEMS::start(const std::vector<unsigned> &criteriaIn,
                         const std::vector<unsigned> &combinationsIn, bool itemFormIn, bool costs,
                         unsigned capacityIn, bool plain) {
    criteria = &criteriaIn;
    combinations = &combinationsIn;
    itemForm = itemFormIn;
    // A capacity of 0 is raised to 1.
    capacity = std::max(1u, capacityIn);
    combinedType = GreaterEqualHeuristic(*criteria, *combinations).firstCombinationType();
    // Keys are used unless the plain form is asked for or layout fails. Without keys,
    // insertByComparison ranks on combined records.
    keyed = !plain && keys.layout(*criteria, *combinations, itemForm, costs);
    slots.clear();
    freeSlots.clear();
    order.clear();
    combined.clear();
    tailClass = 0;
}

void RANKED_ITEMS::clear() {
    // The slots of the ranked items go back to the free list, while the slot storage itself stays
    // for reuse.
    for (uint32_t s : order)
        freeSlots.push_back(s);
    order.clear();
    tailClass = 0;
}

uint32_t RANKED_ITEMS::takeSlot() {
    if (!freeSlots.empty()) {
        uint32_t s = freeSlots.back();
        freeSlots.pop_back();
        return s;
    }
    uint32_t s = static_cast<uint32_t>(slots.size());
    // Emplacing a new slot may reallocate slots. The keys of the ranked items point into it, so
    // they are pointed at the moved records again.
    const HeuristicItem *before = slots.data();
    slots.emplace_back();
    // combined, indexed by slot like slots, is needed only in the plain form.
    if (!keyed) combined.emplace_back();
    // The keys of the ranked items point at their records.
    if (keyed && slots.data() != before)
        for (uint32_t t : order)
            keys.move(t, &slots[t].literal, itemForm ? &slots[t].complement : nullptr);
    return s;
}

void RANKED_ITEMS::store(uint32_t s, uint32_t atom, bool negative, const HeuristicCounters &L,
                         const HeuristicCounters *R) {
    HeuristicItem &item = slots[s];
    item.atom = atom;
    item.negative = negative;
    item.literal = L;
    item.hasComplement = R != nullptr;
    if (R != nullptr) item.complement = *R;
}

void RANKED_ITEMS::insert(uint32_t atom, bool negative, const HeuristicCounters &L,
                          const HeuristicCounters *R) {
    assert(!itemForm || R != nullptr);
    uint32_t s = takeSlot();
    if (!keyed) {
        store(s, atom, negative, L, R);
        insertByComparison(s);
        return;
    }
    // The candidate is ranked on the look-ahead's records and copied only when it is kept.
    keys.bind(s, &L, itemForm ? R : nullptr);
    // The candidate is compared with the last item first. tailClass is where the class of items
    // equal to the last item starts, and a candidate worse than the last item of a full cache
    // leaves after this one comparison.
    const size_t count = order.size();
    size_t at = count;
    if (count == 0) {
        at = 0;
        tailClass = 0;
    } else {
        const int last = keys.compare(s, order[count - 1]);
        // A candidate that is better, or equal while equal keys count as at least as good, goes
        // before or into the last class; place finds where.
        if (last > 0 || (last == 0 && keys.equalAtLeastAsGood())) {
            at = place(s, last);
        } else if (count == capacity) {
            // Worse than the last item of a full cache.
            freeSlots.push_back(s);
            return;
        } else if (last != 0) {
            tailClass = count; // the last item, of a class of its own
        }
    }
    store(s, atom, negative, L, R);
    // The keys were bound to the look-ahead's records, so they are moved to the copies the slot
    // now keeps.
    keys.move(s, &slots[s].literal, itemForm ? &slots[s].complement : nullptr);
    order.insert(order.begin() + static_cast<ptrdiff_t>(at), s);
    // Once over capacity by one, the last item goes.
    if (order.size() > capacity) drop();
}

size_t RANKED_ITEMS::place(uint32_t s, int last) {
    const bool ranked = keys.ranked();
    const size_t count = order.size();
    // Equal to the last item, so just as good as every item of its class and worse than every
    // item before it: it goes first in the class.
    if (ranked && last == 0) return tailClass;
    // Before the first item it is at least as good as: mostly the front one, as a candidate
    // equal to the best goes before it. In ranked classes the items from there on are all such
    // items, so past the first few the place is found by halving (large caches).
    constexpr size_t WALKED = 8;
    // The walk stops at the first item the candidate is at least as good as; when keys.ranked() is
    // false it may walk the whole order.
    size_t at = 0;
    while (at < count && (at < WALKED || !ranked) && !keys.atLeastAsGood(s, order[at]))
        ++at;
    // If the first eight items all beat the candidate, halving searches from position 8 to count -
    // 1, where the candidate is known to be at least as good. With count = 20 it tries 13, then 10
    // or 16, until at meets high.
    if (at == WALKED && ranked) {
        size_t high = count - 1; // at least as good as the last item
        while (at < high) {
            size_t middle = at + (high - at) / 2;
            if (keys.atLeastAsGood(s, order[middle]))
                high = middle;
            else
                at = middle + 1;
        }
    }
    // Strictly better than the last item, so before its class, which moves up one place.
    if (ranked) {
        // The place found is never past the start of the last class, and inserting there shifts
        // that class one place.
        assert(at <= tailClass);
        ++tailClass;
    }
    return at;
}

void RANKED_ITEMS::drop() {
    // The worst item's slot is freed.
    freeSlots.push_back(order.back());
    order.pop_back();
    // A tailClass equal to the new size means the dropped item was alone in its class.
    if (keyed && keys.ranked() && tailClass == order.size()) {
        // The last class left with its only item: the new last item's class starts where the
        // items equal to it do.
        tailClass = order.size() - 1;
        // Walks back from the new last item over the items that compare equal to it. With classes
        // A, B, B, C and C dropped, tailClass goes from 3 to 2 and then to 1, and stops because A
        // differs.
        while (tailClass > 0 && keys.compare(order[tailClass - 1], order.back()) == 0)
            --tailClass;
    }
}

// The plain form: the item's combined record is made at once, and every comparison goes through
// the criteria.
void RANKED_ITEMS::insertByComparison(uint32_t s) {
    // With a complement, the combined record of the first combination type is made once, here, for
    // every later comparison.
    if (slots[s].hasComplement)
        combined[s] = GreaterEqualHeuristic(*criteria, *combinations)
                          .CombineHeuristics(combinedType, slots[s]);
    size_t count = order.size();
    // A candidate that is not at least as good as the last item is appended while there is room;
    // otherwise its slot is freed.
    if (count != 0 && !atLeastAsGood(s, order[count - 1])) {
        if (count < capacity)
            order.push_back(s);
        else
            freeSlots.push_back(s);
        return;
    }
    size_t at = 0;
    // Otherwise the candidate goes before the first item it is at least as good as, and an
    // overflowing last item is dropped.
    while (at < count && !atLeastAsGood(s, order[at]))
        ++at;
    order.insert(order.begin() + static_cast<ptrdiff_t>(at), s);
    if (order.size() > capacity) {
        freeSlots.push_back(order.back());
        order.pop_back();
    }
}

bool RANKED_ITEMS::atLeastAsGood(uint32_t x, uint32_t y) const {
    GreaterEqualHeuristic order(*criteria, *combinations);
    // The item form compares the items together with their combined records; the other form
    // compares only the literal records.
    if (itemForm) return order(slots[x], slots[y], combinedType, combined[x], combined[y]);
    return order(slots[x].literal, slots[y].literal);
}

} // namespace kex
