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

// Entries are distinct levels in order, so where they cover a range of levels without a gap
// (as the search's costs do when their weak constraints use consecutive levels) the entry of a
// level sits at its distance from the first: tried before the binary search.
static auto findEntry(auto &entries, unsigned level) {
    if (!entries.empty() && level >= entries.front().level) {
        size_t i = level - entries.front().level;
        if (i < entries.size() && entries[i].level == level) return entries.begin() + i;
    }
    return std::lower_bound(entries.begin(), entries.end(), level,
                            [](const auto &x, unsigned l) { return x.level < l; });
}

COST::VALUE COST::at(unsigned level) const {
    assert(level >= 1 && level <= levels);
    auto e = findEntry(entries, level);
    return e != entries.end() && e->level == level ? e->value : initial;
}

COST::VALUE COST::read(uint64_t level) const {
    assert(level >= 1);
    if (level > levels) return 0;
    return at(static_cast<unsigned>(level));
}

COST::VALUE &COST::slot(unsigned level) {
    assert(level >= 1 && level <= levels);
    auto e = findEntry(entries, level);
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

// ---------------------------------------------------------------------------------------------
// COST_ORDER

void COST_ORDER::BITS::resize(size_t n) {
    layers.clear();
    while (n > 0) {
        n = (n + 63) / 64;
        layers.emplace_back(n, 0);
        if (n == 1) break;
    }
}

void COST_ORDER::BITS::set(size_t i, bool on) {
    for (std::vector<uint64_t> &layer : layers) {
        uint64_t &word = layer[i / 64];
        uint64_t bit = uint64_t{1} << (i % 64);
        bool wasEmpty = word == 0;
        if (on) {
            if (word & bit) return;
            word |= bit;
            if (!wasEmpty) return; // the layers above already know the word
        } else {
            if (!(word & bit)) return;
            word &= ~bit;
            if (word != 0) return;
        }
        i /= 64;
    }
}

size_t COST_ORDER::BITS::highestBelow(size_t end) const {
    if (end == 0 || layers.empty()) return NONE;
    size_t i = end - 1; // the highest index still allowed at layer k
    for (size_t k = 0; k < layers.size(); ++k) {
        const std::vector<uint64_t> &layer = layers[k];
        size_t w = i / 64;
        if (w >= layer.size()) {
            // Past the end of this layer: every word of it is allowed.
            w = layer.size() - 1;
            i = w * 64 + 63;
        }
        uint64_t keep = (i % 64 == 63) ? ~uint64_t{0} : (uint64_t{1} << (i % 64 + 1)) - 1;
        uint64_t bits = layer[w] & keep;
        if (bits != 0) {
            size_t found = w * 64 + static_cast<size_t>(63 - __builtin_clzll(bits));
            // Down again, the highest set bit of each word.
            while (k-- > 0)
                found = found * 64 + static_cast<size_t>(63 - __builtin_clzll(layers[k][found]));
            return found;
        }
        if (w == 0) return NONE;
        i = w - 1; // the words below w, as bits of the next layer
    }
    return NONE;
}

void COST_ORDER::track(std::vector<unsigned> levels) {
    assert(std::is_sorted(levels.begin(), levels.end()));
    assert(std::adjacent_find(levels.begin(), levels.end()) == levels.end());
    tracked = std::move(levels);
    value.assign(tracked.size(), 0);
    reference.assign(tracked.size(), 0);
    differ.resize(tracked.size());
    fixed.clear();
}

unsigned COST_ORDER::slotOf(unsigned level) const {
    // Consecutive levels first, as for the entries of a cost.
    if (!tracked.empty() && level >= tracked.front()) {
        size_t i = level - tracked.front();
        if (i < tracked.size() && tracked[i] == level) return static_cast<unsigned>(i);
    }
    auto t = std::lower_bound(tracked.begin(), tracked.end(), level);
    if (t == tracked.end() || *t != level) return NO_SLOT;
    return static_cast<unsigned>(t - tracked.begin());
}

unsigned COST_ORDER::firstSlotFrom(uint64_t level) const {
    auto t = std::lower_bound(tracked.begin(), tracked.end(), level,
                              [](unsigned x, uint64_t l) { return x < l; });
    return static_cast<unsigned>(t - tracked.begin());
}

void COST_ORDER::take(const COST &cost, const COST &ref) {
    differ.resize(tracked.size());
    for (unsigned s = 0; s < tracked.size(); ++s) {
        value[s] = cost.read(tracked[s]);
        reference[s] = ref.read(tracked[s]);
        differ.set(s, value[s] != reference[s]);
    }
    // Between consecutive break points both costs are constant: the points are the levels
    // with an entry, the levels just above them and the ends of each cost's levels; a tracked
    // level is a segment of its own.
    fixed.clear();
    uint64_t top = std::max(cost.levels, ref.levels);
    if (top == 0) return;
    std::vector<uint64_t> points{1, top + 1};
    auto addPoint = [&](uint64_t level) {
        if (level >= 1 && level <= top) points.push_back(level);
    };
    for (const COST *c : {&cost, &ref}) {
        for (const COST::ENTRY &e : c->entries) {
            addPoint(e.level);
            addPoint(uint64_t{e.level} + 1);
        }
        addPoint(uint64_t{c->levels} + 1);
    }
    for (unsigned t : tracked) {
        addPoint(t);
        addPoint(uint64_t{t} + 1);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (size_t p = 0; p + 1 < points.size(); ++p) {
        uint64_t low = points[p];
        if (low <= UINT32_MAX && slotOf(static_cast<unsigned>(low)) != NO_SLOT) continue;
        COST::VALUE x = cost.read(low), y = ref.read(low);
        if (x != y) fixed.push_back({low, points[p + 1] - 1, x < y ? -1 : 1});
    }
}

void COST_ORDER::referenceIsCost() {
    for (size_t s = differ.highestBelow(tracked.size()); s != BITS::NONE;
         s = differ.highestBelow(s)) {
        reference[s] = value[s];
        differ.set(s, false);
    }
    fixed.clear();
}

COST_ORDER::DIFFERENCE COST_ORDER::highestBelow(uint64_t level, size_t slotEnd) const {
    assert(slotEnd == firstSlotFrom(level));
    DIFFERENCE best;
    size_t s = differ.highestBelow(slotEnd);
    if (s != BITS::NONE) best = {tracked[s], signAt(static_cast<unsigned>(s))};
    // The last range starting below the level.
    auto r = std::lower_bound(fixed.begin(), fixed.end(), level,
                              [](const RANGE &x, uint64_t l) { return x.low < l; });
    if (r != fixed.begin()) {
        --r;
        uint64_t at = std::min(r->high, level - 1);
        if (at > best.level) best = {at, r->sign};
    }
    return best;
}

int COST_ORDER::compareAdding(unsigned slot, COST::VALUE weight) const {
    assert(slot < tracked.size());
    uint64_t level = tracked[slot];
    DIFFERENCE top = highestBelow(ABOVE_ALL, tracked.size());
    if (top.level > level) return top.sign;
    COST::VALUE v = COST::sum(value[slot], weight);
    if (v != reference[slot]) return v < reference[slot] ? -1 : 1;
    return highestBelow(level, slot).sign;
}

bool COST_ORDER::agrees(const COST &cost, const COST &ref) const {
    for (unsigned s = 0; s < tracked.size(); ++s)
        if (value[s] != cost.read(tracked[s]) || reference[s] != ref.read(tracked[s])) return false;
    return compare() == cost.compare(ref);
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
