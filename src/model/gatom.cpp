#include "model/gatom.h"

#include "driver/internal_error.h"

namespace kex {

bool GATOM::frozen = false;
unsigned long GATOMSET::SIZE = 0;
unsigned long GINTERPRET::SIZE = 0;

GATOM_TABLE &GATOM::table() {
    static auto *t = new GATOM_TABLE();
    return *t;
}

uint32_t GATOM_TABLE::lookup(const ATOM &atom, uint64_t h) const {
    if (!atom.isAggregate()) {
        // Plain atoms are equal exactly when predicate and tuple id are.
        return index.find(h, [&](uint32_t i) {
            const ATOM &s = atoms[i];
            return !s.isAggregate() && s.getIndex() == atom.getIndex() &&
                   s.getTuple() == atom.getTuple();
        });
    }
    return index.find(h, [&](uint32_t i) { return (atoms[i] != atom) == 0; });
}

uint32_t GATOM_TABLE::append(ATOM &&atom, uint64_t h) {
    if (GATOM::frozen) InternalError("freeze violation");
    uint32_t id = static_cast<uint32_t>(atoms.size());
    atoms.push_back(std::move(atom));
    index.insert(h, id);
    return id;
}

uint32_t GATOM_TABLE::intern(const ATOM &atom) {
    uint64_t h = atom.hash();
    if (GATOM::frozen || atom.isAggregate()) {
        uint32_t id = lookup(atom, h);
        if (id != ID_TABLE::NONE) return id;
        return append(ATOM(atom), h);
    }
    // Plain atoms: one probe run finds the atom or claims its slot.
    uint32_t fresh = static_cast<uint32_t>(atoms.size());
    auto [id, inserted] = index.findOrInsert(
        h,
        [&](uint32_t i) {
            const ATOM &s = atoms[i];
            return !s.isAggregate() && s.getIndex() == atom.getIndex() &&
                   s.getTuple() == atom.getTuple();
        },
        fresh);
    if (inserted) atoms.push_back(atom);
    return id;
}

uint32_t GATOM_TABLE::intern(ATOM &&atom) {
    uint64_t h = atom.hash();
    uint32_t id = lookup(atom, h);
    if (id != ID_TABLE::NONE) return id;
    return append(std::move(atom), h);
}

uint32_t GATOM_TABLE::internNew(const ATOM &atom) {
    return append(ATOM(atom), atom.hash());
}

uint32_t GATOM_TABLE::find(const ATOM &atom) const {
    return lookup(atom, atom.hash());
}

std::ostream &operator<<(std::ostream &out, const GATOM &a) {
    return out << a.getAtom();
}

} // namespace kex
