// The selectivity dictionary: distinct values per predicate and argument position.
//
// Body ordering estimates the instances of a literal from the number of distinct values its
// predicate holds at each argument, and the index choice takes the bound argument with the
// most. A row (one predicate) is built on first request by one pass over the predicate's atoms
// and from then on kept current: every atom that enters I or Delta adds one to the count of
// its value at each position, and the atoms leaving Delta take theirs back. A value counts
// once per position however many atoms hold it; values are told apart by term kind and value.
// A row thus always answers for the atoms present now, at every position, whichever literal
// asked first, at a cost of O(1) per atom that moves. The rows of predicates that no longer
// change (facts, completed components) keep only their counts.
#pragma once

#include "model/atomset.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace kex {

class DBDICTIONARY {
public:
    DBDICTIONARY();

    // Distinct values of the literal's predicate at the position, over EDB for an EDB
    // predicate, over both parts of I otherwise, and over both parts of Delta as well when
    // recursive is set.
    double getSelectivity(const ATOM &literal, bool recursive, unsigned position);
    // Builds the row of the literal's predicate if it has none yet.
    void computeSelectivity(const ATOM &literal);

    // An atom joined I: it was in neither part of I before.
    void enterI(const ATOM &atom) {
        assert(!frozen);
        count(atom, true, +1);
    }
    // The grounder's Delta: its contents are about to change (their counts are withdrawn),
    // have changed (the new contents count), or it is now another interpretation.
    void deltaChanging() { countDelta(-1); }
    void deltaChanged() { countDelta(+1); }
    void setDelta(const INTERPRET *d) { delta = d; }
    // The predicate's atoms no longer change: its row keeps the counts and drops the values.
    void complete(uint32_t predicate);
    // Forgets every row; the next request builds from the atom store again.
    void clear();
    // No atom moves any more (the constraints are instantiated over the final I): a row built
    // from now on keeps only its counts, which then never change.
    void freeze() { frozen = true; }

private:
    static constexpr TERM EMPTY = TERM(0xffffffffu, 0); // no term has this kind

    struct ENTRY {
        TERM value = EMPTY;   // the term at the position
        uint32_t inI = 0;     // atoms of I holding it
        uint32_t inDelta = 0; // atoms of Delta holding it
    };
    // The counts of one argument position: an open-addressing table of values.
    struct POSITION {
        std::vector<ENTRY> slots; // power-of-two sized; empty slots hold EMPTY
        uint32_t used = 0;        // occupied slots
        uint32_t distinctI = 0;   // values with inI > 0
        uint32_t distinctAll = 0; // values with inI > 0 or inDelta > 0

        ENTRY &lookup(const TERM &value);
    };
    struct ROW {
        bool built = false;
        bool complete = false;           // counts only: the values were dropped
        std::vector<POSITION> positions; // one per argument
    };

    ROW *rowOf(uint32_t predicate);
    static void dropValues(ROW &row);
    void count(const ATOM &atom, bool intoI, int d);
    void countSet(const ATOMSET *set, uint32_t predicate, bool intoI, int d);
    void countDelta(int d);

    std::vector<ROW> rows;            // by predicate index
    const INTERPRET *delta = nullptr; // the grounder's Delta, counted into built rows
    bool frozen = false;              // see freeze()
};

} // namespace kex
