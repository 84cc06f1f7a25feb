/*
 * Holds the process-wide ground-atom table and the static sizes and freeze flag that GATOM,
 * GATOMSET and GINTERPRET share. Interning looks an atom up and appends it only when absent, so
 * each atom gets one index. The first plain atom over a tuple is reached through the tuple vector,
 * every other atom through the hash index.
 */
#include "model/gatom.h"

#include "model/failure.h"

#include <algorithm>
#include <cassert>

namespace kex {

bool GATOM::frozen = false;
unsigned long GATOMSET::SIZE = 0;
unsigned long GINTERPRET::SIZE = 0;

GATOM_TABLE &GATOM::table() {
    // Created on first use and never destroyed, so it does not depend on the order of static
    // destruction.
    static auto *t = new GATOM_TABLE();
    return *t;
}

uint32_t GATOM_TABLE::lookup(const ATOM &atom) const {
    if (!atom.isAggregate()) {
        uint32_t t = atom.getTuple();
        // No entry means no plain atom over this tuple at all, because append fills the tuple slot
        // before it uses the hash index.
        if (t >= byTuple.size() || byTuple[t] == ID_TABLE::NONE) return ID_TABLE::NONE;
        if (atoms[byTuple[t]].getIndex() == atom.getIndex()) return byTuple[t];
        // Plain atoms are equal exactly when predicate and tuple id are.
        return index.find(atom.hash(), [&](uint32_t i) {
            const ATOM &s = atoms[i];
            return !s.isAggregate() && s.getIndex() == atom.getIndex() && s.getTuple() == t;
        });
    }
    // Aggregate atoms live only in the hash index and are compared in full.
    return index.find(atom.hash(), [&](uint32_t i) { return (atoms[i] != atom) == 0; });
}

// Every atom enters here after its look-up failed: one atom, one index.
uint32_t GATOM_TABLE::append(ATOM &&atom) {
    if (GATOM::frozen) InternalError("freeze violation");
    assert(lookup(atom) == ID_TABLE::NONE);
    uint32_t id = static_cast<uint32_t>(atoms.size());
    bool indexed = true;
    if (!atom.isAggregate()) {
        uint32_t t = atom.getTuple();
        if (t >= byTuple.size()) {
            // Doubling capacity keeps growth linear; only the entries up to t are written.
            if (t >= byTuple.capacity())
                byTuple.reserve(std::max<size_t>(t + 1, 2 * byTuple.capacity()));
            // For example, with size 3 and t = 7, slots 3 to 7 become NONE and slot 7 then takes
            // the id.
            byTuple.resize(t + 1, ID_TABLE::NONE);
        }
        // An atom found through its tuple slot stays out of the hash index.
        if (byTuple[t] == ID_TABLE::NONE) {
            byTuple[t] = id;
            indexed = false;
        }
    }
    if (indexed) index.insert(atom.hash(), id);
    atoms.push_back(std::move(atom));
    return id;
}

uint32_t GATOM_TABLE::intern(const ATOM &atom) {
    uint32_t id = lookup(atom);
    if (id != ID_TABLE::NONE) return id;
    // The atom is copied only when it is new.
    return append(ATOM(atom));
}

uint32_t GATOM_TABLE::intern(ATOM &&atom) {
    uint32_t id = lookup(atom);
    if (id != ID_TABLE::NONE) return id;
    return append(std::move(atom));
}

uint32_t GATOM_TABLE::find(const ATOM &atom) const {
    return lookup(atom);
}

std::ostream &operator<<(std::ostream &out, const GATOM &a) {
    return out << a.getAtom();
}

} // namespace kex
