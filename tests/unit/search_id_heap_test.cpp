// The heap of the item ids of one key against the ordered set it replaces: random insertions
// and removals over several heaps that share one table of places, the first few ids read in
// order after every change, the later or the earlier id first.
#include "search/id_heap.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace kex;

namespace {

TEST(IdHeap, FirstIdsAsTheOrderedSetGivesThem) {
    for (bool later : {true, false}) {
        std::mt19937 random(later ? 5 : 9);
        const uint32_t ids = 400;
        std::vector<uint32_t> place(ids, 0);
        std::vector<ID_HEAP> heaps(3);
        std::vector<std::set<uint32_t>> sets(3);
        std::vector<int> in(ids, -1); // the heap that holds the id
        std::vector<uint32_t> frontier;
        for (int round = 0; round < 30000; ++round) {
            uint32_t id = random() % ids;
            if (in[id] >= 0) {
                heaps[in[id]].erase(id, place, later);
                sets[in[id]].erase(id);
                in[id] = -1;
            } else {
                in[id] = static_cast<int>(random() % 3);
                heaps[in[id]].insert(id, place, later);
                sets[in[id]].insert(id);
            }
            for (size_t h = 0; h < heaps.size(); ++h) {
                ASSERT_EQ(heaps[h].size(), sets[h].size());
                size_t n = random() % 10;
                std::vector<uint32_t> got, want;
                heaps[h].first(n, later, frontier, [&](uint32_t x) { got.push_back(x); });
                if (later)
                    for (auto it = sets[h].rbegin(); it != sets[h].rend() && want.size() < n; ++it)
                        want.push_back(*it);
                else
                    for (auto it = sets[h].begin(); it != sets[h].end() && want.size() < n; ++it)
                        want.push_back(*it);
                ASSERT_EQ(got, want) << "round " << round << ", heap " << h;
            }
        }
    }
}

} // namespace
