// The corpus-wide comparisons run whole in the ordinary build. The sanitizer leg of CI, where
// every run costs several times more and memory faults rather than answers are sought, sets
// KEX_TEST_SAMPLE=N to keep every N-th item of such a walk.
#pragma once

#include <cstdlib>
#include <vector>

namespace kex::test {

inline unsigned sampleStride() {
    static const unsigned stride = [] {
        const char *s = std::getenv("KEX_TEST_SAMPLE");
        unsigned long n = s && *s ? std::strtoul(s, nullptr, 10) : 1;
        return n == 0 ? 1u : static_cast<unsigned>(n);
    }();
    return stride;
}

// Every sampleStride()-th item, the first included.
template <class T>
std::vector<T> sampled(const std::vector<T> &all) {
    const unsigned stride = sampleStride();
    if (stride == 1) return all;
    std::vector<T> kept;
    kept.reserve(all.size() / stride + 1);
    for (size_t i = 0; i < all.size(); i += stride)
        kept.push_back(all[i]);
    return kept;
}

// A number of random rounds, scaled the same way; never below one.
inline unsigned sampledCount(unsigned count) {
    unsigned n = count / sampleStride();
    return n == 0 ? 1 : n;
}

} // namespace kex::test
