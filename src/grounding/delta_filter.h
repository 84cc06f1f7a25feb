// The delta filter: the literal that binds a delta literal's variable walks only the
// candidates that some atom of Delta can follow.
//
// In a semi-naive variant the delta literal reads the atoms derived in the previous iteration
// alone. When the order puts before it a literal that binds one of its variables (its closest
// binder, with at most some tests between them), each candidate of that literal gives the
// variable a value; unless some atom of Delta holds that value at the delta literal's argument,
// the walk reaches the delta literal, fails and comes straight back for the next candidate. A
// deep recursion thus scans a whole relation in every iteration. The filter knows the values
// Delta holds there, and a candidate range of the literal (a predicate's atoms in atom order)
// is narrowed to the stretches whose atoms hold one of them at the literal's argument: found by
// binary search when that argument is the first (atom order sorts by it), otherwise through
// lists of the atoms by their term at the argument, kept here beside I as it grows.
//
// The walk stays the same walk. A candidate passed over could at most have held, passed the
// tests between the literal and the delta literal, and failed at one of them or at the delta
// literal; that failure jumps straight back to the filtered literal (its closest binder) and
// leaves two marks: the failing literal's variables join the conflict set, and the filtered
// literal counts as reached by a jump. Neither can matter when the literal is the first of the
// order, or when the walk reached it by a jump and the conflict set already holds every
// variable of the tests and the delta literal bound before it: those bound by the literal itself
// or by the delta literal leave the set again before any jump could read them. Otherwise the
// candidates passed over are tried, tests included, when the walk comes back to the literal,
// until the marks can no longer change anything, and the walk takes the marks they leave.
#pragma once

#include "grounding/backjumping.h"
#include "grounding/index.h"
#include "model/atomset.h"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace kex {

// A stretch [begin, end) of positions in a candidate range.
struct POSITION_RANGE {
    uint32_t begin;
    uint32_t end;
};

// What the filter of one order of a body knows. Between the filtered literal and the delta
// literal there may stand tests: literals that bind nothing, are tried once per arrival and
// read a variable of the filtered literal (so that their failure, too, jumps straight back to
// it), such as comparisons, negative literals and positive literals bound already.
struct DELTA_FILTER {
    bool active = false;        // the order has a literal to filter
    unsigned position = 0;      // that literal's position
    unsigned deltaPosition = 0; // the delta literal's; the literals between are tests
    unsigned argument = 0;      // the filtered literal's argument holding the shared variable
    // By position from the one after the filtered literal to the delta literal: the variables
    // that its failure adds to the conflict set.
    std::vector<VARIABLE_SET> failureVars;
    VARIABLE_SET earlierVars = 0; // those of them bound before the filtered literal
    std::vector<TERM> values;     // the delta atoms' distinct terms at the shared variable
};

// The marks that the candidates passed over would have left on the walk, gathered while the
// filtered literal is tried.
struct PASSED_MARKS {
    bool wanted = false;          // the marks can change the walk at all
    VARIABLE_SET conflictSet = 0; // the walk's conflict set, with the marks so far
    bool arrivedForward = false;  // the literal still counts as reached forward
    bool held = false;            // a candidate passed over held: it counts as reached by a jump
};

// The atoms of the predicates that the filter narrows through an argument other than the first,
// grouped by their term there: per predicate, per part (EDB, I's true and undefined parts), per
// argument. Built on first request from the atom set; the merge of Delta into I keeps the I
// parts current.
class FILTER_LISTS {
public:
    // The lists of the part's atoms by their term at the argument, built when missing or out
    // of step with the set.
    const KEYED_LISTS &lists(uint32_t predicate, PART_OF_INTERPRET part, unsigned argument,
                             const ATOMSET &set);
    // An atom joined or left a part of I.
    void enter(const ATOM &atom, PART_OF_INTERPRET part) { change(atom, part, true); }
    void leave(const ATOM &atom, PART_OF_INTERPRET part) { change(atom, part, false); }
    void clear() { byPredicate.clear(); }

private:
    struct ARGUMENT_LISTS {
        unsigned argument;  // the argument the lists group by
        KEYED_LISTS lists;  // term -> the tuples holding it there
        size_t entries = 0; // tuples listed, to tell a list out of step with its set
    };
    using PART_LISTS = std::vector<ARGUMENT_LISTS>; // a few arguments each

    void change(const ATOM &atom, PART_OF_INTERPRET part, bool entering);

    // By predicate; per part: EDB, I's true part, I's undefined part.
    std::unordered_map<uint32_t, std::array<PART_LISTS, 3>> byPredicate;
};

// The stretches of the range (a part's atoms in atom order) that hold one of the values at the
// argument, in increasing order and disjoint; false when narrowing would cost more than
// walking the range, which is when it is shorter than `shortest` or when the values or the
// atoms listed under them are many (0 narrows every range). lists are the part's lists by
// that argument, needed unless it is the first.
bool narrowRange(std::span<const uint32_t> range, unsigned argument,
                 const std::vector<TERM> &values, const KEYED_LISTS *lists, size_t shortest,
                 std::vector<POSITION_RANGE> &stretches);

} // namespace kex
