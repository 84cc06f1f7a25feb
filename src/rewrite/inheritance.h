// Objects and inheritance turned into plain facts and rules of the default object.
//
// An atom of a predicate that has a strong-negation twin (a complement) gets its object as an
// extra first argument: the object's name in facts and heads, one fresh variable per body. The
// bodies that the query handling made get one fresh variable per literal instead, as the
// literals of a query may hold in different objects; so do the rules the reader made for
// aggregate conjunctions, and an atom left inside an aggregate reads any object through the
// projection below, so that a value held in two objects is one element. The
// facts __prec(o, a) say that a is a proper ancestor of o. An atom that a descendant
// contradicts is defeasible in its object; for each such predicate p the rule
//
//     __ovrp(o, X...) :- complement(Y, X...), __prec(Y, o).
//
// says that p(X...) of o is overridden by a more specific object Y, and a rule of o whose head
// atoms are all defeasible is guarded by "not __ovrK(o, X...)", where __ovrK holds when every
// head atom is overridden. A defeasible fact is such a rule with no body of its own, so its
// predicate becomes rule-defined and its other facts move to the true part of I. A negative body
// literal "not p(t)" of such a predicate becomes "not __projp(t)", __projp dropping the object
// argument: no object derives p(t).
//
// Rules are walked by index up to the end they had when their object's turn came; what the pass
// appends is never rewritten again. The object variable of a rule, constraint or weak
// constraint is one above every variable it holds, nested ones included, so it never captures
// one of them.
#pragma once

#include "model/program.h"

#include <string>
#include <vector>

namespace kex {

// Numbers the guarded rules of the run ("__ovr" and the number); never reset.
extern unsigned RuleID;

// The containers the pass reads and extends: the default object's facts and rules, the
// interpretation whose true part holds the facts of rule-defined predicates, and the
// constraints.
struct OBJECT_PROGRAM {
    RULES &rules;
    VATOMSET &facts;
    INTERPRET &interpretation;
    CONSTRAINTS &constraints;
    WEAKCONSTRAINTS &weakConstraints;
};

enum INHERITANCE_RESULT {
    INHERITANCE_DONE,
    INHERITANCE_FAILED, // the message tells why; the program is of no further use
};

// The whole pass over the objects, the default object first. An arity clash of a generated
// atom or a rule left without a free variable number fails the pass.
INHERITANCE_RESULT InheritanceRewriting(const std::vector<OID> &objects, OBJECT_PROGRAM &program,
                                        std::string &message);

// Inserts term as the first argument of the atom; raises the predicate's stored arity by one
// when it still equals the atom's old number of arguments.
void addOIDParam(ATOM &atom, const TERM &term);

} // namespace kex
