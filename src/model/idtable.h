// Open-addressing hash index over dense ids.
//
// Every interning table of the model keeps its values in a vector indexed by id and needs only
// a way back from a value to its id. ID_TABLE stores (id, 32-bit hash) pairs with linear probing;
// the caller supplies the hash of the value it looks for and a predicate that tells whether a
// stored id holds an equal value. No value is copied into the index, so each interned value is
// stored exactly once, and a probe allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kex {

// Mixes a 64-bit value into a well-spread 64-bit hash (splitmix64 finaliser).
inline uint64_t mixHash(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

inline uint64_t combineHash(uint64_t h, uint64_t v) {
    return mixHash(h ^ (v + 0x632be59bd9b4e019ULL));
}

class ID_TABLE {
public:
    static constexpr uint32_t NONE = 0xffffffffu;

    // Returns the id whose value `equal(id)` accepts among those stored under hash h, or NONE.
    template <class Equal>
    uint32_t find(uint64_t h, Equal equal) const {
        if (slots.empty()) return NONE;
        uint32_t h32 = fold(h);
        size_t mask = slots.size() - 1;
        for (size_t i = h32 & mask;; i = (i + 1) & mask) {
            const SLOT &s = slots[i];
            if (s.id == NONE) return NONE;
            if (s.hash == h32 && equal(s.id)) return s.id;
        }
    }

    // (id, false) for the stored id that equal accepts under hash h; otherwise fresh is
    // recorded under h and (fresh, true) returned. One probe run serves both cases.
    template <class Equal>
    std::pair<uint32_t, bool> findOrInsert(uint64_t h, Equal equal, uint32_t fresh) {
        if ((count + 1) * 4 > slots.size() * 3) grow();
        uint32_t h32 = fold(h);
        size_t mask = slots.size() - 1;
        for (size_t i = h32 & mask;; i = (i + 1) & mask) {
            SLOT &s = slots[i];
            if (s.id == NONE) {
                s = SLOT{fresh, h32};
                ++count;
                return {fresh, true};
            }
            if (s.hash == h32 && equal(s.id)) return {s.id, false};
        }
    }

    // Records id under hash h; the caller has made sure no equal value is stored.
    void insert(uint64_t h, uint32_t id) {
        if ((count + 1) * 4 > slots.size() * 3) grow();
        place(SLOT{id, fold(h)});
        ++count;
    }

    size_t size() const { return count; }

    void clear() {
        slots.clear();
        count = 0;
    }

private:
    struct SLOT {
        uint32_t id;   // stored id, NONE for an empty slot
        uint32_t hash; // folded hash of the id's value
    };

    static uint32_t fold(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

    void place(SLOT s) {
        size_t mask = slots.size() - 1;
        size_t i = s.hash & mask;
        while (slots[i].id != NONE)
            i = (i + 1) & mask;
        slots[i] = s;
    }

    void grow() {
        std::vector<SLOT> old;
        old.swap(slots);
        slots.assign(old.empty() ? 16 : old.size() * 2, SLOT{NONE, 0});
        for (const SLOT &s : old)
            if (s.id != NONE) place(s);
    }

    std::vector<SLOT> slots; // power-of-two sized
    size_t count = 0;        // stored ids
};

// A set of 32-bit ids (open addressing, linear probing, deletion by backward shift). Used where
// membership of interned values must be answered without comparing them: the atoms of one
// predicate are told apart by their tuple ids alone.
class ID_SET {
public:
    static constexpr uint32_t NONE = 0xffffffffu;

    bool contains(uint32_t id) const { return slotOf(id) != nullptr; }
    // The stored slot holding id, or null; valid until the set changes.
    const uint32_t *slotOf(uint32_t id) const {
        if (slots.empty()) return nullptr;
        size_t mask = slots.size() - 1;
        for (size_t i = mixHash(id) & mask;; i = (i + 1) & mask) {
            if (slots[i] == id) return &slots[i];
            if (slots[i] == NONE) return nullptr;
        }
    }
    // True when id was not in the set.
    bool insert(uint32_t id) {
        if ((count + 1) * 4 > slots.size() * 3) grow();
        size_t mask = slots.size() - 1;
        size_t i = mixHash(id) & mask;
        while (slots[i] != NONE) {
            if (slots[i] == id) return false;
            i = (i + 1) & mask;
        }
        slots[i] = id;
        ++count;
        return true;
    }
    // True when id was in the set.
    bool erase(uint32_t id) {
        if (slots.empty()) return false;
        size_t mask = slots.size() - 1;
        size_t i = mixHash(id) & mask;
        while (slots[i] != id) {
            if (slots[i] == NONE) return false;
            i = (i + 1) & mask;
        }
        // Shift later members of the probe run back so that no look-up stops early.
        size_t hole = i;
        for (size_t j = (i + 1) & mask; slots[j] != NONE; j = (j + 1) & mask) {
            size_t home = mixHash(slots[j]) & mask;
            bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                slots[hole] = slots[j];
                hole = j;
            }
        }
        slots[hole] = NONE;
        --count;
        return true;
    }
    size_t size() const { return count; }
    void clear() {
        slots.clear();
        count = 0;
    }
    template <class F>
    void forEach(F &&f) const {
        for (uint32_t id : slots)
            if (id != NONE) f(id);
    }

private:
    void grow() {
        std::vector<uint32_t> old;
        old.swap(slots);
        slots.assign(old.empty() ? 8 : old.size() * 2, NONE);
        size_t mask = slots.size() - 1;
        for (uint32_t id : old) {
            if (id == NONE) continue;
            size_t i = mixHash(id) & mask;
            while (slots[i] != NONE)
                i = (i + 1) & mask;
            slots[i] = id;
        }
    }

    std::vector<uint32_t> slots; // power-of-two sized; NONE marks an empty slot
    size_t count = 0;            // stored ids
};

} // namespace kex
