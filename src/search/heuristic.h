// Branching heuristics of the model search: what one look-ahead changed, the cache entries
// that pair a candidate with its two look-aheads, and the order on candidates.
//
// A look-ahead assigns a candidate literal tentatively, propagates and records the effects in
// a HeuristicCounters; the candidate cache (HeuristicPT, cache.h) keeps the best few
// candidates of a level, ordered by GreaterEqualHeuristic: a lexicographic sequence of
// numbered criteria, each reversible by adding 1000. When both polarities of a candidate were
// looked ahead, the records of the literal and of its complement are merged by a combination
// type (0-8) before each criterion compares them.
//
// Records hold their costs only when the program has weak-constraint levels, and then sparsely
// (HEURISTIC_COST): the few levels where a look-ahead changed the cost, inline, and the rare
// record of many levels out of line.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace kex {

// Test hook: while set, every look-ahead compares the search state (values, trails, cost,
// every counter and support count) before and after itself, runs the counter check of the
// search, and ends the run with an internal error at the first difference.
extern bool LookaheadStateChecks;

// Test hook: while set, the search writes every literal the candidate cache or the rule walk
// offers (level, atom, polarity, whether the literal itself goes first) and, at the end of a
// run, its choice-point and look-ahead counts.
extern std::FILE *ChoiceTrace;

// Test hook: while set, the candidate cache ranks by GreaterEqualHeuristic, comparison by
// comparison (the plain form), instead of by the candidates' keys.
extern bool PlainCandidateOrder;

// Test hook: while set, every look-ahead's record holds an entry for every used
// weak-constraint level (the plain form) instead of the levels where it differs from the fill's
// starting cost alone.
extern bool DenseHeuristicCosts;

// A cost over the weak-constraint levels that some ground weak constraint adds to, numbered as
// slots by increasing level; comparisons go from the highest slot down.
//
// All records of one fill of the candidate cache start from the same cost, the base, and a
// look-ahead raises it at the few levels of the weak constraints it violates. So a record keeps
// entries only for the slots where it may differ from the base, each with the slot's base and
// the record's value, highest slot first; at every other slot its value follows from the base
// through the record's form: the base itself for a look-ahead's record, b + b for the sum of two
// records, b * b for their product, and so on. Two records are compared or combined only when
// they come from the same fill, so a slot missing on one side takes its base from the other.
// Up to INLINE entries live inside the cost: assigning it or running a look-ahead allocates only
// for the rare record that differs from the base at more levels.
struct HEURISTIC_COST {
    using VALUE = uint64_t;
    static constexpr VALUE MAX = UINT64_MAX;
    static constexpr unsigned INLINE = 2;

    struct ENTRY {
        uint32_t slot;
        VALUE base;  // the level's value in the fill's starting cost
        VALUE value; // the record's value there
        bool operator==(const ENTRY &) const = default;
    };

    // The value at a slot without an entry, a polynomial in the slot's base b: the sum of
    // power[k] * b^(k + 1), saturating.
    struct FORM {
        static constexpr unsigned DEGREE = 4;
        std::array<uint8_t, DEGREE> power{1, 0, 0, 0};

        static FORM zero() { return FORM{{0, 0, 0, 0}}; }
        VALUE at(VALUE base) const { return power == FORM().power ? base : polynomialAt(base); }
        VALUE polynomialAt(VALUE base) const;
        FORM operator+(const FORM &o) const;
        FORM operator*(const FORM &o) const;
        bool operator==(const FORM &) const = default;
    };

    FORM form;

    HEURISTIC_COST() {}
    HEURISTIC_COST(const HEURISTIC_COST &o) : form(o.form) { copyEntries(o); }
    HEURISTIC_COST &operator=(const HEURISTIC_COST &o) {
        if (this != &o) {
            form = o.form;
            copyEntries(o);
        }
        return *this;
    }

    // No entries, the form of a look-ahead's record; the heap block, if any, stays.
    void clear() {
        count = 0;
        far.clear();
        form = FORM();
    }
    size_t size() const { return count; }
    ENTRY *begin() { return count <= INLINE ? near.data() : far.data(); }
    ENTRY *end() { return begin() + count; }
    const ENTRY *begin() const { return count <= INLINE ? near.data() : far.data(); }
    const ENTRY *end() const { return begin() + count; }
    ENTRY &operator[](size_t i) {
        assert(i < count);
        return begin()[i];
    }
    const ENTRY &operator[](size_t i) const {
        assert(i < count);
        return begin()[i];
    }
    // Appends an entry; sortBySlot() restores the order once a record is complete.
    void push(const ENTRY &e) {
        if (count < INLINE)
            near[count++] = e;
        else
            spill(e);
    }
    void sortBySlot();
    static VALUE sum(VALUE v, VALUE weight) { return weight > MAX - v ? MAX : v + weight; }

    // The value at a slot, given the slot's base in the fill.
    VALUE at(uint32_t slot, VALUE base) const;

    // Slot by slot, over both records' slots, as if each record held every slot; out is
    // neither operand.
    static void sumOf(const HEURISTIC_COST &x, const HEURISTIC_COST &y, HEURISTIC_COST &out);
    static void productOf(const HEURISTIC_COST &x, const HEURISTIC_COST &y, HEURISTIC_COST &out);
    HEURISTIC_COST &operator+=(const HEURISTIC_COST &o);
    HEURISTIC_COST &operator*=(const HEURISTIC_COST &o);
    // +1 when this is smaller, -1 when greater, 0 when equal, from the highest level down.
    // The slots that neither record holds count as equal: both have the same form, or the
    // base is 0 at every slot.
    int compareSmaller(const HEURISTIC_COST &o) const;
    // The same entries and form.
    bool operator==(const HEURISTIC_COST &o) const;

private:
    void copyEntries(const HEURISTIC_COST &o) {
        count = o.count;
        if (count <= INLINE) {
            if (!far.empty()) far.clear();
            for (uint32_t i = 0; i < count; ++i)
                near[i] = o.near[i];
        } else {
            far = o.far;
        }
    }
    void spill(const ENTRY &e); // push beyond the inline entries
    template <class OP>
    static void merge(const HEURISTIC_COST &x, const HEURISTIC_COST &y, OP op, HEURISTIC_COST &out);

    uint32_t count = 0;
    std::array<ENTRY, INLINE> near; // the entries while there are at most INLINE
    std::vector<ENTRY> far;         // all of them once there are more
};

// The twelve integers of a record, copied as one block.
struct HEURISTIC_COUNTS {
    using INT = int64_t;

    INT mbtEliminated = 0;        // E1: must-be-true atoms that became true
    INT mbt2Eliminated = 0;       // E2: of these, with 2 potentially supporting rules
    INT mbt3Eliminated = 0;       // E3: with 3; also support counts of must-be-true 3 -> 2
    INT mbtIntroduced = 0;        // I1: atoms that became must-be-true
    INT mbt2Introduced = 0;       // I2: of these, with 2; also must-be-true support 3 -> 2
    INT mbt3Introduced = 0;       // I3: of these, with 3; also must-be-true support 4 -> 3
    INT satisfiedRules = 0;       // rules and constraints that became satisfied
    INT satisfiedRulesStrict = 0; // the strict subset of these
    INT bodiesTrue = 0;           // rules whose open body or undefined head count reached 0
    INT atomsAssigned = 0;        // atoms that received a value
    INT nonHCFRulesTrueBody = 0;  // head-satisfied rules with a true body, outside HCF parts
    INT nonHCFAtomsTrue = 0;      // atoms made true, outside head-cycle-free components
};

// The effects of one look-ahead. Propagation increments the integers at all times; only a
// look-ahead resets and reads them. The integers are 64 bits wide so that neither the running
// scratch record nor the products of the combinations can overflow. The two costs exist only
// in programs with weak-constraint levels (setCosts): a record without them is its integers.
struct HeuristicCounters : HEURISTIC_COUNTS {
    std::unique_ptr<HEURISTIC_COST> heuristicCost;    // the cost after the look-ahead, or null
    std::unique_ptr<HEURISTIC_COST> eliminatedWCCost; // weights of the weak constraints made
                                                      // satisfied, or null

    HeuristicCounters() = default;
    // Copies deep-copy the costs; an assignment reuses the costs the target has.
    HeuristicCounters(const HeuristicCounters &o) { *this = o; }
    HeuristicCounters &operator=(const HeuristicCounters &o) {
        static_cast<HEURISTIC_COUNTS &>(*this) = o;
        if (heuristicCost || o.heuristicCost) copyCosts(o);
        return *this;
    }
    HeuristicCounters(HeuristicCounters &&) noexcept = default;
    HeuristicCounters &operator=(HeuristicCounters &&) noexcept = default;

    bool hasCosts() const { return heuristicCost != nullptr; }
    // Gives the record two costs without entries, or takes them away.
    void setCosts(bool costs);
    // Every integer and every cost level to 0; whether there are costs stays.
    void reset();

    INT D1() const { return mbtEliminated - mbtIntroduced; }
    INT D2() const { return mbt2Eliminated - mbt2Introduced; }
    INT D3() const { return mbt3Eliminated - mbt3Introduced; }

    // The arithmetic of the counter-by-counter combination. With a record both the integers
    // and the cost levels combine pairwise; with a number only the integers change.
    HeuristicCounters operator+(const HeuristicCounters &o) const;
    HeuristicCounters operator*(const HeuristicCounters &o) const;
    HeuristicCounters operator+(INT n) const;
    HeuristicCounters operator*(INT n) const;

private:
    void copyCosts(const HeuristicCounters &o);
};

// One entry of the candidate cache: a literal with the record of its look-ahead and, when the
// complement was looked ahead too, the record of that.
struct HeuristicItem {
    uint32_t atom = 0;
    bool negative = false;      // the literal "not atom"
    bool hasComplement = false; // complement holds a record
    HeuristicCounters literal;
    HeuristicCounters complement;
};

// The order on candidates: operator()(x, y) answers whether x is at least as good as y.
class GreaterEqualHeuristic {
public:
    // The highest combination type.
    static constexpr unsigned MAX_COMBINATION = 8;

    GreaterEqualHeuristic(const std::vector<unsigned> &criteria,
                          const std::vector<unsigned> &combinations)
        : criteria(criteria), combinations(combinations) {}

    bool operator()(const HeuristicCounters &x, const HeuristicCounters &y) const;
    // Items compared criterion by criterion in the item form, each with the combination type
    // at its position; both items carry complement records.
    bool operator()(const HeuristicItem &x, const HeuristicItem &y) const;
    // The same with the combined records of both items under the type given made beforehand
    // (the candidate cache makes them once per item, not once per comparison).
    bool operator()(const HeuristicItem &x, const HeuristicItem &y, unsigned type,
                    const HeuristicCounters &combinedX, const HeuristicCounters &combinedY) const;
    // The combination type to make the records of the form above under.
    unsigned firstCombinationType() const { return combinations.empty() ? 0 : combinations[0]; }

    // Positive when x is better, negative when y is better, 0 when equal. An index the
    // criteria do not know ends the run with status 1.
    int compareByIndex(unsigned criterion, const HeuristicCounters &x,
                       const HeuristicCounters &y) const;
    int compareByIndex(unsigned criterion, unsigned type, const HeuristicItem &x,
                       const HeuristicItem &y) const;

    static HeuristicCounters::INT CombineHeuristics(unsigned type, HeuristicCounters::INT a,
                                                    HeuristicCounters::INT b);
    HeuristicCounters CombineHeuristics(unsigned type, const HeuristicItem &item) const;

    // Ranking by key. When every criterion compares one value of each candidate (all but 1, 3
    // and 5, whose exception looks at both, and the invalid indices), "x is at least as good as
    // y" is "key(x) > key(y)", entries compared in order, or equal keys and
    // equalKeysAtLeastAsGood(): the candidates fall into ranked classes, and a sorted structure
    // can stand for the insertions of the candidate cache. The hard-wired criterion 12 decides
    // every comparison that reaches it, so a key ends with it; reversed, it makes equal
    // candidates worse than each other.
    //
    // A record's cost holds only the levels where it differs from its fill's base, which a key
    // cannot place against another fill's: keys of records with costs are made from records
    // rebased to 0 at every level (the kept results of reuse.h do so), whose order is that of
    // the real records of one fill while every combination of costs is a sum.
    using KEY = __int128;
    bool ranksByKey() const;
    bool equalKeysAtLeastAsGood() const;
    // Appends the key of the item: in the item form (both records, the combination type of
    // each position) or in the counter form of its literal record.
    void appendKey(const HeuristicItem &item, bool itemForm, std::vector<KEY> &out) const;

    static int compareHeuristicCost(const HeuristicCounters &x, const HeuristicCounters &y);
    static int compareEliminatedWCCost(const HeuristicCounters &x, const HeuristicCounters &y);
    static int compareHardWired(const HeuristicCounters &x, const HeuristicCounters &y);

    // operator() on records, except that a criterion index it does not know ends the
    // comparison instead of the run: invalid is then that index, reduced (else it stays).
    bool decide(const HeuristicCounters &x, const HeuristicCounters &y, unsigned &invalid) const;
    // Whether a criterion, its reversals taken off, is one the comparisons know.
    static bool validIndex(unsigned index);
    // The criterion with its reversals taken off; sign is -1 for an odd number of them.
    static unsigned reduce(unsigned criterion, int &sign);
    [[noreturn]] static void invalidIndex(unsigned criterion);

private:
    // The combined records of the two items under one combination type: given by the caller
    // or made when a criterion first needs them, and kept for the later criteria of the same
    // comparison.
    struct COMBINED {
        bool made = false;
        unsigned type = 0;
        const HeuristicCounters *x = nullptr, *y = nullptr;
        std::optional<HeuristicCounters> ownX, ownY; // made here, outside the candidate cache
    };
    int compareItems(unsigned criterion, unsigned type, const HeuristicItem &x,
                     const HeuristicItem &y, COMBINED &combined) const;
    void makeCombined(unsigned type, const HeuristicItem &x, const HeuristicItem &y,
                      COMBINED &combined) const;
    // The key entries of one criterion in the counter form, each multiplied by sign.
    static void counterKey(unsigned index, int sign, const HeuristicCounters &x,
                           std::vector<KEY> &out);
    static void costKey(const HEURISTIC_COST &c, int sign, std::vector<KEY> &out);

    const std::vector<unsigned> &criteria;
    const std::vector<unsigned> &combinations;
};

} // namespace kex
