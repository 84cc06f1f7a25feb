// Weak-constraint costs and wall-clock timers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace kex {

// A cost per priority level in thousandths of a weight unit; entry i - 1 holds level i. Costs
// compare level by level from the highest level down.
class COST {
public:
    static constexpr uint32_t MAX_VALUE = 4294967295u;

    COST() = default;
    COST(unsigned levels, uint32_t initial) : values(levels, initial) {}
    COST(const COST &) = default;
    // Keeps this cost's number of levels: copies the levels both have, clears the rest.
    COST &operator=(const COST &o) {
        if (this == &o) return *this;
        size_t common = std::min(values.size(), o.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = i < common ? o.values[i] : 0;
        return *this;
    }

    unsigned getLevels() const { return static_cast<unsigned>(values.size()); }
    // The value at level (1-based).
    uint32_t at(unsigned level) const { return values[level - 1]; }
    void set(unsigned level, uint32_t v) { values[level - 1] = v; }
    // Adds at level, saturating: a sum past the range stays at the largest value, so a larger
    // violation never compares cheaper.
    void add(unsigned level, uint32_t weight) {
        uint64_t sum = static_cast<uint64_t>(values[level - 1]) + weight;
        values[level - 1] = sum > MAX_VALUE ? MAX_VALUE : static_cast<uint32_t>(sum);
    }

    // Three-way order from the highest level down; levels one cost lacks count as 0.
    int compare(const COST &o) const {
        size_t n = std::max(values.size(), o.values.size());
        for (size_t i = n; i-- > 0;) {
            uint32_t a = i < values.size() ? values[i] : 0;
            uint32_t b = i < o.values.size() ? o.values[i] : 0;
            if (a != b) return a < b ? -1 : 1;
        }
        return 0;
    }
    bool operator<(const COST &o) const { return compare(o) < 0; }
    bool operator>(const COST &o) const { return compare(o) > 0; }
    bool operator<=(const COST &o) const { return compare(o) <= 0; }
    bool operator>=(const COST &o) const { return compare(o) >= 0; }
    bool operator==(const COST &o) const { return compare(o) == 0; }
    bool operator!=(const COST &o) const { return compare(o) != 0; }

    std::vector<uint32_t> values; // per level, level 1 first
};

std::ostream &operator<<(std::ostream &out, const COST &c);

// An accumulating stopwatch. While stopped, seconds and microseconds hold the sum of all
// intervals; while running, that sum minus the start time.
struct TIMER {
    long seconds = 0;
    long microseconds = 0; // kept in 0..999999
    bool running = false;

    void start();
    void stop();
};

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
