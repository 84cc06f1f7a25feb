// Atom sets and interpretations over atoms in term form.
//
// A VATOMSET splits atoms by predicate index: entry i is the ordered ATOMSET of predicate i,
// so a literal's candidates are found by a vector access and walked in atom order. INTERPRET
// pairs a true part and an undefined part.
#pragma once

#include "model/atom.h"
#include "model/rule.h"

#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace kex {

struct ATOM_LESS {
    bool operator()(const ATOM &a, const ATOM &b) const { return (a != b) < 0; }
};

// The tuple ids of one atom set: a hash set while they are few among all tuples, a bitmap over
// tuple ids once they are many. A dense set (a large derived relation) then answers a probe
// with one bit of a small array instead of a miss in a large table, at most a byte a member.
class TUPLE_MEMBERS {
public:
    bool contains(uint32_t t) const {
        if (!dense) return hash.contains(t);
        return t < bits.size() * 64 && (bits[t >> 6] >> (t & 63) & 1);
    }
    bool insert(uint32_t t);
    bool erase(uint32_t t);
    size_t size() const { return count; }
    void clear() {
        hash.clear();
        bits.clear();
        count = 0;
        dense = false;
    }

private:
    void toBitmap();
    void toHash();

    ID_SET hash;                // the members while sparse
    std::vector<uint64_t> bits; // the members while dense, one bit per tuple id
    size_t count = 0;           // members
    bool dense = false;         // the bitmap holds the members
};

// The atoms of one predicate, in atom order.
//
// Atoms of one predicate differ only in their interned argument tuples, so the set stores
// tuple ids: a flat vector kept in atom order and an id hash set for membership. Insertions
// append to an unsorted tail that is sorted and merged into the ordered part when the set is
// next walked in order; erasures leave the id behind until then. Membership never sorts. Walk
// positions therefore stay valid only while the set is not changed, which instantiation
// guarantees: a set is never changed while one of its ranges is being walked. Aggregate atoms
// are never stored in atom sets.
class ATOMSET {
public:
    // A position in the ordered tuple vector; an atom is made from its tuple id on access.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ATOM;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ATOM;

        // Lets it->member work on the atom made on access.
        struct ARROW {
            ATOM atom;
            const ATOM *operator->() const { return &atom; }
        };

        const_iterator() = default;
        const_iterator(const uint32_t *p, uint32_t predicate) : p(p), predicate(predicate) {}

        ATOM operator*() const { return ATOM::fromTuple(predicate, *p); }
        ARROW operator->() const { return ARROW{ATOM::fromTuple(predicate, *p)}; }
        uint32_t tuple() const { return *p; }
        const_iterator &operator++() {
            ++p;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++p;
            return old;
        }
        const_iterator &operator--() {
            --p;
            return *this;
        }
        const_iterator &operator+=(difference_type n) {
            p += n;
            return *this;
        }
        const_iterator operator+(difference_type n) const {
            return const_iterator(p + n, predicate);
        }
        difference_type operator-(const const_iterator &o) const { return p - o.p; }
        bool operator<(const const_iterator &o) const { return p < o.p; }
        bool operator==(const const_iterator &o) const { return p == o.p; }
        bool operator!=(const const_iterator &o) const { return p != o.p; }

    private:
        const uint32_t *p = nullptr;
        uint32_t predicate = 0;
    };

    // A range over the atoms of one predicate.
    struct FIND_RESULT {
        const_iterator current;
        const_iterator last;

        bool empty() const { return current == last; }
        ATOM operator*() const { return *current; }
        const_iterator::ARROW operator->() const { return current.operator->(); }
        FIND_RESULT &operator++() {
            ++current;
            return *this;
        }
    };

    // Inserts the atom; the iterator designates the atom (for reading it, not for walking on)
    // until the set changes again.
    std::pair<const_iterator, bool> add(const ATOM &a);
    bool contains(const ATOM &a) const {
        return a.getIndex() == predicate && !a.isAggregate() && members.contains(a.getTuple());
    }
    // Membership by tuple id, for an atom of this set's predicate.
    bool containsTuple(uint32_t tuple) const { return members.contains(tuple); }
    // The atom's position in atom order, or end().
    const_iterator find(const ATOM &a) const;
    bool erase(const ATOM &a);
    void clear();
    size_t size() const { return members.size(); }
    bool empty() const { return members.size() == 0; }
    // The predicate of the atoms; meaningful once an atom was added.
    uint32_t getPredicate() const { return predicate; }
    const_iterator begin() const { return const_iterator(tuples().data(), predicate); }
    const_iterator end() const {
        std::span<const uint32_t> t = tuples();
        return const_iterator(t.data() + t.size(), predicate);
    }
    FIND_RESULT range() const { return FIND_RESULT{begin(), end()}; }
    // Calls f with the tuple id of every atom, in no particular order; sorts only when
    // erasures left ids behind.
    template <class F>
    void forEachTuple(F &&f) const {
        if (erasedSinceSort) normalize();
        for (uint32_t t : ids)
            f(t);
    }
    // The tuple ids of the atoms, in atom order.
    std::span<const uint32_t> tuples() const {
        if (sortedCount != ids.size() || erasedSinceSort) normalize();
        return ids;
    }

private:
    void normalize() const;

    mutable std::vector<uint32_t> ids;    // tuple ids: ordered prefix, then an unsorted tail
    mutable size_t sortedCount = 0;       // length of the ordered prefix
    mutable bool erasedSinceSort = false; // ids may hold atoms no longer in the set
    TUPLE_MEMBERS members;                // the tuple ids in the set
    uint32_t added = 0;                   // the tuple of the last add, for its iterator
    uint32_t predicate = ID_SET::NONE;    // the predicate of the atoms, set by the first add
};

class VATOMSET {
public:
    VATOMSET() = default;
    VATOMSET(const VATOMSET &o);
    VATOMSET &operator=(const VATOMSET &o);
    VATOMSET(VATOMSET &&) noexcept = default;
    VATOMSET &operator=(VATOMSET &&) noexcept = default;

    // Inserts a copy of the atom into its predicate's set, first giving every predicate
    // interned so far a set.
    std::pair<ATOMSET::const_iterator, bool> add(const ATOM &a);
    std::pair<ATOMSET::const_iterator, bool> add(ATOM &&a);
    // All atoms of the atom's predicate (its arguments play no part).
    ATOMSET::FIND_RESULT find(const ATOM &a) const { return findPredicate(a.getIndex()); }
    ATOMSET::FIND_RESULT findPredicate(uint32_t predicate) const;
    bool contains(const ATOM &a) const {
        return a.getIndex() < sets.size() && sets[a.getIndex()]->contains(a);
    }
    void erase(const ATOM &a) {
        if (a.getIndex() < sets.size()) sets[a.getIndex()]->erase(a);
    }
    // Membership by predicate and tuple id.
    bool containsTuple(uint32_t predicate, uint32_t tuple) const {
        return predicate < sets.size() && sets[predicate]->containsTuple(tuple);
    }
    // Empties every set; the vector keeps its length.
    void clear();
    // The predicates whose sets may hold atoms (every non-empty set is among them), in index
    // order. Walks over a set's atoms use it: a program has many predicates, a component or
    // an iteration touches few.
    std::span<const uint32_t> touchedPredicates() const;
    // Applies f to every atom, predicates in index order, atoms in atom order.
    template <class F>
    void foreach (F &&f) const {
        const TERM_TUPLES &table = TERM_TUPLES::table();
        for (uint32_t predicate : touchedPredicates()) {
            const ATOMSET *s = sets[predicate].get();
            std::span<const uint32_t> ids = s->tuples();
            uint32_t p = s->getPredicate();
            for (size_t i = 0; i < ids.size(); ++i) {
                // Atom order is not id order: fetch the terms of the atoms ahead.
                if (i + 16 < ids.size()) table.prefetchStart(ids[i + 16]);
                if (i + 8 < ids.size()) table.prefetchTerms(ids[i + 8]);
                f(ATOM::fromTuple(p, ids[i]));
            }
        }
    }

    // The set of a predicate, or null beyond the vector.
    const ATOMSET *getSet(uint32_t predicate) const {
        return predicate < sets.size() ? sets[predicate].get() : nullptr;
    }
    ATOMSET &setOf(uint32_t predicate);
    size_t predicates() const { return sets.size(); }
    size_t size() const;
    bool empty() const { return size() == 0; }

private:
    void grow(uint32_t predicate);
    void touch(uint32_t predicate) {
        if (listed[predicate]) return;
        listed[predicate] = 1;
        touched.push_back(predicate);
        if (touched.size() > 1 && touched[touched.size() - 2] > predicate) touchedSorted = false;
    }

    std::vector<std::unique_ptr<ATOMSET>> sets; // by predicate index
    std::vector<uint8_t> listed;                // by predicate index: in touched
    mutable std::vector<uint32_t> touched;      // predicates added to since the last clear
    mutable bool touchedSorted = true;
};

class INTERPRET {
public:
    VATOMSET positive;  // atoms known to be true
    VATOMSET undefined; // atoms that may still become true

    void findInPositivePart(const ATOM &a, ATOMSET::FIND_RESULT &result) const {
        result = positive.find(a);
    }
    void findInUndefinedPart(const ATOM &a, ATOMSET::FIND_RESULT &result) const {
        result = undefined.find(a);
    }
    // A positive literal: its atom is in the positive part; a negative literal: in neither.
    bool isTrue(const LITERAL &l) const {
        if (!l.negative) return positive.contains(l.atom);
        return !positive.contains(l.atom) && !undefined.contains(l.atom);
    }
};

// Writes each atom followed by one blank.
struct AtomPrinter {
    std::ostream &out;
    void operator()(const ATOM &a) const { out << a << ' '; }
};

// Writes each atom as a fact on a line of its own.
struct InterpretAtomAsRulePrinter {
    std::ostream &out;
    void operator()(const ATOM &a) const { out << a << "." << std::endl; }
};

} // namespace kex
