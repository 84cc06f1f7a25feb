// The model check: whether a candidate of the search is a stable model, that is, whether no
// non-empty set of its holding atoms is unfounded.
//
// The support step first removes every candidate atom that has a rule whose body is true
// outside the candidate set and whose other head atoms do not hold; on a head-cycle-free
// program (or component) an atom left means an unfounded set. Where head cycles remain, the
// inner check asks the satisfiability procedure for an unfounded set among the atoms left that
// holds a chosen or must-be-true atom (search/sat_instance.h).
//
// The strategy ("-OMm="):
//   0  support step over the whole program, then one inner check when the graph has a head
//      cycle;
//   1  per component of the ground graph: support step, then an inner check for a component
//      with a head cycle;
//   5  support step over the whole program, then the rules relevant to the atoms left, split
//      into the components of their own graph, each decided like mode 1;
//   9  one inner check on every holding atom, without the support step.
// Any other mode ends the run with an internal error at the first check.
//
// Atoms of aggregate predicates never enter a candidate set. On a partial interpretation
// undefined atoms neither hold nor make a body false, so the same test tells whether the
// atoms that hold so far can still all be supported. The checker is not reentrant: it keeps
// its scratch and its maxima process-wide.
#pragma once

#include "model/atomset.h"
#include "model/depgraph.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <ostream>

namespace kex {

// The kind of inner check: none may be needed, by a second generator (no strategy asks for
// it, so it is not built), by the satisfiability procedure.
enum MCM_MODE : unsigned { MCM_NONE = 0, MCM_GENERATOR = 1, MCM_SAT = 2 };

struct CHECKER_STATISTICS {
    double worstTime = 0;       // longest single check, in seconds
    double worstInnerTime = 0;  // longest inner check, in seconds
    unsigned maxInnerAtoms = 0; // most atoms handed to an inner check
};
extern CHECKER_STATISTICS checkerStatistics;

// The three lines of the checker's statistics.
void ModelCheckerStats(std::ostream &out);

// True when I is stable (no non-empty set of holding atoms is unfounded). hcf tells that the
// program is known head-cycle-free. When the result is false and *unfoundedSetFound is then
// true, *unfoundedSet holds a non-empty unfounded set of I; in every other case *unfoundedSet
// keeps its contents and the flag is false. Both pointers may be null (backtracking checks).
bool IsStable(const GINTERPRET &I, const GRULES &rules, bool hcf, const DEPGRAPH<GATOM> &graph,
              const GATOMSET &chosen, GATOMSET *unfoundedSet, bool *unfoundedSetFound,
              unsigned mode);

// The support step carried to its fixpoint over the rules (all ground rules or one
// component's program): removes from S every atom that has a rule whose body is not false
// and has no positive atom in S, and no other holding head atom; count follows S. True when
// an atom was removed. Linear in the size of the rules.
bool R(const GRULES &rules, const GINTERPRET &I, GATOMSET &S, unsigned &count);
bool R(const GPROGRAM &rules, const GINTERPRET &I, GATOMSET &S, unsigned &count);

// The rule's reduced copy with respect to S (holding head atoms, positive body atoms in S),
// or with flip its inverted form (those body atoms as head, the holding head atoms as body; a
// constraint when the body part is empty), appended to rules or constraints. Nothing is added
// when both parts are empty.
void addTransformedRule(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S, bool flip,
                        GRULES &rules, GCONSTRAINTS &constraints);

bool IsUnfoundedFree_Monolithic(const DEPGRAPH<GATOM> &graph, const GRULES &rules,
                                const GINTERPRET &I, const GATOMSET &chosen, bool applyR,
                                unsigned type);
bool IsUnfoundedFree_R_early(const GRULES &rules, const GINTERPRET &I, const GATOMSET &chosen);

} // namespace kex
