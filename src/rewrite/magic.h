// Magic-set rewriting: specialises the rules to a brave or cautious query.
//
// Each predicate the query reaches gets an adornment, one letter per argument: "b" (bound when
// the predicate is reached), "f" (free and wanted in the result) or "e" (free and not wanted).
// Its rules are adorned by visiting their bodies in a sideways-information-passing order that
// prefers literals receiving a binding, and are then restricted by "magic" atoms that hold the
// bindings that can reach them; magic rules compute those atoms from the query's constants.
// A disjunctive rule is shifted (the other head atoms move into the body, negated) for each of
// its head atoms the query reaches, and restored afterwards. Adorned names are plain names plus
// "#" and the letters (path#bf), magic names add "magic#" in front (magic#path#bf); at the end
// the adornments are stripped again, only the magic predicates keep their names.
#pragma once

#include "model/rule.h"
#include "rewrite/subsumption.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kex {

struct MAGIC_SETTINGS {
    bool explicitly = false;           // asked for: a query that binds nothing is still rewritten
    bool optimised = false;            // restrict a disjunctive rule once per adornment
    bool subsumptionAfterward = false; // drop subsumed rules from the result
};

enum TARGET { all, allButSource, onlySource };

class MagicSets {
public:
    enum AG_TYPE { AG_QUERY = 0, AG_SINGLE_HEAD = 1, AG_DISJUNCTIVE_HEAD = 2 };
    // Where an adornment arose, compared by identity: a rule of the rules being rewritten, or
    // the query conjunction of a query without variables.
    struct ADORNMENT_GENERATOR {
        const void *generator = nullptr;
        const RULE *rule = nullptr; // the same rule, when the generator is one
        bool operator==(const ADORNMENT_GENERATOR &o) const { return generator == o.generator; }
    };
    struct SOURCE {
        AG_TYPE type = AG_QUERY;
        ADORNMENT_GENERATOR generator;
        unsigned long position = 0; // of the literal in the generator, 1-based, head first
        bool sourceCovered = true;
    };
    // A rule under adornment: its body keeps the order in which literals were placed,
    // negative literals among the positive ones.
    struct ADORNED_RULE {
        std::vector<ATOM> head;
        bool hasBody = false;
        std::vector<LITERAL> body;
    };
    using BOUND = std::vector<TERM>; // a sorted set of variables

    // The rewriting reads neither the constraints nor the weak constraints: it applies only
    // when the query handling added all of the former and there are none of the latter.
    MagicSets(RULES &rules, const CONJUNCTION *query, const MAGIC_SETTINGS &settings);

    // Rewrites the rules in place, or leaves them with the facts in front when the query binds
    // nothing. Returns false when the "#query" rule of a query with variables is gone: the
    // query then has no answer.
    bool rewrite(bool groundQuery);

    // Naming.
    static bool isAdorned(std::string_view name);
    static std::string getAdornment(std::string_view name);
    static std::string getUnadornedName(std::string_view name);
    static ATOM buildAdornedAtom(const ATOM &atom, std::string_view letters);
    static ATOM adornQueryAtom(const ATOM &atom);
    static bool hasBoundTermsIDB(const ATOM &atom);

    // Bound-variable bookkeeping.
    static void getBoundVars(const ATOM &atom, BOUND &bound, BOUND &free);
    static void updateBoundVars(BOUND &bound, const LITERAL &literal);
    static bool hasBoundTerms(const ATOM &atom, const BOUND &bound);
    static bool fullyBound(const LITERAL &literal, const BOUND &bound);
    static unsigned getNumberBoundTerms(const ATOM &atom, const BOUND &bound);
    static bool sameTerms(const ATOM &a, const ATOM &b);

    // Sideways information passing.
    static bool isPermissible(const LITERAL &literal, const BOUND &bound);
    static bool isPreferable(const LITERAL &l1, const LITERAL &l2, const BOUND &bound);

    // The worklist as insertPredicate left it, for tests.
    const std::vector<std::pair<uint32_t, TARGET>> &pending() const { return worklist; }
    const SOURCE *sourceOf(uint32_t predicate) const;
    void insertPredicate(const LITERAL &literal, unsigned long position, AG_TYPE type,
                         const ADORNMENT_GENERATOR &generator);
    ADORNED_RULE adornRule(const ADORNED_RULE &rule, uint32_t adornedPredicate, AG_TYPE type,
                           const ADORNMENT_GENERATOR &generator);

private:
    static ADORNED_RULE fromRule(const RULE &rule);
    static RULE toRule(const std::vector<ATOM> &head, bool hasHead,
                       const std::vector<LITERAL> &body, bool hasBody);
    static bool predIsInHead(std::string_view name, const std::vector<ATOM> &head);
    static unsigned long getLiteralPosition(const LITERAL &literal, const RULE *generator,
                                            AG_TYPE type);
    static ATOM getAtomByPos(const RULE &rule, unsigned long position);

    void adornAndAddLiteralToBody(const LITERAL &literal, std::vector<LITERAL> &body, AG_TYPE type,
                                  const ADORNMENT_GENERATOR &generator, const BOUND &bound,
                                  const BOUND &free);
    bool rewriteQuery(bool groundQuery, ADORNED_RULE &queryRule, RULES &seeds);
    RULES buildMagicQueryRules(const ADORNED_RULE &queryRule);
    RULES generate(const ADORNED_RULE &rule);
    ATOM magic(const ATOM &atom);
    RULE modify(ADORNED_RULE &rule, const std::vector<ATOM> &ruleHead);
    bool redundancy(const std::vector<ATOM> &head, const ATOM &atom, uint32_t adorned) const;
    static ADORNED_RULE shiftHead(const ATOM &atom, const RULE &rule);
    void handleAdornedRule(const ADORNED_RULE &adorned, const std::vector<ATOM> &head,
                           bool redundant);
    void processEntry(uint32_t name, TARGET target);
    RULES stripOffAdornments(const std::unordered_set<uint32_t> &names) const;
    long findInWorklist(uint32_t predicate) const;

    RULES *rules;
    unsigned long factCount = 0;
    const CONJUNCTION *query;
    MAGIC_SETTINGS settings;
    std::vector<std::pair<uint32_t, TARGET>> worklist; // taken from the back
    std::unordered_set<uint32_t> magicPredicates;
    std::unordered_map<uint32_t, SOURCE> sources;
    std::unordered_map<uint32_t, std::vector<unsigned long>> headIndex;

    // Without the optimised option the rules are only appended, never compared.
    UNSUBSUMED_RULES magicRules, modifiedRules;
};

// Whether an argument of a rule, a constraint or the query is a function term: magic sets
// would pass such terms as bound whatever they contain.
bool hasFunctionTerms(const RULES &rules, const CONSTRAINTS &constraints, const CONJUNCTION *query);

} // namespace kex
