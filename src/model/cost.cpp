#include "model/cost.h"

#include <iomanip>
#include <iostream>
#include <sys/time.h>

namespace kex {

TIMER timer[TIMER_COUNT];

std::ostream &operator<<(std::ostream &out, const COST &c) {
    out << '<';
    for (unsigned i = 0; i < c.values.size(); ++i) {
        if (i) out << ',';
        uint32_t v = c.values[i];
        out << '[' << v / 1000;
        if (v % 1000) {
            char frac[8];
            std::snprintf(frac, sizeof frac, ".%03u", v % 1000);
            out << frac;
        }
        out << ':' << i + 1 << ']';
    }
    return out << '>';
}

static void normalise(TIMER &t) {
    if (t.microseconds < 0) {
        t.seconds -= 1;
        t.microseconds += 1000000;
    } else if (t.microseconds > 999999) {
        t.seconds += 1;
        t.microseconds -= 1000000;
    }
}

static bool readClock(timeval &now) {
    if (gettimeofday(&now, nullptr) == 0) return true;
    std::cerr << "Warning: gettimeofday failed, timing results will be wrong" << std::endl;
    return false;
}

void TIMER::start() {
    running = true;
    timeval now;
    if (!readClock(now)) return;
    seconds -= now.tv_sec;
    microseconds -= now.tv_usec;
    normalise(*this);
}

void TIMER::stop() {
    running = false;
    timeval now;
    if (!readClock(now)) return;
    seconds += now.tv_sec;
    microseconds += now.tv_usec;
    normalise(*this);
}

std::ostream &operator<<(std::ostream &out, const TIMER &t) {
    if (t.running || t.seconds < 0 || t.microseconds < 0) return out << "TIMING ERROR.";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld.%06ld", t.seconds, t.microseconds);
    return out << buf;
}

} // namespace kex
