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
    void set(unsigned level, VALUE value) { slot(level) = value; }
    void add(unsigned level, VALUE weight) {
        VALUE &v = slot(level);
        if (v >= MAX_SUM) return; // saturated, or a "no bound" entry
        v = weight > MAX_SUM - v ? MAX_SUM : v + weight;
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
