// The items of one key of the kept look-ahead results (reuse.h): their ids in a binary heap,
// the later id on top or the earlier one, so that an insertion and a removal move ids within
// one array, and the first few in order are read without taking them out. A symmetric
// program has thousands of candidates of one key, and changes a few of them at every choice.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace kex {

class ID_HEAP {
public:
    // place[id] is the place of each id in the heap that has it (a vector by id, or anything
    // that gives such a reference); one table serves every heap of a run, as an id is in one
    // heap at most.
    template <class PLACE>
    void insert(uint32_t id, PLACE &&place, bool laterFirst) {
        ids.push_back(id);
        up(ids.size() - 1, place, laterFirst);
    }
    template <class PLACE>
    void erase(uint32_t id, PLACE &&place, bool laterFirst) {
        size_t p = place[id];
        assert(p < ids.size() && ids[p] == id);
        uint32_t last = ids.back();
        ids.pop_back();
        if (p == ids.size()) return;
        ids[p] = last;
        place[last] = static_cast<uint32_t>(p);
        up(p, place, laterFirst);
        down(place[last], place, laterFirst);
    }
    bool empty() const { return ids.empty(); }
    size_t size() const { return ids.size(); }

    // Calls take(id) for the first n ids in order; frontier is scratch.
    template <class F>
    void first(size_t n, bool laterFirst, std::vector<uint32_t> &frontier, F take) const {
        frontier.clear();
        auto worse = [&](uint32_t p, uint32_t q) { return before(ids[q], ids[p], laterFirst); };
        if (!ids.empty()) frontier.push_back(0);
        for (size_t taken = 0; taken < n && !frontier.empty(); ++taken) {
            std::pop_heap(frontier.begin(), frontier.end(), worse);
            uint32_t p = frontier.back();
            frontier.pop_back();
            take(ids[p]);
            for (size_t c = 2 * size_t{p} + 1; c <= 2 * size_t{p} + 2 && c < ids.size(); ++c) {
                frontier.push_back(static_cast<uint32_t>(c));
                std::push_heap(frontier.begin(), frontier.end(), worse);
            }
        }
    }

private:
    static bool before(uint32_t a, uint32_t b, bool laterFirst) {
        return laterFirst ? a > b : a < b;
    }
    template <class PLACE>
    void up(size_t p, PLACE &place, bool laterFirst) {
        uint32_t id = ids[p];
        while (p > 0) {
            size_t parent = (p - 1) / 2;
            if (!before(id, ids[parent], laterFirst)) break;
            ids[p] = ids[parent];
            place[ids[p]] = static_cast<uint32_t>(p);
            p = parent;
        }
        ids[p] = id;
        place[id] = static_cast<uint32_t>(p);
    }
    template <class PLACE>
    void down(size_t p, PLACE &place, bool laterFirst) {
        uint32_t id = ids[p];
        for (;;) {
            size_t c = 2 * p + 1;
            if (c >= ids.size()) break;
            if (c + 1 < ids.size() && before(ids[c + 1], ids[c], laterFirst)) ++c;
            if (!before(ids[c], id, laterFirst)) break;
            ids[p] = ids[c];
            place[ids[p]] = static_cast<uint32_t>(p);
            p = c;
        }
        ids[p] = id;
        place[id] = static_cast<uint32_t>(p);
    }

    std::vector<uint32_t> ids;

public:
    uint32_t number = 0; // free for the owner: the kept results number their heaps
};

} // namespace kex
