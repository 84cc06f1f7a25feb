#include "driver/query.h"

#include "driver/globals.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace kex {

namespace {

// No variable among the arguments, nested function terms included.
bool isGroundLiteral(const LITERAL &literal) {
    for (const TERM &t : literal.atom.getParams())
        if (!t.isGround()) return false;
    return true;
}

// The largest variable number among the literal's arguments and inside its function terms.
unsigned largestVariable(const LITERAL &literal) {
    unsigned largest = 0;
    for (const TERM &t : literal.atom.getParams()) {
        if (t.isVar()) {
            largest = std::max(largest, t.value);
        } else if (t.isFunction()) {
            std::set<TERM> vars;
            t.getFunction().getFunctionVars(vars);
            for (const TERM &v : vars)
                largest = std::max(largest, v.value);
        }
    }
    return largest;
}

void pushInternalConstraint(CONJUNCTION &&body) {
    CONSTRAINT c(std::move(body));
    c.internal = true;
    Constraints.push_back(std::move(c));
}

// A constraint of the query, counted and marked: magic sets accept no other constraint.
void addInternalConstraint(CONJUNCTION &&body, unsigned &counter) {
    pushInternalConstraint(std::move(body));
    Constraints.back().queryConstraint = true;
    ++counter;
}

// ":- not L." for a positive literal L, ":- A." for "not A".
void addInvertedLiteralConstraint(const LITERAL &literal, unsigned &counter) {
    CONJUNCTION body;
    body.add(LITERAL(literal.atom, !literal.negative));
    addInternalConstraint(std::move(body), counter);
}

bool isExistential(unsigned variable) {
    if (!ExistentQuantQueryVars) return false;
    for (const TERM &t : *ExistentQuantQueryVars)
        if (t.isVar() && t.value == variable) return true;
    return false;
}

} // namespace

bool createConstraint(unsigned long n) {
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    const std::string negative = predicates.getName(n);
    const std::string positive = negative.starts_with("-") ? negative.substr(1) : negative;
    unsigned arity = predicates.arity[n];
    auto [p, known] = predicates.find(positive);
    if (known && predicates.arity[p] != arity) {
        std::cout.flush();
        std::cerr << positive << " and " << negative << " seen with different arities ("
                  << predicates.arity[p] << " and " << arity << ", respectively)." << std::endl;
        return false;
    }
    std::vector<TERM> arguments;
    if (arity > 0) IsConstraintsGround = false;
    for (unsigned i = 0; i < arity; ++i)
        arguments.push_back(TERM::variable(i));
    if (predicates.type[n] == PREDICATE_NAMES::TYPE_UNKNOWN) return true;
    ATOM positiveAtom;
    if (!ATOM::getAtomByPredName(positive, arguments, positiveAtom)) return true;
    if (predicates.type[positiveAtom.getIndex()] == PREDICATE_NAMES::TYPE_UNKNOWN) return true;
    CONJUNCTION body;
    body.add(LITERAL(positiveAtom, false));
    body.add(LITERAL(ATOM(static_cast<uint32_t>(n), arguments), false));
    pushInternalConstraint(std::move(body));
    return true;
}

bool HandleQuery(unsigned &counter) {
    if (!Query) {
        if (OptionFrontend == FRONTEND_BRAVE || OptionFrontend == FRONTEND_CAUTIOUS) {
            std::cout.flush();
            std::cerr << "No query supplied. Cannot continue." << std::endl;
            return false;
        }
        return true;
    }
    unsigned largest = 0;
    for (const LITERAL &literal : *Query) {
        // An aggregate has no arguments to test, so it could pass for ground; no mode can
        // answer such a query.
        if (literal.atom.isAggregate()) {
            std::cout.flush();
            std::cerr << "Aggregates are not supported in queries." << std::endl;
            return false;
        }
        if (!isGroundLiteral(literal)) {
            IsQueryGround = false;
            largest = std::max(largest, largestVariable(literal));
        }
    }

    switch (OptionFrontend) {
    case FRONTEND_CAUTIOUS: // an answer set violating the query is a counter-example
        if (IsQueryGround) {
            addInternalConstraint(CONJUNCTION(*Query), counter);
            return true;
        }
        break;
    case FRONTEND_BRAVE: // only answer sets satisfying the ground part remain
        for (const LITERAL &literal : *Query)
            if (isGroundLiteral(literal)) addInvertedLiteralConstraint(literal, counter);
        if (IsQueryGround) return true;
        break;
    default:
        if (!IsQueryGround) {
            std::cout.flush();
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning."
                      << std::endl;
            return false;
        }
        for (const LITERAL &literal : *Query)
            addInvertedLiteralConstraint(literal, counter);
        return true;
    }

    std::vector<TERM> arguments;
    for (unsigned v = 0; v <= largest; ++v) {
        if (isExistential(v)) continue;
        arguments.push_back(TERM::variable(v));
        IsQueryBoolean = false;
    }
    DISJUNCTION head;
    head.add(ATOM("#query", std::span<const TERM>(arguments), PREDICATE_NAMES::TYPE_IDB));
    IDB.emplace_back(std::move(head), CONJUNCTION(*Query));

    if (IsQueryBoolean) {
        // Every variable is existential: the query holds in an answer set exactly when the
        // propositional "#query" does, so constrain it as a ground query would be.
        CONJUNCTION body;
        body.add(LITERAL(ATOM("#query", std::span<const TERM>(), PREDICATE_NAMES::TYPE_IDB),
                         OptionFrontend == FRONTEND_BRAVE));
        addInternalConstraint(std::move(body), counter);
    }
    return true;
}

} // namespace kex
