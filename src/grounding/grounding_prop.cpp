/*
 * Grounds a program without variables in three passes over rules, constraints and weak
 * constraints, each statement giving at most one ground statement. transformConjunction settles
 * fact-only literals against edb, and groundHead interns head atoms. A constraint whose body is
 * settled true ends the call at once, so later weak constraints are never read. Weak constraints
 * also raise the shared MaxWeakConstraintLevel.
 */
#include "grounding/grounding_prop.h"

#include "model/program.h"
#include "model/unique_literals.h"

#include <iostream>

namespace kex {

namespace {

// The ground body that remains of body; false when a literal of a fact-only predicate makes
// it false for certain (atoms interned before that literal stay interned).
bool transformConjunction(const CONJUNCTION &body, const VATOMSET &edb, GCONJUNCTION &result) {
    UNIQUE_LITERALS<GLITERAL> unique(result);
    for (const LITERAL &l : body) {
        if (l.atom.getType() == PREDICATE_NAMES::TYPE_EDB) {
            // A fact-only literal holds when its atom's membership differs from its sign: p(a)
            // with p(a) absent gives false == false and drops the body, as does not p(a) with p(a)
            // present; a literal that holds is left out of result.
            if (edb.contains(l.atom) == l.negative) return false;
            continue;
        }
        unique.add(GLITERAL(GATOM(l.atom), l.negative));
    }
    return true;
}

GDISJUNCTION groundHead(const DISJUNCTION &head) {
    GDISJUNCTION ground;
    UNIQUE_GATOMS unique(ground);
    for (const ATOM &a : head)
        unique.add(GATOM(a));
    return ground;
}

} // namespace

bool GroundPropositionalInput(const RULES &rules, const CONSTRAINTS &constraints,
                              const WEAKCONSTRAINTS &weakConstraints, const VATOMSET &edb,
                              GRULES &groundRules, GCONSTRAINTS &groundConstraints,
                              GWEAKCONSTRAINTS &groundWeakConstraints,
                              GWEAKCONSTRAINTS &violatedWeakConstraints, bool instantiateOnly) {
    for (const RULE &r : rules) {
        // The head is interned first, also when the body drops the rule.
        GDISJUNCTION head = r.head ? groundHead(*r.head) : GDISJUNCTION();
        if (!r.body) {
            groundRules.emplace_back(std::move(head));
            continue;
        }
        GCONJUNCTION body;
        // A body made false by a fact literal drops the whole rule.
        if (!transformConjunction(*r.body, edb, body)) continue;
        // Every literal was settled true, so the rule is kept without a body, like a fact.
        if (body.empty())
            groundRules.emplace_back(std::move(head));
        else
            groundRules.emplace_back(std::move(head), std::move(body));
    }

    for (const CONSTRAINT &c : constraints) {
        GCONJUNCTION body;
        if (!transformConjunction(c.getBody(), edb, body)) continue;
        if (!body.empty()) {
            groundConstraints.emplace_back(std::move(body));
            continue;
        }
        // An empty remaining body means each literal held by the facts, so the constraint fails in
        // every answer set.
        if (instantiateOnly) {
            // The residual program must keep having no answer set.
            std::cout << "% A constraint will always be violated, " << std::endl
                      << "% so this program does not have any answer set." << std::endl
                      << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
            groundRules.clear();
            groundConstraints.clear();
        }
        return false;
    }

    for (const WEAKCONSTRAINT &w : weakConstraints) {
        GCONJUNCTION body;
        bool kept = transformConjunction(w.getBody(), edb, body);
        if (kept) {
            // A body settled entirely true is violated in every answer set, so its weight and
            // level go to violatedWeakConstraints.
            if (body.empty())
                violatedWeakConstraints.emplace_back(std::move(body), w.weight, w.level);
            else
                groundWeakConstraints.emplace_back(std::move(body), w.weight, w.level);
        }
        // The level counts even when the body was dropped.
        if (w.level.isInt() && static_cast<unsigned>(w.level.getInt()) > MaxWeakConstraintLevel)
            MaxWeakConstraintLevel = static_cast<unsigned>(w.level.getInt());
    }
    return true;
}

} // namespace kex
