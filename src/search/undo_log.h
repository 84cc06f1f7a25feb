// The undo log of the search for the values it keeps outside the interpretation: the
// counters inside the ground rules and constraints, the support counts and the running bounds
// of the aggregate functions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace kex {

// An undo log of values kept elsewhere: (address, old value) entries, and beside them the
// position where each level that logged something starts. Logging is one store on the hot
// path; undoing a level is a tight loop over its entries alone. The addresses must stay valid
// until the log is undone or reset.
template <class T>
class STACK {
public:
    struct ELEMENT {
        T *address;
        T value; // the old value
    };
    struct MARK {
        int level;    // the level whose entries start here
        size_t start; // index of its first entry
    };

    // Logs *address under level L. Kept small enough to inline: opening a level and growing
    // the array are out of line.
    void push(int L, T *address) {
        if (level < L) [[unlikely]]
            open(L);
        if (count == elements.size()) [[unlikely]]
            grow();
        elements[count++] = {address, *address};
    }
    // Restores everything logged above level L.
    void undoTo(int L) {
        if (level <= L) return;
        size_t start = count;
        while (!marks.empty() && marks.back().level > L) {
            start = marks.back().start;
            marks.pop_back();
        }
        restoreFrom(start);
        // Entries logged at L from now on must not join a lower level's mark.
        level = marks.empty() ? -1 : marks.back().level;
    }
    // Restores everything.
    void undoAll() {
        restoreFrom(0);
        marks.clear();
        level = -1;
    }
    // Room for n entries, so that a branch logging that many never grows the log.
    void reserve(size_t n) {
        if (elements.size() < n) elements.resize(n);
    }
    void reset() {
        elements = {};
        count = 0;
        marks.clear();
        level = -1;
    }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    // The entries logged above level L, oldest first.
    std::span<const ELEMENT> above(int L) const {
        size_t start = count;
        for (size_t m = marks.size(); m > 0 && marks[m - 1].level > L; --m)
            start = marks[m - 1].start;
        return {elements.data() + start, count - start};
    }

private:
    [[gnu::noinline]] void open(int L) {
        marks.push_back({L, count});
        level = L;
    }
    [[gnu::noinline]] void grow() { elements.resize(std::max<size_t>(1024, 2 * elements.size())); }
    void restoreFrom(size_t start) {
        for (size_t i = count; i > start; --i)
            *elements[i - 1].address = elements[i - 1].value;
        count = start;
    }

    std::vector<ELEMENT> elements; // [0, count) in use
    size_t count = 0;
    std::vector<MARK> marks; // by increasing level
    int level = -1;          // the level of the last mark, -1 without one
};

} // namespace kex
