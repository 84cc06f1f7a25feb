#include "model/cost.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iostream>
#include <sys/time.h>

namespace kex {

TIMER timer[TIMER_COUNT];

COST &COST::operator=(const COST &o) {
    if (this == &o) return *this;
    entries.clear(); // keeps the capacity: the search assigns costs often
    for (const ENTRY &e : o.entries)
        if (e.level <= levels) entries.push_back(e);
    initial = o.initial;
    // Levels above the other's count read as 0 there; here they still belong to the cost.
    if (o.levels < levels && o.initial != 0)
        for (unsigned level = o.levels + 1; level <= levels; ++level)
            entries.push_back({level, 0});
    return *this;
}

COST::VALUE COST::at(unsigned level) const {
    assert(level >= 1 && level <= levels);
    auto e = std::lower_bound(entries.begin(), entries.end(), level,
                              [](const ENTRY &x, unsigned l) { return x.level < l; });
    return e != entries.end() && e->level == level ? e->value : initial;
}

COST::VALUE &COST::slot(unsigned level) {
    assert(level >= 1 && level <= levels);
    auto e = std::lower_bound(entries.begin(), entries.end(), level,
                              [](const ENTRY &x, unsigned l) { return x.level < l; });
    if (e == entries.end() || e->level != level) e = entries.insert(e, ENTRY{level, initial});
    return e->value;
}

int COST::compare(const COST &o) const {
    auto order = [](VALUE a, VALUE b) { return a < b ? -1 : (a > b ? 1 : 0); };
    size_t i = entries.size(), j = o.entries.size();
    unsigned level = std::max(levels, o.levels); // every level above it compared equal
    while (level > 0) {
        unsigned a = i > 0 ? entries[i - 1].level : 0;
        unsigned b = j > 0 ? o.entries[j - 1].level : 0;
        unsigned next = std::max(a, b); // the highest level at or below level with an entry
        if (next < level) {
            // Neither cost has an entry in (next, level]: each holds its initial value there,
            // or 0 above its own count, so the values can change only at the smaller count.
            if (int c = order(unstored(level), o.unstored(level))) return c;
            unsigned low = std::min(levels, o.levels);
            if (low > next && low < level)
                if (int c = order(unstored(low), o.unstored(low))) return c;
        }
        if (next == 0) return 0;
        VALUE x = a == next ? entries[--i].value : unstored(next);
        VALUE y = b == next ? o.entries[--j].value : o.unstored(next);
        if (int c = order(x, y)) return c;
        level = next - 1;
    }
    return 0;
}

std::ostream &printThousandths(std::ostream &out, uint64_t value) {
    out << value / 1000;
    if (value % 1000 != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(value % 1000));
        out << fraction;
    }
    return out;
}

std::ostream &operator<<(std::ostream &out, const COST &c) {
    out << '<';
    size_t e = 0;
    for (unsigned level = 1; level <= c.levels; ++level) {
        COST::VALUE v = c.initial;
        if (e < c.entries.size() && c.entries[e].level == level) v = c.entries[e++].value;
        if (level > 1) out << ',';
        out << '[';
        printThousandths(out, v) << ':' << level << ']';
    }
    return out << '>';
}

namespace {

// Brings the microseconds back into 0..999999.
void normalise(TIMER &t) {
    while (t.microseconds < 0) {
        t.microseconds += 1000000;
        t.seconds -= 1;
    }
    while (t.microseconds > 999999) {
        t.microseconds -= 1000000;
        t.seconds += 1;
    }
}

bool readClock(TIMER &now) {
    timeval clock;
    if (gettimeofday(&clock, nullptr) != 0) {
        std::cerr << "Warning: gettimeofday failed, timing results will be wrong" << std::endl;
        return false;
    }
    now.seconds = clock.tv_sec;
    now.microseconds = clock.tv_usec;
    return true;
}

} // namespace

void TIMER::start() {
    running = true;
    TIMER now;
    if (readClock(now)) subtract(now);
}

void TIMER::stop() {
    running = false;
    TIMER now;
    if (readClock(now)) add(now);
}

void TIMER::add(const TIMER &other) {
    seconds += other.seconds;
    microseconds += other.microseconds;
    normalise(*this);
}

void TIMER::subtract(const TIMER &other) {
    seconds -= other.seconds;
    microseconds -= other.microseconds;
    normalise(*this);
}

TIMER operator+(TIMER a, const TIMER &b) {
    a.add(b);
    return a;
}

TIMER operator-(TIMER a, const TIMER &b) {
    a.subtract(b);
    return a;
}

std::ostream &operator<<(std::ostream &out, const TIMER &t) {
    if (t.running || t.seconds < 0 || t.microseconds < 0) return out << "TIMING ERROR.";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld.%06ld", t.seconds, t.microseconds);
    return out << buf;
}

} // namespace kex
