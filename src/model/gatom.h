// Ground atoms and the ground interpretation.
//
// A GATOM is a dense 32-bit index into the process-wide ground-atom table, which interns every
// ground ATOM once (in first-interning order) and is frozen after instantiation. The table
// stores each atom once, in an index-ordered deque; the hash index maps an atom back to its
// number without a second copy (for most atoms by a flat vector over tuple ids: the atoms of one
// tuple are nearly always of one predicate, and a new atom's tuple is usually new too, so the
// look-up touches the end of that vector). GATOMSET and GINTERPRET are flat per-atom arrays sized
// by the frozen table.
#pragma once

#include "model/atom.h"
#include "model/cost.h"
#include "model/page_allocator.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace kex {

// The ground-atom table: index -> atom, atom -> index.
class GATOM_TABLE {
public:
    // The index of the atom, interning it when new (a new atom after the freeze ends the run).
    uint32_t intern(const ATOM &atom);
    uint32_t intern(ATOM &&atom);
    // The index of the atom, or ID_TABLE::NONE when it is not in the table.
    uint32_t find(const ATOM &atom) const;
    const ATOM &operator[](size_t i) const { return atoms[i]; }
    // Write access for the interning of a stored aggregate atom's set and function, which
    // leaves its hash and its order unchanged.
    ATOM &mutableAt(size_t i) { return atoms[i]; }
    size_t size() const { return atoms.size(); }

private:
    // The first plain atom interned over a tuple is found through the tuple id alone; the few
    // others (another predicate over the same tuple, aggregate atoms) through the hash index.
    uint32_t lookup(const ATOM &atom) const;
    uint32_t append(ATOM &&atom);

    std::deque<ATOM> atoms; // by index; references stay valid while it grows
    // By tuple id: the first plain atom over it, or NONE. From the system, so that the
    // unwritten end costs nothing and an outgrown table goes back at once.
    std::vector<uint32_t, PAGE_ALLOCATOR<uint32_t>> byTuple;
    ID_TABLE index; // the other atoms -> index
};

struct GATOM {
    uint32_t index = 0; // into the ground-atom table

    GATOM() = default;
    explicit GATOM(uint32_t i) : index(i) {}
    // Interns the atom and takes its index.
    explicit GATOM(const ATOM &atom) : index(table().intern(atom)) {}
    explicit GATOM(ATOM &&atom) : index(table().intern(std::move(atom))) {}

    uint32_t getIndex() const { return index; }
    const ATOM &getAtom() const { return table()[index]; }

    bool operator==(const GATOM &o) const { return index == o.index; }
    bool operator!=(const GATOM &o) const { return index != o.index; }
    // Ground atoms order by decreasing index.
    bool operator<(const GATOM &o) const { return index > o.index; }

    static GATOM_TABLE &table();
    static bool frozen; // set by the driver after instantiation
};

std::ostream &operator<<(std::ostream &out, const GATOM &a);

// One byte flag per ground atom.
class GATOMSET {
public:
    static unsigned long SIZE; // the frozen table size, set by the driver

    GATOMSET() : flags(SIZE, 0) {}
    bool contains(const GATOM &a) const { return flags[a.index] != 0; }
    void add(const GATOM &a) { flags[a.index] = 1; }
    void remove(const GATOM &a) { flags[a.index] = 0; }
    void clear() { std::fill(flags.begin(), flags.end(), 0); }
    // Lexicographic order of the flag arrays, a clear flag before a set one.
    bool operator<(const GATOMSET &o) const { return flags < o.flags; }
    bool operator==(const GATOMSET &o) const { return flags == o.flags; }

    std::vector<unsigned char> flags; // by ground-atom index
};

enum TruthValue : unsigned char {
    TV_UNDEFINED = 0,
    TV_FALSE = 1,
    TV_MUST_BE_TRUE = 2,
    TV_TRUE_FROM_MUST_BE_TRUE = 4,
    TV_TRUE_FROM_UNDEFINED = 8,
};

// True, however it became so: the two true states are the values above 3.
inline bool isTrue(TruthValue v) {
    return v > 3;
}
// True or must-be-true: the atom holds in every model the branch can still give.
inline bool holds(TruthValue v) {
    return v == TV_MUST_BE_TRUE || isTrue(v);
}

template <class A>
struct TLITERAL;

// The interpretation of the model search: a truth value per ground atom, undo trails and the
// cost of the weak constraints violated so far.
class GINTERPRET {
public:
    static unsigned long SIZE; // the frozen table size, set by the driver

    GINTERPRET(unsigned levels, TruthValue initial) : values(SIZE, initial), cost(levels, 0) {}

    TruthValue getValue(uint32_t atom) const { return values[atom]; }
    bool isTrue(uint32_t atom) const { return kex::isTrue(values[atom]); }
    bool isTrue(const GATOM &a) const { return isTrue(a.index); }

    // Sets the atom's value, logging the old one while trailing.
    void assign(uint32_t atom, TruthValue value) {
        if (trailing) valueTrail.emplace_back(static_cast<int>(atom), values[atom]);
        values[atom] = value;
    }
    bool isFalse(const TLITERAL<GATOM> &literal) const;
    // Adds the weight (thousandths) at the level, logging the old value while trailing.
    void increaseCost(const std::pair<TERM, TERM> &weightLevel) {
        unsigned level = static_cast<unsigned>(weightLevel.second.getInt());
        COST::VALUE weight = weightLevel.first.value; // thousandths, never negative
        if (trailing) costTrail.emplace_back(static_cast<int>(level), cost.at(level));
        cost.add(level, weight);
    }

    std::vector<TruthValue> values; // by ground-atom index
    int mbtCount = 0;               // atoms that are must-be-true
    bool trailing = false;          // log changes for backtracking
    std::vector<std::pair<int, TruthValue>>
        valueTrail; // (atom, old value); (-1, 0) separates levels
    std::vector<std::pair<int, COST::VALUE>>
        costTrail; // (level, old value); (-1, 0) separates levels
    COST cost;     // of the weak constraints violated so far
};

} // namespace kex
