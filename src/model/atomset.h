// Atom sets and interpretations over atoms in term form.
//
// A VATOMSET splits atoms by predicate index: entry i is the ordered ATOMSET of predicate i,
// so a literal's candidates are found by a vector access and walked in atom order. INTERPRET
// pairs a true part and an undefined part.
#pragma once

#include "model/atom.h"
#include "model/rule.h"

#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace kex {

struct ATOM_LESS {
    bool operator()(const ATOM &a, const ATOM &b) const { return (a != b) < 0; }
};

// The atoms of one predicate, in atom order.
class ATOMSET {
public:
    using SET = std::set<ATOM, ATOM_LESS>;
    using const_iterator = SET::const_iterator;

    // A range over the atoms of one predicate.
    struct FIND_RESULT {
        const_iterator current;
        const_iterator last;

        bool empty() const { return current == last; }
        const ATOM &operator*() const { return *current; }
        const ATOM *operator->() const { return &*current; }
        FIND_RESULT &operator++() {
            ++current;
            return *this;
        }
    };

    std::pair<const_iterator, bool> add(const ATOM &a) { return atoms.insert(a); }
    std::pair<const_iterator, bool> add(ATOM &&a) { return atoms.insert(std::move(a)); }
    bool contains(const ATOM &a) const { return atoms.find(a) != atoms.end(); }
    const_iterator find(const ATOM &a) const { return atoms.find(a); }
    bool erase(const ATOM &a) { return atoms.erase(a) != 0; }
    void clear() { atoms.clear(); }
    size_t size() const { return atoms.size(); }
    bool empty() const { return atoms.empty(); }
    const_iterator begin() const { return atoms.begin(); }
    const_iterator end() const { return atoms.end(); }
    FIND_RESULT range() const { return FIND_RESULT{atoms.begin(), atoms.end()}; }

private:
    SET atoms;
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
    // Empties every set; the vector keeps its length.
    void clear();
    // Applies f to every atom, predicates in index order, atoms in atom order.
    template <class F>
    void foreach (F &&f) const {
        for (const auto &s : sets)
            for (const ATOM &a : *s)
                f(a);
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

    std::vector<std::unique_ptr<ATOMSET>> sets; // by predicate index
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
