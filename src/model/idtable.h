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

} // namespace kex
