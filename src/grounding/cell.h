// The grounder's candidate iterator for one body literal.
//
// A cell walks the candidate atoms of a positive literal under the substitution that the
// earlier literals produced: the facts (EDB), then I's true and undefined parts, then Delta's,
// as far as the literal's CONSIDER_INTERPRETATION allows, each phase either the whole atom set
// of the predicate or, when the literal has an indexed argument, the index list of the bound
// value. A candidate is a tuple id; the cell holds a pointer range into the ordered tuple
// vector or the index list, so moving on costs an increment. The arguments that were bound
// when the cell was opened are resolved once into `pattern`; matching compares the others
// term by term and binds. The delta filter may narrow a whole set to stretches of it
// (delta_filter.h). "#int" keeps its enumeration counter here, so that each arrival at the
// literal from the left starts again from 0.
#pragma once

#include "grounding/delta_filter.h"
#include "grounding/index.h"
#include "grounding/order.h"
#include "model/builtin.h"
#include "model/term.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kex {

class cell {
public:
    INT_COUNTER intCounter; // the enumeration of a "#int" literal

    // The candidate record: the next candidate is *current while current != last.
    const uint32_t *current = nullptr;
    const uint32_t *last = nullptr;
    uint32_t predicate = 0;                        // the literal's predicate
    unsigned predicateType = 0;                    // its kind (PREDICATE_NAMES::TYPE)
    CONSIDER_INTERPRETATION consider = CONSIDER_I; // where candidates come from
    PART_OF_INTERPRET part = PART_EDB;             // the phase the candidates come from now
    bool allBound = true;              // every argument was bound when the cell was opened
    uint32_t matched = 0;              // tuple of the atom the literal holds with now
    bool tested = false;               // a single-shot literal has been tried since it was reached
    int indexedArgument = -1;          // argument used for index look-ups, -1 for none
    TERM key;                          // the index key, when indexedArgument is not -1
    const INDEX_TYPE *index = nullptr; // the predicate's index object, or null
    std::vector<TERM> pattern;         // per argument: its value when bound at opening, else itself
    std::vector<char> unbound;         // per argument: not fully bound at opening
    uint8_t freshVars[64];             // variables unbound at opening that the literal contains
    unsigned freshCount = 0;           // entries of freshVars

    // The delta filter (delta_filter.h), when it narrows this cell's literal.
    bool filtered = false;                 // the literal is the one the filter narrows
    bool keepPassed = false;               // what is passed over may have to be tried later
    bool narrowed = false;                 // the current phase walks stretches of its range
    std::span<const uint32_t> range;       // the current phase's whole range, when narrowed
    std::vector<POSITION_RANGE> stretches; // its stretches that Delta can follow
    size_t stretch = 0;                    // the stretch walked now
    // The candidates passed over since the walk last tried the literal, when kept.
    std::vector<std::span<const uint32_t>> passed;

    bool atEnd() const { return current == last; }
    uint32_t candidate() const { return *current; }
    std::span<const TERM> getPattern() const { return pattern; }
};

// Whether the literal walks candidates through a cell: a positive literal that is no aggregate
// (builtins included), or a negative "#int".
bool needsCell(const LITERAL &literal);

} // namespace kex
