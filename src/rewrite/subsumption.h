// Rule subsumption.
//
// A rule r1 subsumes a rule r2 when a substitution of r1's variables maps every head atom of
// r1 onto a head atom of r2 and every body literal of r1 onto a body literal of r2 of the same
// sign; r2 then adds nothing to the answer sets and can go. The variables of r2 are never
// bound: they behave like constants that a variable of r1 may be mapped to.
//
// The test is greedy. At each step it takes, of the atoms and literals of r1 not yet matched,
// the one with the fewest candidates in r2 (a tie going to the one with more unbound
// variables), binds it to its last candidate and never revisits that choice. It may miss a
// subsumption that a full search would find; every subsumption it reports holds. The builtins
// "==", "!=", "+" and "*" also match with their first two arguments exchanged. An aggregate
// literal matches nothing, and a function term only the same ground term.
#pragma once

#include "model/rule.h"

#include <memory>
#include <utility>
#include <vector>

namespace kex {

// Pairs (variable of r1, term of r2) in the order they were bound; a variable has one pair.
using SUBSTITUTION = std::vector<std::pair<TERM, TERM>>;

// The number of ways (0, 1 or 2) in which l1 maps onto l2 under theta; theta is extended by
// the direct match when there is one, else by the exchanged one.
unsigned Match(const LITERAL &l1, const LITERAL &l2, SUBSTITUTION &theta);

// Whether the greedy test maps r1 into r2. An absent head or body counts as an empty one.
bool subsumes(const RULE &r1, const RULE &r2);

// Removes the rules from position start on that another rule of that range subsumes; of two
// rules that subsume each other the earlier goes. A rule dropped for a later one is replaced
// by the last rule; a rule dropped for an earlier one is erased in order. Always true. Only
// the pairs whose predicates, signs and terms without variables allow a subsumption are
// tested, with the outcome of the loop over every pair.
bool SubsumptionCheckingRewriting(RULES &rules, unsigned start);

// Whether a rule of [from, to) subsumes rule. On the way, every examined rule of the range that
// rule subsumes is erased from rules (the rules behind it, also those behind to, move one
// place forward), so iterators at or behind an erased rule no longer point to the same rules.
bool subsumption(const RULE &rule, RULES &rules, RULES::iterator from, RULES::iterator to);

// Rules kept in the order they were added. A rule inserted is compared with the kept rules as
// subsumption() compares it with a range holding them: it is not kept when a kept rule
// subsumes it, and the kept rules it subsumes that were compared before go. Only the rules
// whose keys allow a subsumption either way are compared, so insertions cost about the pairs
// that may subsume each other rather than every pair.
class UNSUBSUMED_RULES {
public:
    UNSUBSUMED_RULES();
    ~UNSUBSUMED_RULES();
    UNSUBSUMED_RULES(const UNSUBSUMED_RULES &) = delete;
    UNSUBSUMED_RULES &operator=(const UNSUBSUMED_RULES &) = delete;

    // Whether the rule was kept; false when a kept rule subsumes it.
    bool insert(RULE &&rule);
    // Keeps the rule without comparing it with any.
    void append(RULE &&rule);
    size_t size() const { return count; }
    // The kept rules in order; the set is empty afterwards.
    RULES release();

private:
    struct INDEX;
    std::unique_ptr<INDEX> index;
    size_t count = 0; // kept rules
};

} // namespace kex
