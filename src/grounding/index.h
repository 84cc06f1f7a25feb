// Argument indices: the atoms of a predicate grouped by the term at one argument.
//
// Before a body is walked, the grounder picks for each positive literal the argument that
// earlier literals bind and whose predicate holds the most distinct values there, and makes
// sure the predicate's index covers that argument. The literal's cell then looks its
// candidates up by the bound value instead of walking every atom of the predicate.
//
// An index object serves up to four parts of the atom store besides EDB: I's true and
// undefined parts and Delta's true and undefined parts. Each (part, argument) is a hash table
// from a term to a flat vector of tuple ids, so a look-up is one probe and a walk over
// contiguous ids. The I parts follow I as it grows (the merge of Delta inserts and erases);
// the Delta parts are emptied after every iteration and refilled on the next request.
#pragma once

#include "model/idtable.h"
#include "model/term.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kex {

enum PART_OF_INTERPRET : unsigned {
    PART_EDB = 0,
    PART_I_POSITIVE = 1,
    PART_I_UNDEFINED = 2,
    PART_DELTA_POSITIVE = 3,
    PART_DELTA_UNDEFINED = 4,
};

enum INDEX_KIND : int {
    INDEX_KIND_NONE = 0,
    INDEX_KIND_EDB = 1,
    INDEX_KIND_I = 2,
    INDEX_KIND_I_DELTANF = 3,
};

// Tuple ids grouped by a key term: one hash probe finds the list of a key.
//
// An index filled in one go (the usual case: a predicate complete before the body that asks)
// keeps its lists in one flat array with one offset per key. The first insert or erase after
// that turns it into one vector per key, which later changes need; the lists and their order
// are the same either way.
class KEYED_LISTS {
public:
    std::span<const uint32_t> find(const TERM &key) const {
        uint32_t l = table.find(hashOf(key), [&](uint32_t i) { return keys[i] == key; });
        if (l == ID_TABLE::NONE) return {};
        if (isFlat()) return {flat.data() + offsets[l], offsets[l + 1] - offsets[l]};
        return lists[l];
    }
    void insert(const TERM &key, uint32_t tuple) {
        if (isFlat()) thaw();
        uint64_t h = hashOf(key);
        uint32_t l = table.find(h, [&](uint32_t i) { return keys[i] == key; });
        if (l == ID_TABLE::NONE) {
            l = static_cast<uint32_t>(keys.size());
            keys.push_back(key);
            lists.emplace_back();
            table.insert(h, l);
        }
        lists[l].push_back(tuple);
    }
    // Fills the lists from the entries that each(f) passes to f(key, tuple), in insertion
    // order; each is called twice. An object that holds entries already takes them one by one.
    template <class EACH>
    void build(EACH each, size_t expected);
    // Removes one entry of the tuple under the key, if there is one.
    void erase(const TERM &key, uint32_t tuple);
    void clear() {
        table.clear();
        keys.clear();
        lists.clear();
        offsets.clear();
        flat.clear();
    }

private:
    static uint64_t hashOf(const TERM &key) { return mixHash(key.hash()); }
    bool isFlat() const { return !offsets.empty(); }
    // From the flat form to one vector per key.
    void thaw();

    ID_TABLE table;                           // key -> list number
    std::vector<TERM> keys;                   // by list number
    std::vector<std::vector<uint32_t>> lists; // by list number: tuple ids, in insertion order
    // The flat form: list l is flat[offsets[l], offsets[l + 1]); empty offsets: not flat.
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> flat;
};

template <class EACH>
void KEYED_LISTS::build(EACH each, size_t expected) {
    if (!keys.empty()) {
        each([&](const TERM &key, uint32_t tuple) { insert(key, tuple); });
        return;
    }
    std::vector<uint32_t> which; // the list number of each entry
    which.reserve(expected);
    each([&](const TERM &key, uint32_t) {
        auto [l, fresh] = table.findOrInsert(
            hashOf(key), [&](uint32_t i) { return keys[i] == key; },
            static_cast<uint32_t>(keys.size()));
        if (fresh) keys.push_back(key);
        which.push_back(l);
    });
    // Counts at l + 2, so that after the sums offsets[l + 1] is the start of list l and moves
    // to its end as the list is placed.
    offsets.assign(keys.size() + 2, 0);
    for (uint32_t l : which)
        ++offsets[l + 2];
    for (size_t i = 2; i < offsets.size(); ++i)
        offsets[i] += offsets[i - 1];
    flat.resize(which.size());
    size_t entry = 0;
    each([&](const TERM &, uint32_t tuple) { flat[offsets[which[entry++] + 1]++] = tuple; });
    offsets.pop_back();
}

// The index object of one predicate. Its type says which parts it serves: 1 EDB only, 2 the
// two parts of I, 3 those of I and Delta. A part it does not serve finds nothing and ignores
// inserts.
class INDEX_TYPE {
public:
    static constexpr int INDEX_ON_EDB = 1;
    static constexpr int INDEX_ON_I = 2;
    static constexpr int INDEX_ON_I_DELTANF = 3;

    INDEX_TYPE(uint32_t predicate, int type);

    std::span<const uint32_t> findInstancesWithKEY(const TERM &key, unsigned argument,
                                                   PART_OF_INTERPRET part) const {
        if (!serves(part)) return {};
        return parts[part][argument].find(key);
    }
    void insert(unsigned argument, const TERM &key, uint32_t tuple, PART_OF_INTERPRET part) {
        if (serves(part)) parts[part][argument].insert(key, tuple);
    }
    // See KEYED_LISTS::build.
    template <class EACH>
    void build(unsigned argument, PART_OF_INTERPRET part, EACH each, size_t expected) {
        if (serves(part)) parts[part][argument].build(each, expected);
    }
    void erase(unsigned argument, const TERM &key, uint32_t tuple, PART_OF_INTERPRET part) {
        if (serves(part)) parts[part][argument].erase(key, tuple);
    }
    int getIndexType() const { return type; }
    // Empties the Delta parts of every argument.
    void clearDelta();
    bool serves(PART_OF_INTERPRET part) const {
        switch (type) {
        case INDEX_ON_EDB:
            return part == PART_EDB;
        case INDEX_ON_I:
            return part == PART_I_POSITIVE || part == PART_I_UNDEFINED;
        default:
            return part != PART_EDB;
        }
    }

    uint32_t predicate;     // the predicate's index
    unsigned arity;         // its number of arguments
    int type;               // INDEX_ON_EDB, INDEX_ON_I or INDEX_ON_I_DELTANF
    std::vector<int> kinds; // per argument: how far it is indexed (INDEX_KIND_*)
    std::array<std::vector<KEYED_LISTS>, 5> parts; // by part, then by argument
};

} // namespace kex
