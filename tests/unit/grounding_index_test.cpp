// The per-key lists of an argument index: filled in one go (flat) and then changed one entry at
// a time, against a plain map of vectors.
#include "grounding/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace kex {
namespace {

using ENTRIES = std::vector<std::pair<int, uint32_t>>;
using REFERENCE = std::map<int, std::vector<uint32_t>>;

void build(KEYED_LISTS &lists, const ENTRIES &entries) {
    lists.build(
        [&](auto &&f) {
            for (const auto &[key, tuple] : entries)
                f(TERM::integer(key), tuple);
        },
        entries.size());
}

// The lists must hold the same tuples in the same order; a key without entries finds nothing.
void expectSame(const KEYED_LISTS &lists, const REFERENCE &reference, int keys) {
    for (int key = 0; key < keys; ++key) {
        std::span<const uint32_t> found = lists.find(TERM::integer(key));
        auto it = reference.find(key);
        std::vector<uint32_t> expected =
            it == reference.end() ? std::vector<uint32_t>{} : it->second;
        EXPECT_EQ(std::vector<uint32_t>(found.begin(), found.end()), expected) << "key " << key;
    }
}

// Reference erase: the gap is filled with the last entry, as the lists do.
void eraseFrom(REFERENCE &reference, int key, uint32_t tuple) {
    auto it = reference.find(key);
    if (it == reference.end()) return;
    std::vector<uint32_t> &list = it->second;
    auto at = std::find(list.begin(), list.end(), tuple);
    if (at == list.end()) return;
    *at = list.back();
    list.pop_back();
}

TEST(KeyedLists, BuiltListsKeepOrderAcrossLaterChanges) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        const int keys = 1 + static_cast<int>(rng() % 20);
        ENTRIES entries;
        REFERENCE reference;
        size_t n = rng() % 200;
        for (size_t i = 0; i < n; ++i) {
            int key = static_cast<int>(rng() % keys);
            uint32_t tuple = static_cast<uint32_t>(rng() % 1000);
            entries.emplace_back(key, tuple);
            reference[key].push_back(tuple);
        }
        KEYED_LISTS lists;
        build(lists, entries);
        expectSame(lists, reference, keys + 1);
        // Inserts and erases after the one-go fill, including keys not seen before.
        for (int step = 0; step < 100; ++step) {
            int key = static_cast<int>(rng() % (keys + 3));
            if (rng() % 2 == 0) {
                uint32_t tuple = static_cast<uint32_t>(rng() % 1000);
                lists.insert(TERM::integer(key), tuple);
                reference[key].push_back(tuple);
            } else {
                auto it = reference.find(key);
                uint32_t tuple = it == reference.end() || it->second.empty()
                                     ? 5000
                                     : it->second[rng() % it->second.size()];
                lists.erase(TERM::integer(key), tuple);
                eraseFrom(reference, key, tuple);
            }
        }
        expectSame(lists, reference, keys + 4);
        // Cleared, the same object is filled in one go again.
        lists.clear();
        expectSame(lists, {}, keys + 4);
        build(lists, entries);
        REFERENCE again;
        for (const auto &[key, tuple] : entries)
            again[key].push_back(tuple);
        expectSame(lists, again, keys + 1);
    }
}

// A fill into lists that hold entries already appends to them.
TEST(KeyedLists, BuildOnFilledListsAppends) {
    KEYED_LISTS lists;
    lists.insert(TERM::integer(1), 10);
    build(lists, {{2, 20}, {1, 11}, {2, 21}});
    expectSame(lists, {{1, {10, 11}}, {2, {20, 21}}}, 4);
    KEYED_LISTS empty;
    build(empty, {});
    expectSame(empty, {}, 2);
    empty.insert(TERM::integer(0), 7);
    expectSame(empty, {{0, {7}}}, 2);
}

} // namespace
} // namespace kex
