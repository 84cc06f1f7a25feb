/*
 * Keeps atoms as interned tuple ids, one ATOMSET per predicate index inside a VATOMSET.
 * TUPLE_MEMBERS answers membership, and switches between an id hash set and a bitmap as the ratio
 * of members to all interned tuples changes. ATOMSET appends new ids to an unsorted tail and
 * leaves erased ids in place; tuples() and forEachTuple call normalize, which sorts, merges and
 * filters the vector. Walk positions taken before a change are therefore stale after it. VATOMSET
 * records which predicates it touched, so clear, size and foreach visit only those sets.
 */
#include "model/atomset.h"

#include "model/failure.h"

#include <algorithm>

namespace kex {

// ---------------------------------------------------------------------------------------------
// TUPLE_MEMBERS

// A sparse set turns dense once a bitmap over all tuple ids costs no more than a byte a member;
// a dense one turns sparse again when its bitmap would cost more than eight.
static constexpr size_t DENSE_MINIMUM = 1024;

bool TUPLE_MEMBERS::insert(uint32_t t) {
    if (!dense) {
        if (!hash.insert(t)) return false;
        ++count;
        // Example: at 1024 members with 8000 interned tuples, 8192 >= 8000, so the set turns
        // dense; the bitmap then has 126 words, about 1008 bytes.
        if (count >= DENSE_MINIMUM && count * 8 >= TERM_TUPLES::table().size()) toBitmap();
        return true;
    }
    if (t >= bits.size() * 64) {
        size_t words = std::max<size_t>(t / 64 + 1, bits.size() * 2);
        // Growth doubles the bitmap or reaches t, whichever is larger. Example: with 1000 members,
        // a t of 1,000,000 needs 15626 words (125008 bytes), more than 9032, so the set turns
        // sparse and the retry takes the hash branch.
        if (words * 8 > 8 * (count + 1) + DENSE_MINIMUM) {
            toHash();
            return insert(t);
        }
        bits.resize(words, 0);
    }
    uint64_t &w = bits[t >> 6];
    uint64_t bit = uint64_t(1) << (t & 63);
    if (w & bit) return false;
    w |= bit;
    ++count;
    return true;
}

bool TUPLE_MEMBERS::erase(uint32_t t) {
    if (!dense) {
        if (!hash.erase(t)) return false;
        --count;
        return true;
    }
    if (!contains(t)) return false;
    bits[t >> 6] &= ~(uint64_t(1) << (t & 63));
    --count;
    return true;
}

void TUPLE_MEMBERS::toBitmap() {
    // Sized to the tuple table as it stands now; an id beyond that widens the vector.
    bits.assign(TERM_TUPLES::table().size() / 64 + 1, 0);
    hash.forEach([&](uint32_t t) {
        if (t >= bits.size() * 64) bits.resize(t / 64 + 1, 0);
        bits[t >> 6] |= uint64_t(1) << (t & 63);
    });
    hash.clear();
    dense = true;
}

void TUPLE_MEMBERS::toHash() {
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b; b &= b - 1)
            hash.insert(static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(b))));
    bits.clear();
    bits.shrink_to_fit();
    dense = false;
}

// ---------------------------------------------------------------------------------------------
// ATOMSET

static bool tupleLess(uint32_t a, uint32_t b) {
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    return compare(tuples.get(a), tuples.get(b)) < 0;
}

std::pair<ATOMSET::const_iterator, bool> ATOMSET::add(const ATOM &a) {
    // Both cases end the run; a set holds only non-aggregate atoms of the predicate its first add
    // fixed.
    if (a.isAggregate()) InternalError("aggregate atom in an atom set");
    if (predicate == ID_SET::NONE)
        predicate = a.getIndex();
    else if (predicate != a.getIndex())
        InternalError("atoms of two predicates in one atom set");
    bool inserted = members.insert(a.getTuple());
    // An atom that was erased and is now added again gets a second entry in the vector; normalize
    // removes the duplicate.
    if (inserted) ids.push_back(a.getTuple());
    // The returned iterator points at this field, not into the vector, so it is only good for
    // reading the atom until the next add.
    added = a.getTuple();
    return {const_iterator(&added, predicate), inserted};
}

ATOMSET::const_iterator ATOMSET::find(const ATOM &a) const {
    if (!contains(a)) return end();
    std::span<const uint32_t> t = tuples();
    // contains already proved the id is present, so on the ordered vector the binary search lands
    // exactly on it.
    auto it = std::lower_bound(t.begin(), t.end(), a.getTuple(), tupleLess);
    return const_iterator(t.data() + (it - t.begin()), predicate);
}

bool ATOMSET::erase(const ATOM &a) {
    if (!contains(a)) return false;
    members.erase(a.getTuple());
    // The id stays in the vector; the flag makes the next ordered walk filter it out.
    erasedSinceSort = true;
    return true;
}

void ATOMSET::clear() {
    ids.clear();
    members.clear();
    // predicate is kept, so a cleared set still accepts only its first predicate.
    sortedCount = 0;
    erasedSinceSort = false;
}

// The order of a term as a 64-bit key: kinds first, integers by signed value, null constants
// all equal, the others by index; equal keys are equal terms.
static uint64_t termKey(const TERM &t) {
    // Flipping bit 31 makes unsigned order follow signed order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000. The kind sits in the high half, so it decides first.
    uint64_t v = t.kind == TERM_INTEGER     ? (t.value ^ 0x80000000u)
                 : t.kind == TERM_NULLCONST ? 0
                                            : t.value;
    return (static_cast<uint64_t>(t.kind) << 32) | v;
}

namespace {
// A tuple with its first two terms as keys, so that sorting reads local memory and follows the
// tuple only when both keys tie.
struct SORT_ITEM {
    uint64_t k0, k1;
    uint32_t id;
};
} // namespace

static void sortTuples(std::vector<uint32_t>::iterator first,
                       std::vector<uint32_t>::iterator last) {
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    std::vector<SORT_ITEM> items;
    items.reserve(static_cast<size_t>(last - first));
    // When no tuple has more than two terms, the two keys decide alone and ties are left
    // unordered.
    bool longer = false;
    const ptrdiff_t n = last - first;
    for (ptrdiff_t i = 0; i < n; ++i) {
        // Touches tuple headers 16 ahead and their terms 8 ahead, so the reads below find them
        // cached.
        if (i + 16 < n) tuples.prefetchStart(first[i + 16]);
        if (i + 8 < n) tuples.prefetchTerms(first[i + 8]);
        std::span<const TERM> t = tuples.get(first[i]);
        longer |= t.size() > 2;
        items.push_back(SORT_ITEM{t.size() > 0 ? termKey(t[0]) : 0,
                                  t.size() > 1 ? termKey(t[1]) : 0, first[i]});
    }
    std::sort(items.begin(), items.end(), [&](const SORT_ITEM &a, const SORT_ITEM &b) {
        if (a.k0 != b.k0) return a.k0 < b.k0;
        if (a.k1 != b.k1) return a.k1 < b.k1;
        return longer && tupleLess(a.id, b.id);
    });
    for (size_t i = 0; i < items.size(); ++i)
        first[static_cast<std::ptrdiff_t>(i)] = items[i].id;
}

// Sorts the tail, merges it into the ordered prefix and drops what was erased. An atom erased
// and added again stands in the vector twice; the copies meet in the merge.
void ATOMSET::normalize() const {
    auto mid = ids.begin() + static_cast<std::ptrdiff_t>(sortedCount);
    sortTuples(mid, ids.end());
    if (sortedCount > 0) std::inplace_merge(ids.begin(), mid, ids.end(), tupleLess);
    // Equal ids mean equal tuples, and after the merge any duplicates are adjacent.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (erasedSinceSort) {
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&](uint32_t t) { return !members.contains(t); }),
                  ids.end());
    }
    sortedCount = ids.size();
    erasedSinceSort = false;
}

// ---------------------------------------------------------------------------------------------
// VATOMSET

VATOMSET::VATOMSET(const VATOMSET &o) {
    *this = o;
}

VATOMSET &VATOMSET::operator=(const VATOMSET &o) {
    if (this == &o) return *this;
    sets.clear();
    // Each set is copied through its own pointer, so the copy shares nothing with o.
    sets.reserve(o.sets.size());
    for (const auto &s : o.sets)
        sets.push_back(std::make_unique<ATOMSET>(*s));
    listed = o.listed;
    touched = o.touched;
    touchedSorted = o.touchedSorted;
    return *this;
}

void VATOMSET::grow(uint32_t predicate) {
    // Covers every predicate interned so far, so later adds of those predicates do not grow the
    // vector.
    size_t want = std::max<size_t>(ATOM::Predicates().size(), predicate + 1);
    while (sets.size() < want)
        sets.push_back(std::make_unique<ATOMSET>());
    listed.resize(sets.size(), 0);
}

ATOMSET &VATOMSET::setOf(uint32_t predicate) {
    if (predicate >= sets.size()) grow(predicate);
    // Touched even if nothing is added, so touched may list empty sets.
    touch(predicate); // the caller may add to it
    return *sets[predicate];
}

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(const ATOM &a) {
    if (sets.size() < ATOM::Predicates().size() || a.getIndex() >= sets.size()) grow(a.getIndex());
    touch(a.getIndex());
    return sets[a.getIndex()]->add(a);
}

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(ATOM &&a) {
    return add(static_cast<const ATOM &>(a));
}

ATOMSET::FIND_RESULT VATOMSET::findPredicate(uint32_t predicate) const {
    if (predicate < sets.size()) return sets[predicate]->range();
    // Allocated once and kept, it supplies an empty range for predicates beyond the vector.
    static const ATOMSET *none = new ATOMSET();
    return none->range();
}

void VATOMSET::clear() {
    // Every add and setOf touches its predicate, so the untouched sets are already empty.
    for (uint32_t p : touched) {
        sets[p]->clear();
        listed[p] = 0;
    }
    touched.clear();
    touchedSorted = true;
}

std::span<const uint32_t> VATOMSET::touchedPredicates() const {
    if (!touchedSorted) {
        // touch clears the flag only when a predicate arrives out of order.
        std::sort(touched.begin(), touched.end());
        touchedSorted = true;
    }
    return touched;
}

size_t VATOMSET::size() const {
    size_t n = 0;
    for (uint32_t p : touched)
        n += sets[p]->size();
    return n;
}

} // namespace kex
