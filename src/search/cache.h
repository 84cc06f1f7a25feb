// The candidate cache of the look-ahead: the ranking of one fill's candidates, and the literals
// every open level keeps.
//
// A fill ranks its candidates by keys (CANDIDATE_KEYS): each criterion's value of a candidate is
// made once, when a comparison first needs it, and comparisons compare stored numbers. The best
// capacity items of the fill are kept in order (RANKED_ITEMS). Once the fill is over, a level
// keeps of each of them only the literal and the value the search tries first (CACHED_LITERAL),
// on one stack for all levels (HeuristicPT): a level costs what its cache holds, and nothing
// of it is copied when a deeper level opens.
#pragma once

#include "search/heuristic.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kex {

class MODEL_GENERATOR;
class GINTERPRET;
struct LookaheadTestAccess;

// The order of GreaterEqualHeuristic over the candidates of one fill, by keys. Each criterion
// compares values that belong to one candidate alone (a count, a combination of its two
// records, a combined record's cost), so they are made once per candidate, when a comparison
// first reaches the criterion, and a comparison compares stored numbers: a candidate that ranks
// below the last cached item is mostly rejected on its first value. In the item form a
// criterion on the combined record reads that record's field, made from the two records' fields
// alone, and the worse or better of the two records (combination types 5 to 8) is decided once
// per candidate. Criteria 1, 3 and 5 keep a pair, whether E1 is 0 and the value, and apply
// their exception when two candidates meet; the hard-wired criterion 12 is laid out as its
// steps and decides every comparison that reaches it.
//
// A candidate lives in a numbered slot, bound to its records, which must not change while the
// slot is bound to them.
class CANDIDATE_KEYS {
public:
    using INT = HeuristicCounters::INT;

    // The layout of the criteria (combination types by position, 0 where none is given) in the
    // item form or in the counter form of the literal records, with entries for the costs when
    // the records have costs. False when a criterion index is invalid: comparisons must then go
    // through GreaterEqualHeuristic, which reports the index when a comparison reaches it.
    bool layout(const std::vector<unsigned> &criteria, const std::vector<unsigned> &combinations,
                bool itemForm, bool costs);
    // No criterion looks at both candidates at once (1, 3, 5): the candidates fall into ranked
    // classes, so against items best first "at least as good" is false and then true.
    bool ranked() const { return !pairwise; }

    // The slot holds a new candidate with these records (complement null in the counter form).
    void bind(uint32_t slot, const HeuristicCounters *literal, const HeuristicCounters *complement);
    // The slot's records now live here, unchanged: what was made of them stays.
    void move(uint32_t slot, const HeuristicCounters *literal,
              const HeuristicCounters *complement) {
        assert(slot < literalOf.size());
        literalOf[slot] = literal;
        complementOf[slot] = complement;
    }
    // The first criterion that tells the candidates in slots x and y apart, as a sign: positive
    // when x is better; 0 when none does.
    int compare(uint32_t x, uint32_t y);
    // Whether candidates that no criterion tells apart are at least as good as each other
    // (not under the reversed hard-wired criterion).
    bool equalAtLeastAsGood() const { return equalAtLeast; }
    // Whether the candidate in slot x is at least as good as the one in slot y.
    bool atLeastAsGood(uint32_t x, uint32_t y) {
        int r = compare(x, y);
        return r > 0 || (r == 0 && equalAtLeast);
    }

private:
    enum KIND : uint8_t {
        VALUE,      // one number, the larger the better
        EXCEPTION,  // whether E1 is 0, and a number compared only when that agrees
        COST,       // heuristicCost, the smaller the better
        ELIMINATED, // eliminatedWCCost, the larger the better
        DECIDE,     // the end of the hard-wired order: equal candidates compare as its sign says
    };
    struct POSITION {
        KIND kind;
        int8_t sign;   // -1 for a reversed criterion
        uint8_t type;  // the combination type (item form)
        uint8_t index; // the criterion, reduced
        uint8_t step;  // of the hard-wired order: which of its comparisons
        uint32_t at;   // the first number of the entry, or its cost
    };
    void make(uint32_t slot, const POSITION &p);
    void makeThrough(uint32_t slot, uint32_t k); // the slot's entries up to position k
    int compareAt(const POSITION &p, uint32_t x, uint32_t y) const;
    INT counterValue(uint32_t slot, const POSITION &p) const;
    INT itemValue(uint32_t slot, const POSITION &p);
    // A field of the slot's combined record under a combination type.
    INT combinedField(uint32_t slot, unsigned type, INT HeuristicCounters::*field);
    void combinedCost(uint32_t slot, unsigned type, bool eliminated, HEURISTIC_COST &out);
    // The worse (or better) of the slot's two records, as the combination types 5 to 8 take it.
    const HeuristicCounters &chosen(uint32_t slot, bool better);

    const std::vector<unsigned> *criteria = nullptr, *combinations = nullptr;
    std::vector<POSITION> positions;
    uint32_t width = 0;        // numbers per slot
    uint32_t costWidth = 0;    // costs per slot (item form with costs)
    uint32_t numbersFirst = 0; // the leading positions that hold one number each
    bool itemForm = true;
    bool pairwise = false;
    bool equalAtLeast = true;

    // By slot.
    std::vector<const HeuristicCounters *> literalOf, complementOf; // the bound records
    std::vector<uint32_t> known;                                    // positions made
    std::vector<int8_t> complementAtLeast;   // the complement at least as good: 1, 0, -1 unknown
    std::vector<INT> values;                 // width numbers per slot
    std::vector<HEURISTIC_COST> costEntries; // costWidth costs per slot
    HEURISTIC_COST scratch[2];               // the steps of a combined cost
};

// The items of one fill, best first: at most capacity of them, in the order that inserting each
// before the first item it is at least as good as gives (so among equals the newer first), the
// last dropped when there are too many. Ranked by keys, or, in the plain form, comparison by
// comparison through GreaterEqualHeuristic on the items and their combined records. The items
// live in slots that are reused, and the order is kept as slot numbers, so that inserting moves
// numbers rather than records.
//
// By keys, a candidate is first compared with the last item: most candidates of a full cache
// are rejected there, mostly on their first number. When no criterion looks at both candidates
// the items fall into ranked classes, and the first item of the last class is known: a candidate
// equal to the last item goes there without further comparisons (a symmetric program's
// candidates are all equal), and one better than the last finds its place by a walk from the
// front, halving past the first few items.
class RANKED_ITEMS {
public:
    // For a run: the criteria and combination types (which must outlive the items), the item
    // form (both records of each item ranked) or the counter form of the literal records,
    // whether records have costs. The plain form when asked for, and where a criterion index is
    // invalid: comparisons then report it when they reach it.
    void start(const std::vector<unsigned> &criteria, const std::vector<unsigned> &combinations,
               bool itemForm, bool costs, unsigned capacity, bool plain);
    // No items; the slots stay for the next fill.
    void clear();
    // The item of the literal with the records of its look-aheads (complement null in the
    // counter form), copied when it is kept.
    void insert(uint32_t atom, bool negative, const HeuristicCounters &literal,
                const HeuristicCounters *complement);

    size_t size() const { return order.size(); }
    const HeuristicItem &operator[](size_t k) const { return slots[order[k]]; }
    bool byKeys() const { return keyed; }

private:
    // Where a candidate at least as good as the last item goes (last: the keys against it).
    size_t place(uint32_t slot, int last);
    void drop(); // the last item
    void insertByComparison(uint32_t s);
    uint32_t takeSlot();
    void store(uint32_t slot, uint32_t atom, bool negative, const HeuristicCounters &literal,
               const HeuristicCounters *complement);
    // The plain form: whether the item in slot x is at least as good as the one in slot y.
    bool atLeastAsGood(uint32_t x, uint32_t y) const;

    const std::vector<unsigned> *criteria = nullptr, *combinations = nullptr;
    bool itemForm = true;
    bool keyed = true;
    unsigned capacity = 1;
    std::vector<HeuristicItem> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> order;             // slots, best first
    CANDIDATE_KEYS keys;                     // by slot
    size_t tailClass = 0;                    // ranked keys: the first item equal to the last
    std::vector<HeuristicCounters> combined; // by slot, under combinedType (the plain form)
    unsigned combinedType = 0;
};

// A literal that a level keeps of its cache once the fill is over: the records are no longer
// needed, only which value of the literal the search tries first.
struct CACHED_LITERAL {
    uint32_t atom = 0;
    bool negative = false; // the literal "not atom"
    bool first = true;     // the literal itself is tried first
    uint16_t invalid = 0;  // deciding first reached this invalid criterion index, plus one
};

// The candidate cache: a fill looks ahead on the possibly-true literals of the current level,
// ranks them and keeps the best capacity of them. Every open level keeps its literals, best
// first, on one stack: a level opens above the one that chose its literal, and refills only
// once the levels above it are closed, so its literals always lie at the top.
class HeuristicPT {
public:
    // For a run: no level open, fills keep at most capacity items (at least one).
    void start(MODEL_GENERATOR &generator, unsigned capacity);
    // Everything freed.
    void stop();
    // The level at this depth (0 the root) becomes the current one: opened empty, or resumed as
    // it was left when a deeper level opened.
    void open(size_t depth, GINTERPRET &I);
    void resume(size_t depth);

    // Fills the cache for the current level; false when the level is found inconsistent.
    bool init();
    // Drops front items that are no longer possibly-true literals; does not refill.
    void getFirstRealPT();

    bool empty() const { return levels[depth].next == levels[depth].end; }
    const CACHED_LITERAL &front() const {
        assert(!empty());
        return kept[levels[depth].next];
    }
    void popFront() {
        assert(!empty());
        ++levels[depth].next;
    }
    size_t size() const { return levels[depth].end - levels[depth].next; }
    // A fill left the cache empty: no possibly-true literal left.
    bool exhausted() const { return levels[depth].exhausted; }

private:
    friend struct LookaheadTestAccess; // the look-ahead counter tests
    friend class LOOKAHEAD_REUSE;      // fills the cache from its kept items

    struct LEVEL {
        size_t next = 0, end = 0; // its literals in kept, from next on
        bool exhausted = false;
    };

    bool createPTs();
    // The passes of a fill over all atoms: fresh for the first of a fill, counted once the
    // fill has counted its choice point.
    bool plainPasses(bool fresh, bool counted);
    bool HandlePT(uint32_t a, bool negative, unsigned &cached, unsigned &failed);
    void insertIntoCache(uint32_t a, bool negative, const HeuristicCounters &literalRecord,
                         const HeuristicCounters *complementRecord) {
        ranked.insert(a, negative, literalRecord, complementRecord);
    }
    // Appends a ranked item to the current level's literals, best first.
    void keep(uint32_t atom, bool negative, const HeuristicCounters &literalRecord,
              const HeuristicCounters *complementRecord);
    bool itemIsPT(const CACHED_LITERAL &item) const;
    void clear(); // the current level without literals

    MODEL_GENERATOR *generator = nullptr;
    GINTERPRET *I = nullptr;
    unsigned capacity = 1; // never 0: a cache that holds nothing loses models
    std::vector<LEVEL> levels{1};
    size_t depth = 0;
    std::vector<CACHED_LITERAL> kept; // the literals of every open level, the innermost last
    RANKED_ITEMS ranked;              // the fill's items, until the next fill
};

} // namespace kex
