// The random source of the generated-program tests: splitmix64, so that a seed gives the same
// programs on every platform, unlike the standard distributions.
#pragma once

#include <cstdint>

namespace kex::test {

class RANDOM {
public:
    explicit RANDOM(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    uint64_t state;
};

} // namespace kex::test
