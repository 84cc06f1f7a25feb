/*
 * Narrows the candidate range of a filtered literal to the stretches whose atoms hold a Delta
 * value at one argument. FILTER_LISTS builds, on first request, lists of a part's atoms grouped by
 * their term at that argument, and enter and leave keep them current as atoms move in and out of
 * I. narrowRange then finds the stretches: by binary search over the range when the argument is
 * the first, otherwise by placing each listed atom back into the range.
 */
#include "grounding/delta_filter.h"

#include <algorithm>
#include <cassert>

namespace kex {

// Maps the three parts that can have lists to slots 0, 1 and 2 of a predicate's array; any other
// part trips the assertion.
static unsigned partSlot(PART_OF_INTERPRET part) {
    assert(part == PART_EDB || part == PART_I_POSITIVE || part == PART_I_UNDEFINED);
    return part == PART_EDB ? 0 : part == PART_I_POSITIVE ? 1 : 2;
}

// A predicate keeps lists for only a few arguments, so a linear search finds them. The lists are
// reused while their entry count equals the set's size. A new entry, or a count out of step, leads
// to a full rebuild from the set.
const KEYED_LISTS &FILTER_LISTS::lists(uint32_t predicate, PART_OF_INTERPRET part,
                                       unsigned argument, const ATOMSET &set) {
    PART_LISTS &byArgument = byPredicate[predicate][partSlot(part)];
    auto it = std::find_if(byArgument.begin(), byArgument.end(),
                           [&](const ARGUMENT_LISTS &a) { return a.argument == argument; });
    if (it == byArgument.end()) {
        byArgument.push_back(ARGUMENT_LISTS{argument, KEYED_LISTS(), 0});
        it = byArgument.end() - 1;
    } else if (it->entries == set.size()) {
        return it->lists;
    }
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    it->lists.clear();
    it->lists.build(
        [&](auto &&f) {
            set.forEachTuple([&](uint32_t t) {
                std::span<const TERM> args = tuples.get(t);
                assert(argument < args.size());
                f(args[argument], t);
            });
        },
        set.size());
    it->entries = set.size();
    return it->lists;
}

// Does nothing for predicates whose lists were never requested, and updates only the arguments
// that already have lists.
void FILTER_LISTS::change(const ATOM &atom, PART_OF_INTERPRET part, bool entering) {
    if (byPredicate.empty()) return;
    auto found = byPredicate.find(atom.getIndex());
    if (found == byPredicate.end()) return;
    std::span<const TERM> args = atom.getParams();
    for (ARGUMENT_LISTS &a : found->second[partSlot(part)]) {
        assert(a.argument < args.size());
        if (entering) {
            a.lists.insert(args[a.argument], atom.getTuple());
            ++a.entries;
        } else {
            // An entry missing from the lists leaves the count out of step with the set, and
            // the lists are built again on the next request.
            a.lists.erase(args[a.argument], atom.getTuple());
            // The count never drops below zero. A mismatch with the set is all it takes to force a
            // rebuild.
            if (a.entries > 0) --a.entries;
        }
    }
}

bool narrowRange(std::span<const uint32_t> range, unsigned argument,
                 const std::vector<TERM> &values, const KEYED_LISTS *lists, size_t shortest,
                 std::vector<POSITION_RANGE> &stretches) {
    stretches.clear();
    size_t n = range.size();
    // Each value costs a search, each listed atom another: worth it while they are few.
    bool always = shortest == 0;
    // Cost check, for example: with n = 100 and shortest = 50, 13 values give 104 > 100, so false
    // and the whole range is walked. A shortest of 0 skips the check.
    if (!always && (n < shortest || values.size() * 8 > n)) return false;
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    auto at = [&](const uint32_t *p) { return static_cast<uint32_t>(p - range.data()); };
    if (argument == 0) {
        // Atom order sorts by the first argument: each value's atoms stand together.
        for (const TERM &v : values) {
            const uint32_t *lo =
                std::lower_bound(range.data(), range.data() + n, v,
                                 [&](uint32_t t, const TERM &x) { return tuples.get(t)[0] < x; });
            const uint32_t *hi =
                std::upper_bound(lo, range.data() + n, v,
                                 [&](const TERM &x, uint32_t t) { return x < tuples.get(t)[0]; });
            if (lo != hi) stretches.push_back(POSITION_RANGE{at(lo), at(hi)});
        }
    } else {
        assert(lists);
        // With n = 800 the budget is 100 listed atoms in total over all values. Going past it
        // gives up, unless every range is to be narrowed.
        size_t budget = n / 8, listed = 0;
        for (const TERM &v : values) {
            std::span<const uint32_t> l = lists->find(v);
            listed += l.size();
            if (!always && listed > budget) return false;
            for (uint32_t t : l) {
                // The atom's place in atom order; atoms that order as equal stand together.
                std::span<const TERM> key = tuples.get(t);
                // Finds where the listed atom stands in this range under full atom order. An atom
                // that is not in this range gives an empty stretch and is skipped.
                auto [lo, hi] = std::equal_range(
                    range.data(), range.data() + n, t, [&](uint32_t a, uint32_t b) {
                        std::span<const TERM> x = a == t ? key : tuples.get(a);
                        std::span<const TERM> y = b == t ? key : tuples.get(b);
                        return compare(x, y) < 0;
                    });
                if (lo != hi) stretches.push_back(POSITION_RANGE{at(lo), at(hi)});
            }
        }
    }
    // The merge needs the stretches sorted by start. Touching stretches merge too: [2,5) and [5,7)
    // become [2,7).
    std::sort(stretches.begin(), stretches.end(),
              [](const POSITION_RANGE &a, const POSITION_RANGE &b) { return a.begin < b.begin; });
    // Values that order as equal (null constants) find the same stretch: merge what overlaps.
    size_t kept = 0;
    for (const POSITION_RANGE &s : stretches) {
        if (kept > 0 && s.begin <= stretches[kept - 1].end)
            stretches[kept - 1].end = std::max(stretches[kept - 1].end, s.end);
        else
            stretches[kept++] = s;
    }
    stretches.resize(kept);
    return true;
}

} // namespace kex
