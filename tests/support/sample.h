// The corpus-wide comparisons run whole in the ordinary build. The sanitizer leg of CI, where
// every run costs several times more and memory faults rather than answers are sought, sets
// KEX_TEST_SAMPLE=N to keep every N-th item of such a walk. Each test starts its sample at an
// offset of its own, so that between them the tests still run every item under the sanitizers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kex::test {

inline unsigned sampleStride() {
    static const unsigned stride = [] {
        const char *s = std::getenv("KEX_TEST_SAMPLE");
        unsigned long n = s && *s ? std::strtoul(s, nullptr, 10) : 1;
        return n == 0 ? 1u : static_cast<unsigned>(n);
    }();
    return stride;
}

// Where the running test starts its sample: fixed by its full name.
inline size_t sampleOffset() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return 0;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    return std::hash<std::string>{}(name) % sampleStride();
}

// Every sampleStride()-th item.
template <class T>
std::vector<T> sampled(const std::vector<T> &all) {
    const unsigned stride = sampleStride();
    if (stride == 1) return all;
    std::vector<T> kept;
    kept.reserve(all.size() / stride + 1);
    for (size_t i = sampleOffset(); i < all.size(); i += stride)
        kept.push_back(all[i]);
    return kept;
}

// One shard of a long walk: every count-th item from the index on. Each shard runs as a test of
// its own, so that the test jobs spread the walk over the cores.
template <class T>
std::vector<T> shard(const std::vector<T> &all, unsigned index, unsigned count) {
    std::vector<T> kept;
    kept.reserve(all.size() / count + 1);
    for (size_t i = index; i < all.size(); i += count)
        kept.push_back(all[i]);
    return kept;
}

// A number of random rounds, scaled the same way; never below one.
inline unsigned sampledCount(unsigned count) {
    unsigned n = count / sampleStride();
    return n == 0 ? 1 : n;
}

// A longer randomized comparison by hand: KEX_RANDOM_SCALE=N runs N times the rounds of each
// seeded test, and KEX_RANDOM_SHIFT=K adds K to its seeds, so that the programs are new ones.
inline unsigned long environmentSetting(const char *name, unsigned long fallback) {
    const char *s = std::getenv(name);
    return s && *s ? std::strtoul(s, nullptr, 10) : fallback;
}

inline unsigned scaledRounds(unsigned count) {
    static const unsigned long scale = environmentSetting("KEX_RANDOM_SCALE", 1);
    return sampledCount(static_cast<unsigned>(count * (scale == 0 ? 1 : scale)));
}

inline uint64_t shiftedSeed(uint64_t seed) {
    static const uint64_t shift = environmentSetting("KEX_RANDOM_SHIFT", 0);
    return seed + shift;
}

} // namespace kex::test
