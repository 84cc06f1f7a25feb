// Clause sets over a set of ground atoms, for the model checker's inner step.
//
// The variables of an instance are the members of a candidate set S, numbered in increasing
// atom index. A ground rule is read as the clause of its head atoms and the negations of its
// body atoms (whatever their sign), a constraint as the clause of the negations of its body
// atoms; the clauses of the rules come first, then those of the constraints, each in the
// order given. A satisfying assignment is written back as the set of atoms whose variable is
// true.
//
// The inner step asks whether S (the holding atoms the support step left) contains an
// unfounded set of the interpretation that contains a chosen or must-be-true atom:
//
//   clause 0:  the atoms of S that are chosen or must-be-true
//   for every rule relevant to S (its body not false, its holding head atoms all in S, at least
//   one of them, no positive body atom in its own head):
//              if every holding head atom is in the set, one of the positive body atoms that
//              lie in S is in it too
//
// Every model of these clauses is such an unfounded set; the clauses are built straight from
// the rules, without transformed rule objects in between.
#pragma once

#include "model/gatom.h"
#include "model/rule.h"
#include "search/satz.h"

#include <cstdint>
#include <vector>

namespace kex {

// An atom holds when it is must-be-true or true; undefined atoms neither hold nor are false.
inline bool holdsIn(const GINTERPRET &I, uint32_t atom) {
    return holds(I.getValue(atom));
}

// Whether the rule takes part in the inner step's clause set for the candidate set S.
bool isRuleRelevantForTransformation(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S);

class SAT_INSTANCE {
public:
    static constexpr uint32_t NO_ATOM = UINT32_MAX;

    // Numbers the members of S; with members (the atoms of S in increasing order) without a
    // walk over every atom. One instance lives at a time: the table from atoms to variables
    // is shared, so that building one costs only its members.
    explicit SAT_INSTANCE(const GATOMSET &S, const std::vector<uint32_t> *members = nullptr);
    ~SAT_INSTANCE();
    SAT_INSTANCE(const SAT_INSTANCE &) = delete;
    SAT_INSTANCE &operator=(const SAT_INSTANCE &) = delete;

    int variables() const { return static_cast<int>(atoms.size()); }
    // The variable of an atom of S.
    int variable(uint32_t atom) const;

    // The clause of a rule (appended to the rules' clauses) and of a constraint (appended to
    // the constraints' clauses). Every atom of them must be in S.
    void addRule(const GRULE &rule);
    void addConstraint(const GCONSTRAINT &constraint);

    // The inner step's clause 0 (added as a rule's clause); returns the lowest-indexed atom
    // of S that is chosen or must-be-true, or NO_ATOM when there is none.
    uint32_t addChosenClause(const GINTERPRET &I, const GATOMSET &chosen);
    // The inner step's clause of a rule when it is relevant: a rule's clause when some
    // positive body atom lies in S, else a constraint's clause. False for a rule that is not
    // relevant (nothing added).
    bool addFlippedRule(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S);

    // Solves the clauses. When they are satisfiable and model is set, every flag of model is
    // rewritten: exactly the atoms whose variable is true are in it. An unsatisfiable instance
    // leaves model alone.
    bool solve(GATOMSET *model);

    SATZ_STATS stats; // of the last solve

private:
    std::vector<uint32_t> &table;      // by atom: its variable + 1, 0 outside S (shared)
    size_t atomCount;                  // entries of S.flags
    std::vector<uint32_t> atoms;       // by variable: its atom
    SAT_CNF ruleClauses;               // clauses numbered first
    SAT_CNF constraintClauses;         // clauses numbered after the rules' clauses
    std::vector<uint32_t> headScratch; // sorted head of a large rule, for addFlippedRule
};

// The clause set of the rules and constraints over the members of S: true when it is
// satisfiable, and then the model is written into model (when set).
bool run_satz(const GRULES &rules, const GCONSTRAINTS &constraints, const GATOMSET &S,
              GATOMSET *model);

namespace detail {
inline const GRULE &asRule(const GRULE &r) {
    return r;
}
inline const GRULE &asRule(const GRULE *r) {
    return *r;
}
// The answer of the inner step once its clauses are built (see satInnerCheck).
bool answerInnerCheck(SAT_INSTANCE &instance, unsigned relevant, uint32_t first,
                      GATOMSET *unfoundedSet, bool *unfoundedSetFound);
} // namespace detail

// The inner step on the candidate set S over the rules (a vector of ground rules or a
// component's program): true when S contains no unfounded set of I that holds a chosen or
// must-be-true atom.
//
// A set S without chosen or must-be-true atoms answers true before any clause is built: every
// unfounded set that matters holds such an atom. When no rule is relevant, S itself is
// unfounded, and its lowest-indexed chosen or must-be-true atom alone is reported. Otherwise
// a model of the clauses is the unfounded set. A set found is written into *unfoundedSet
// (every flag rewritten) and *unfoundedSetFound becomes true, each only when its pointer is
// set; an answer of true leaves both alone.
//
// members, when given, lists the atoms of S in increasing order, so that a small S costs only
// its own size however many atoms there are.
template <class RULES>
bool satInnerCheck(const RULES &rules, const GINTERPRET &I, const GATOMSET &chosen,
                   const GATOMSET &S, GATOMSET *unfoundedSet, bool *unfoundedSetFound,
                   const std::vector<uint32_t> *members = nullptr) {
    auto matters = [&](size_t i) {
        return chosen.flags[i] || I.getValue(static_cast<uint32_t>(i)) == TV_MUST_BE_TRUE;
    };
    bool any = false;
    if (members)
        for (size_t k = 0; k < members->size() && !any; ++k)
            any = matters((*members)[k]);
    else
        for (size_t i = 0; i < S.flags.size() && !any; ++i)
            any = S.flags[i] && matters(i);
    if (!any) return true;
    SAT_INSTANCE instance(S, members);
    uint32_t first = instance.addChosenClause(I, chosen);
    unsigned relevant = 0;
    for (const auto &r : rules)
        if (instance.addFlippedRule(detail::asRule(r), I, S)) ++relevant;
    return detail::answerInnerCheck(instance, relevant, first, unfoundedSet, unfoundedSetFound);
}

} // namespace kex
