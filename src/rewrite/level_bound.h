// How many levels of nulls an existential program needs before a query's answers stop
// changing, as far as its rules show it.
//
// Terms have a depth: 0 for a constant, one more than the deepest argument for a function term
// (a null). A null of depth d exists from level d-1 on, when the rule that makes it fires, and
// is an ordinary term from level d on; every rule instance over terms of depth at most L is made
// at level L. The analysis bounds, for the atoms of each predicate, how far their depths and
// the level that first makes them lie from the depth of each argument:
//
//   delta[p][i][j]  the largest depth(t_j) - depth(t_i) over the atoms p(t_1..t_n) the rules
//                   can derive, position 0 standing for a constant (so delta[p][0][j] bounds the
//                   depth at j itself);
//   need[p][i]      the largest level(A) - depth(t_i) over those atoms A, where level(A) is a
//                   level from which on A and everything it rests on are made;
//   loose[p][i]     the same for an atom equal to A up to the nulls of the level (the chase's
//                   test of redundancy may keep such an atom in A's place): a level less for
//                   A's deepest term, which may be one of that level's nulls.
//
// A rule instance, seen from one argument of its head (the anchor), has its body variables
// within offsets of the anchor's depth: the offsets follow from the deltas of the positive
// body literals, as shortest paths between the variables. The head's deltas are the offsets of
// its arguments; its need is the largest of its own deepest term, of the offsets of the
// variables that join two body literals (a null that joins must be an ordinary term) and of
// what each literal needs: a positive literal is met by an atom equal to it up to the nulls of
// the level (its loose need), while a negated literal or an aggregate needs its atoms decided,
// each of them (their need). Both tables are least fixpoints, computed component by component
// of the predicates' dependencies; a value that keeps growing (a recursion that goes deeper
// with every round) is unbounded.
//
// The level a query needs is the largest need of its literals, seen from its answer variables
// (answers that name a null are never printed, so those are constants), and of the joined
// existential variables. What can remove answer sets counts as well: the constraints, weak
// constraints, the clash of an atom with its strong negation and the rules on an odd cycle
// through negation, each seen from the constants alone. An unbounded part means that no finite
// level is shown to be enough.
#pragma once

#include "model/atomset.h"
#include "model/rule.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kex {

struct LEVEL_PROGRAM {
    std::vector<const RULES *> rules;    // every object's rules
    std::vector<const VATOMSET *> facts; // every object's facts, and the facts of rule heads
    const CONSTRAINTS *constraints = nullptr;
    const WEAKCONSTRAINTS *weakConstraints = nullptr;
    // Pairs of predicates (p, -p) whose atoms with equal arguments may not both hold.
    std::vector<std::pair<uint32_t, uint32_t>> complements;
};

struct LEVEL_BOUND {
    int level = 0;     // the least level shown to be enough; otherwise that of the bounded parts
    bool shown = true; // false when some part needs more levels than any finite one is shown
};

LEVEL_BOUND resumptionLevelBound(const LEVEL_PROGRAM &program, const CONJUNCTION &query,
                                 const std::vector<TERM> *existVars);

} // namespace kex
