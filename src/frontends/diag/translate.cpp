// The translation of a diagnosis problem into one program whose answer sets are the diagnoses.
//
// For hypotheses h_1..h_n and observations, the theory gets
//   abductive:  h_i :- _sol(i).       :- not o.  (o observed)   :- o.  ("not o" observed)
//   Reiter's:   o.  (o observed)      :- o.  ("not o" observed)
//               h_i :- _sol(i).       :- h_i, not _sol(i).
// and a guess: "_sol(i) v _notsol(i)." per hypothesis, or "_sol(1) v ... v _sol(n)." for
// single errors. Minimal cost adds ":~ h_i. [w_i:1]"; the subset-minimal modes add the worlds
// of minimal.cpp. Hypothesis numbers are symbolic constants named by the decimal number.
//
// A problem the encoding cannot handle is refused before anything is added: one message on
// standard error and status 1.
#include "frontends/diag/diagnosis.h"
#include "model/failure.h"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <string>

namespace kex {

namespace {

const char *const SOL = "_sol";
const char *const NOT_SOL = "_notsol";
const char *const AB = "ab";

[[noreturn]] void refuse(const char *message) {
    endWithMessage(EXIT_STATUS_ERROR, message);
}

ATOM numbered(const char *predicate, size_t i) {
    TERM number = TERM::constant(std::to_string(i));
    return ATOM(predicate, std::span<const TERM>(&number, 1), PREDICATE_NAMES::TYPE_IDB);
}

CONJUNCTION conjunction(LITERAL literal) {
    CONJUNCTION body;
    body.add(literal);
    return body;
}

void addInternalConstraint(CONSTRAINTS &constraints, CONJUNCTION &&body) {
    CONSTRAINT &c = constraints.emplace_back(std::move(body));
    c.internal = true;
}

bool isAb(const ATOM &atom) {
    return atom.getName() == AB;
}

// The literals of a rule body or constraint, or none.
std::span<const LITERAL> literals(const CONJUNCTION *body) {
    if (body == nullptr || body->empty()) return {};
    return {&(*body)[0], body->size()};
}

// The pairs whose consistency constraint follows the translation (both predicates used, with one
// arity: a clash of arities ends the run there) and that the worlds copy: one of them is
// rule-defined. Facts alone are the same in every world, and the diagnosis itself tests them.
std::vector<COMPLEMENT> complementPairs(const std::set<unsigned long> &strongNegations) {
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    std::vector<COMPLEMENT> pairs;
    for (unsigned long n : strongNegations) {
        const std::string &name = predicates.getName(n);
        assert(name.starts_with("-"));
        auto [p, known] = predicates.find(std::string_view(name).substr(1));
        if (!known || predicates.arity[p] != predicates.arity[n]) continue;
        if (predicates.type[n] == PREDICATE_NAMES::TYPE_UNKNOWN ||
            predicates.type[p] == PREDICATE_NAMES::TYPE_UNKNOWN)
            continue;
        if (predicates.type[n] == PREDICATE_NAMES::TYPE_EDB &&
            predicates.type[p] == PREDICATE_NAMES::TYPE_EDB)
            continue;
        pairs.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(n)});
    }
    return pairs;
}

// The tests that the world encoding needs beyond those of each kind: no aggregate (a world copy
// extends an atom's arguments, which an aggregate does not have) and room for the world
// variable in every copied statement, the consistency constraints of complements included.
void checkWorldCopies(const RULES &rules, size_t theoryRules, const CONSTRAINTS &constraints,
                      size_t theoryConstraints, bool copyConstraints,
                      std::span<const COMPLEMENT> complements) {
    auto hasAggregate = [](std::span<const LITERAL> ls) {
        for (const LITERAL &l : ls)
            if (l.atom.isAggregate()) return true;
        return false;
    };
    for (size_t i = 0; i < theoryRules; ++i)
        if (hasAggregate(literals(rules[i].body.get())))
            refuse("Cannot perform minimal diagnostic reasoning for theories with aggregates.");
    for (size_t i = 0; i < theoryConstraints; ++i)
        if (hasAggregate(literals(&constraints[i])))
            refuse("Cannot perform minimal diagnostic reasoning for theories with aggregates.");
    const char *tooMany =
        "Cannot perform minimal diagnostic reasoning for rules with 60 variables.";
    for (size_t i = 0; i < theoryRules; ++i)
        if (worldVariable(rules[i].head.get(), rules[i].body.get()) >= MAX_VARIABLES)
            refuse(tooMany);
    if (copyConstraints) {
        for (size_t i = 0; i < theoryConstraints; ++i)
            if (worldVariable(nullptr, &constraints[i]) >= MAX_VARIABLES) refuse(tooMany);
        for (const COMPLEMENT &c : complements)
            if (ATOM::Predicates().arity[c.positive] >= MAX_VARIABLES) refuse(tooMany);
    }
}

void checkAbductiveMinimal(const RULES &rules, size_t theoryRules,
                           const std::vector<LITERAL> &observations, const CONSTRAINTS &constraints,
                           size_t theoryConstraints) {
    for (size_t i = 0; i < theoryRules; ++i)
        if (rules[i].isDisjunctive())
            refuse("Cannot perform minimal diagnostic reasoning for disjunctive theories -- that "
                   "task is $Sigma^P_3$ hard!");
    // The worlds leave the constraints out, which is sound only while dropping a hypothesis
    // cannot violate one: no negation in them either.
    bool negation = false;
    for (size_t i = 0; i < theoryRules && !negation; ++i)
        negation = rules[i].body && rules[i].body->negativeSize() != 0;
    for (const LITERAL &o : observations)
        negation |= o.negative;
    for (size_t i = 0; i < theoryConstraints && !negation; ++i)
        negation = constraints[i].negativeSize() != 0;
    if (negation)
        refuse("Minimal diagnostic reasoning not yet implemented for theories with negation or "
               "negative observations.");
    checkWorldCopies(rules, theoryRules, constraints, theoryConstraints, false, {});
}

void checkReiter(const std::vector<WEIGHTEDATOM> &hypotheses, const RULES &rules,
                 const CONSTRAINTS &constraints, bool minimal,
                 std::span<const COMPLEMENT> complements) {
    for (const WEIGHTEDATOM &h : hypotheses)
        if (!isAb(h.atom))
            refuse("Cannot perform Reiter diagnostic reasoning for hypotheses with predicate "
                   "different from \"ab\".");
    for (const RULE &r : rules) {
        if (minimal) {
            if (r.isDisjunctive())
                refuse("Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive "
                       "theories.");
            for (const ATOM &h : *r.head)
                if (isAb(h))
                    refuse("\"ab\" may not be used as a head literal for Reiter subset minimal "
                           "diagnostic reasoning.");
            if (r.body)
                for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
                    if (isAb(l->atom))
                        refuse("\"ab\" may not be used in the positive body for Reiter subset "
                               "minimal diagnostic reasoning.");
        }
        if (r.body)
            for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l)
                if (!isAb(l->atom))
                    refuse("Cannot perform Reiter diagnostic reasoning for theories with negative "
                           "body literals different from \"ab\".");
    }
    for (const CONSTRAINT &c : constraints)
        for (auto l = c.neg_begin(); l != c.neg_end(); ++l)
            if (!isAb(l->atom))
                refuse("Cannot perform Reiter diagnostic reasoning for theories with constraints "
                       "with negative body literals different from \"ab\".");
    if (minimal)
        checkWorldCopies(rules, rules.size(), constraints, constraints.size(), true, complements);
}

} // namespace

void CreateGeneralRule(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        DISJUNCTION head;
        head.add(hypotheses[i - 1].atom);
        rules.emplace_back(std::move(head), conjunction(LITERAL(numbered(SOL, i), false)));
    }
}

void CreateGeneralGuess(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses) {
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        DISJUNCTION head;
        head.add(numbered(SOL, i));
        head.add(numbered(NOT_SOL, i));
        rules.emplace_back(std::move(head));
    }
}

void CreateSingleErrorGuess(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses) {
    if (hypotheses.empty())
        refuse("Cannot perform single error diagnostic reasoning without hypotheses.");
    DISJUNCTION head;
    head.atoms.reserve(hypotheses.size());
    for (size_t i = 1; i <= hypotheses.size(); ++i)
        head.add(numbered(SOL, i));
    rules.emplace_back(std::move(head));
}

void CreateDiagnosis(RULES &rules, CONSTRAINTS &constraints, WEAKCONSTRAINTS &weakConstraints,
                     const std::vector<WEIGHTEDATOM> &hypotheses,
                     const std::vector<LITERAL> &observations, bool queryPresent,
                     const VATOMSET &facts, const std::set<unsigned long> &strongNegations,
                     const DIAG_SETTINGS &settings) {
    assert(settings.kind == DIAG_ABDUCTIVE || settings.kind == DIAG_REITER);
    if (queryPresent) refuse("Cannot perform diagnostic reasoning in the presence of a query.");
    const size_t theoryRules = rules.size();
    const size_t theoryConstraints = constraints.size();
    const bool minimal = settings.variant == DIAG_MINIMAL;
    const bool single = settings.variant == DIAG_SINGLE;

    if (settings.kind == DIAG_ABDUCTIVE) {
        if (minimal)
            checkAbductiveMinimal(rules, theoryRules, observations, constraints, theoryConstraints);
        CreateGeneralRule(rules, hypotheses);
        for (const LITERAL &o : observations)
            addInternalConstraint(constraints, conjunction(LITERAL(o.atom, !o.negative)));
        if (single) {
            CreateSingleErrorGuess(rules, hypotheses);
        } else {
            CreateGeneralGuess(rules, hypotheses);
            if (settings.variant == DIAG_MINCOST) {
                // The reader keeps weights at most 2147483, so the thousandfold fits.
                const TERM level = TERM::integer(1);
                for (const WEIGHTEDATOM &h : hypotheses) {
                    assert(h.weight >= 0 && h.weight <= 2147483);
                    weakConstraints.emplace_back(conjunction(LITERAL(h.atom, false)),
                                                 TERM::integer(h.weight * 1000), level);
                }
            }
            if (minimal)
                RewritePos(rules, theoryRules, hypotheses, observations, constraints,
                           theoryConstraints, facts, {}, false);
        }
    } else {
        // Only Reiter's worlds can clash where the diagnosis does not: an abductive theory of
        // the minimal mode has no negation, so a world, which assumes less, derives less.
        const std::vector<COMPLEMENT> complements =
            minimal ? complementPairs(strongNegations) : std::vector<COMPLEMENT>();
        checkReiter(hypotheses, rules, constraints, minimal, complements);
        for (const LITERAL &o : observations) {
            if (o.negative) {
                addInternalConstraint(constraints, conjunction(LITERAL(o.atom, false)));
            } else {
                DISJUNCTION head;
                head.add(o.atom);
                rules.emplace_back(std::move(head));
            }
        }
        CreateGeneralRule(rules, hypotheses);
        for (size_t i = 1; i <= hypotheses.size(); ++i) {
            CONJUNCTION body;
            body.add(LITERAL(hypotheses[i - 1].atom, false));
            body.add(LITERAL(numbered(SOL, i), true));
            addInternalConstraint(constraints, std::move(body));
        }
        if (single) {
            CreateSingleErrorGuess(rules, hypotheses);
        } else {
            CreateGeneralGuess(rules, hypotheses);
            if (minimal)
                RewritePos(rules, theoryRules, hypotheses, observations, constraints,
                           theoryConstraints, facts, complements, true);
        }
    }
    prepareDiagnosisOutput(hypotheses, settings);
}

} // namespace kex
