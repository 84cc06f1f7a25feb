// Weak-constraint costs and wall-clock timers.
//
// A COST holds one exact count of thousandths of a weight unit per priority level 1..levels
// (a weight written 2.5 adds 2500). Levels are numbered by the program and may be sparse and
// large (a weak constraint at level 999999999 is fine), so a cost stores only the levels that
// were set or added to, sorted by level; every other level holds the cost's initial value.
// Memory follows the levels in use, never the highest level number.
//
// Interface used by the driver and the model search:
//   COST(levels, initial)   every level 1..levels holds initial (0 for a cost, NO_BOUND for a
//                           bound that limits nothing yet)
//   at(level), set(level, value), add(level, weight)
//                           1-based levels; add saturates at MAX_SUM, below NO_BOUND, so a
//                           sum never reaches "no bound" and a larger violation never compares
//                           cheaper
//   compare / < > <= >= == !=
//                           level by level from the highest level down, the first difference
//                           decides; a level above a cost's own number of levels counts as 0
//   operator<<              "<[w:1],[w:2],...>" over every level 1..levels
// Copies keep their number of levels; assignment keeps the target's number of levels (only
// costs of equal level counts are meant to be assigned).
//
// COST_ORDER keeps the order of a changing cost against a reference cost (the search's cost
// against its best cost) up to date level by level, so that the search compares in a few word
// reads instead of walking every level: a violated weak constraint changes one level, and the
// order changes only where that level's difference appears or disappears.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace kex {

class COST {
public:
    using VALUE = uint64_t;
    static constexpr VALUE NO_BOUND = UINT64_MAX;  // a bound entry that limits nothing
    static constexpr VALUE MAX_SUM = NO_BOUND - 1; // where sums saturate

    COST() = default;
    COST(unsigned levels, VALUE initial) : levels(levels), initial(initial) {}
    COST(const COST &) = default;
    // Takes the other's values for this cost's levels; levels the other lacks become 0.
    COST &operator=(const COST &o);

    unsigned getLevels() const { return levels; }
    // The value at a level in 1..getLevels().
    VALUE at(unsigned level) const;
    // The value at any level from 1 on, as a comparison reads it: 0 above getLevels().
    VALUE read(uint64_t level) const;
    void set(unsigned level, VALUE value) { slot(level) = value; }
    void add(unsigned level, VALUE weight) {
        VALUE &v = slot(level);
        v = sum(v, weight);
    }
    // A value with a weight added, as add leaves it.
    static VALUE sum(VALUE v, VALUE weight) {
        if (v >= MAX_SUM) return v; // saturated, or a "no bound" entry
        return weight > MAX_SUM - v ? MAX_SUM : v + weight;
    }

    // Three-way order from the highest level down.
    int compare(const COST &o) const;
    bool operator<(const COST &o) const { return compare(o) < 0; }
    bool operator>(const COST &o) const { return compare(o) > 0; }
    bool operator<=(const COST &o) const { return compare(o) <= 0; }
    bool operator>=(const COST &o) const { return compare(o) >= 0; }
    bool operator==(const COST &o) const { return compare(o) == 0; }
    bool operator!=(const COST &o) const { return compare(o) != 0; }

    friend std::ostream &operator<<(std::ostream &out, const COST &c);
    friend class COST_ORDER;

private:
    struct ENTRY {
        unsigned level; // 1-based
        VALUE value;
    };

    VALUE &slot(unsigned level);
    // The value of a level that has no entry.
    VALUE unstored(unsigned level) const { return level > levels ? 0 : initial; }

    std::vector<ENTRY> entries; // the levels set or added to, by increasing level
    unsigned levels = 0;        // the cost covers levels 1..levels
    VALUE initial = 0;          // the value of every level without an entry
};

// The order of a cost against a reference cost, for a cost that changes only at the levels it
// was told to track (the levels weak constraints add to). Each tracked level is a slot, numbered
// by increasing level, holding both values; a bit set over the slots marks those that differ,
// with summary layers so that the highest marked slot below any slot takes a few word reads.
// The untracked levels cannot change, so their differences are found once, when the costs are
// taken, and kept as ranges of levels. Comparing is then: the highest difference decides.
//
//   track(levels)        the levels the cost may change at, ascending
//   take(cost, ref)      both costs as they are now (walks their entries and the slots)
//   set(slot, value)     the cost's value at a tracked level changed
//   referenceIsCost()    the reference was made equal to the cost (walks the differences)
//   compare()            three-way order of the cost against the reference
//   compareAdding(s, w)  the same for the cost with w added at slot s, the cost unchanged
class COST_ORDER {
public:
    static constexpr unsigned NO_SLOT = UINT32_MAX;

    void track(std::vector<unsigned> levels);
    unsigned slots() const { return static_cast<unsigned>(tracked.size()); }
    unsigned levelOf(unsigned slot) const { return tracked[slot]; }
    // The slot of a tracked level, NO_SLOT for another level.
    unsigned slotOf(unsigned level) const;
    // The first slot whose level is at least the given one (slots() when none).
    unsigned firstSlotFrom(uint64_t level) const;

    void take(const COST &cost, const COST &reference);
    void set(unsigned slot, COST::VALUE v) {
        value[slot] = v;
        differ.set(slot, v != reference[slot]);
    }
    void referenceIsCost();

    int compare() const { return highestBelow(ABOVE_ALL, slots()).sign; }
    int compareAdding(unsigned slot, COST::VALUE weight) const;
    // The highest level at which the two costs differ, 0 when they are equal.
    uint64_t highestDifference() const { return highestBelow(ABOVE_ALL, slots()).level; }

    // Whether the slots and the order agree with the two costs (the search's check mode).
    bool agrees(const COST &cost, const COST &ref) const;

private:
    static constexpr uint64_t ABOVE_ALL = uint64_t{UINT32_MAX} + 1; // above every level

    // Bits over the slots with one summary layer per factor of 64: a bit of layer k + 1 is set
    // when word k of the layer below is not 0.
    class BITS {
    public:
        static constexpr size_t NONE = SIZE_MAX;
        void resize(size_t n);
        void set(size_t i, bool on);
        // The highest set bit below end, NONE when there is none.
        size_t highestBelow(size_t end) const;

    private:
        std::vector<std::vector<uint64_t>> layers; // layers[0]: one bit per slot
    };
    struct DIFFERENCE {
        uint64_t level = 0; // 0: none
        int sign = 0;       // of the cost against the reference there
    };
    struct RANGE {
        uint64_t low, high; // untracked levels low..high, each with the same values
        int sign;
    };

    // The highest level below the given one where the costs differ; slotEnd is the number of
    // slots below that level.
    DIFFERENCE highestBelow(uint64_t level, size_t slotEnd) const;
    int signAt(unsigned slot) const { return value[slot] < reference[slot] ? -1 : 1; }

    std::vector<unsigned> tracked;             // slot -> level, ascending
    std::vector<COST::VALUE> value, reference; // by slot
    BITS differ;                               // slots where value != reference
    std::vector<RANGE> fixed;                  // untracked differences, ascending
};

// A count of thousandths as a weight is written: 2000 as 2, 1500 as 1.500, 1005 as 1.005.
std::ostream &printThousandths(std::ostream &out, uint64_t value);

// An accumulating stopwatch. While stopped, seconds and microseconds hold the sum of all
// intervals; while running, that sum minus the start time.
struct TIMER {
    long seconds = 0;
    long microseconds = 0; // kept in 0..999999
    bool running = false;

    void start();
    void stop();
    // The sum of intervals of a stopped timer, in seconds.
    double inSeconds() const {
        return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000.0;
    }
    // Another timer's sum of intervals added or taken away; running stays as it is.
    void add(const TIMER &other);
    void subtract(const TIMER &other);
};

// The left timer with the right one's intervals added or taken away.
TIMER operator+(TIMER a, const TIMER &b);
TIMER operator-(TIMER a, const TIMER &b);
std::ostream &operator<<(std::ostream &out, const TIMER &t);

// The phase timers, by index.
enum TIMER_INDEX {
    TIMER_PARSING = 0,
    TIMER_BASIC_REWRITING = 1,
    TIMER_PROJECTION = 2,
    TIMER_SUBSUMPTION = 3,
    TIMER_MAGIC_SETS = 4,
    TIMER_INSTANTIATION = 5,
    TIMER_DEPGRAPH = 6,
    TIMER_POSTPROCESSING = 7,
    TIMER_GROUND_CONSTRAINTS = 8,
    TIMER_ONE_RULE = 9,
    TIMER_INDEXING = 10,
    TIMER_TOTAL = 11,
    TIMER_RELEVANT_DATA = 12,
    TIMER_QUERY = 13,
    TIMER_COUNT = 14,
};
extern TIMER timer[TIMER_COUNT];

} // namespace kex
