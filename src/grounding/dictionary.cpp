#include "grounding/dictionary.h"

#include "model/program.h"

#include <cassert>

namespace kex {

// Starts with one row per predicate known now. rowOf grows the vector for predicates added later.
DBDICTIONARY::DBDICTIONARY() : rows(ATOM::Predicates().size()) {}

DBDICTIONARY::ROW *DBDICTIONARY::rowOf(uint32_t predicate) {
    if (predicate >= rows.size()) rows.resize(predicate + 1);
    return &rows[predicate];
}

// The slot of the value, claimed when the value is new. The table doubles at half load, so a
// probe run stays short.
DBDICTIONARY::ENTRY &DBDICTIONARY::POSITION::lookup(const TERM &value) {
    // Linear-probe table with a power-of-two size and a mask. It grows before the insert that
    // would leave it more than half full: with 8 slots and 4 used, 5 × 2 > 8, so it doubles to 16.
    // Old entries are reinserted because the new mask moves their home slots.
    if ((used + 1) * 2 > slots.size()) {
        std::vector<ENTRY> old;
        old.swap(slots);
        slots.assign(old.empty() ? 8 : old.size() * 2, ENTRY{});
        size_t mask = slots.size() - 1;
        for (const ENTRY &e : old) {
            if (e.value == EMPTY) continue;
            size_t i = mixHash(e.value.hash()) & mask;
            while (!(slots[i].value == EMPTY))
                i = (i + 1) & mask;
            slots[i] = e;
        }
    }
    size_t mask = slots.size() - 1;
    size_t i = mixHash(value.hash()) & mask;
    while (!(slots[i].value == EMPTY)) {
        if (slots[i].value == value) return slots[i];
        i = (i + 1) & mask;
    }
    slots[i].value = value;
    ++used;
    return slots[i];
}

// Rows not built yet are skipped, since the first request counts the whole set. d may be negative.
// A distinct count changes only when a value's count crosses zero: inI going 0→1 adds one to
// distinctI, and 1→0 takes one away.
void DBDICTIONARY::count(const ATOM &atom, bool intoI, int d) {
    if (atom.getIndex() >= rows.size()) return;
    ROW &row = rows[atom.getIndex()];
    if (!row.built) return;
    if (row.complete) {
        // The predicate grows again: count afresh on the next request.
        row.built = row.complete = false;
        row.positions.clear();
        return;
    }
    std::span<const TERM> args = atom.getParams();
    // Bounded by both lengths, because a cleared row has no positions.
    for (size_t i = 0; i < args.size() && i < row.positions.size(); ++i) {
        POSITION &pos = row.positions[i];
        ENTRY &e = pos.lookup(args[i]);
        bool wasI = e.inI > 0, wasAny = e.inI > 0 || e.inDelta > 0;
        if (intoI)
            e.inI += d;
        else
            e.inDelta += d;
        bool isI = e.inI > 0, isAny = e.inI > 0 || e.inDelta > 0;
        pos.distinctI += static_cast<int>(isI) - static_cast<int>(wasI);
        pos.distinctAll += static_cast<int>(isAny) - static_cast<int>(wasAny);
    }
}

void DBDICTIONARY::countSet(const ATOMSET *set, uint32_t predicate, bool intoI, int d) {
    if (!set) return;
    set->forEachTuple([&](uint32_t t) { count(ATOM::fromTuple(predicate, t), intoI, d); });
}

void DBDICTIONARY::computeSelectivity(const ATOM &literal) {
    uint32_t p = literal.getIndex();
    ROW &row = *rowOf(p);
    if (row.built) return;
    row.built = true;
    row.positions.assign(ATOM::Predicates().arity[p], POSITION{});
    if (ATOM::Predicates().type[p] == PREDICATE_NAMES::TYPE_EDB) {
        countSet(EDB.getSet(p), p, true, +1);
        complete(p);
        return;
    }
    countSet(I.undefined.getSet(p), p, true, +1);
    countSet(I.positive.getSet(p), p, true, +1);
    if (delta) {
        countSet(delta->undefined.getSet(p), p, false, +1);
        countSet(delta->positive.getSet(p), p, false, +1);
    }
    if (frozen) dropValues(row);
}

double DBDICTIONARY::getSelectivity(const ATOM &literal, bool recursive, unsigned position) {
    computeSelectivity(literal);
    const ROW &row = rows[literal.getIndex()];
    if (position >= row.positions.size()) return 0.0;
    const POSITION &pos = row.positions[position];
    return recursive && !row.complete ? pos.distinctAll : pos.distinctI;
}

// Called with +1 or −1 to add or take out the current Delta. Only built rows that are not complete
// are touched.
void DBDICTIONARY::countDelta(int d) {
    assert(!frozen);
    if (!delta) return;
    for (const VATOMSET *part : {&delta->positive, &delta->undefined}) {
        for (uint32_t p : part->touchedPredicates())
            if (p < rows.size() && rows[p].built && !rows[p].complete)
                countSet(part->getSet(p), p, false, d);
    }
}

void DBDICTIONARY::complete(uint32_t predicate) {
    if (predicate >= rows.size() || !rows[predicate].built) return;
    ROW &row = rows[predicate];
    row.complete = true;
    dropValues(row);
}

// Frees the value tables. The distinct counts stay as they are.
void DBDICTIONARY::dropValues(ROW &row) {
    for (POSITION &pos : row.positions) {
        std::vector<ENTRY>().swap(pos.slots);
        pos.used = 0;
    }
}

// Every row is counted again on its next request.
void DBDICTIONARY::clear() {
    for (ROW &row : rows) {
        row.built = row.complete = false;
        row.positions.clear();
        row.positions.shrink_to_fit();
    }
}

} // namespace kex
