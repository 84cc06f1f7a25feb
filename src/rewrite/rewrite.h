// Source-to-source passes over the non-ground program, run between reading and instantiation.
//
// Every pass works on the containers it is given and takes its switches as a REWRITE_SETTINGS
// value that the driver fills from its options; a pass never ends the run itself but reports
// to the driver what it found.
//
// Basic rewriting (rewrite.cpp) rests on one observation: a predicate that no fact and no rule
// head defines (kind TYPE_UNKNOWN) is false in every answer set. A positive body literal of
// such a predicate makes the body false, so the rule or constraint goes; a negative one is true,
// so the literal goes. Outside well-founded mode a head atom that also occurs negated in its
// own body can never be derived and leaves the head. In the same walk the pass computes the
// program-shape flags the pipeline branches on.
//
// Projection (projection.cpp) replaces a positive body literal whose variables partly occur
// nowhere else in its rule by an auxiliary atom over the remaining variables, defined by an
// auxiliary rule, and pushes builtins over the variables of one literal into that literal's
// auxiliary rule. Equal projections share one auxiliary predicate, found by its name.
#pragma once

#include "model/rule.h"

namespace kex {

// The switches of the rewriting passes.
struct REWRITE_SETTINGS {
    bool basicRewrite = true; // simplify rules and constraints on undefined predicates
    bool deleteRules = true;  // delete rules and constraints with a literal that never holds
    bool wellFounded = false; // keep head atoms that occur negated in the body
    bool factsFollow = false; // facts are read later: a predicate without kind may still get some
    bool instantiate = false; // a constraint left without literals stays for instantiation
};

// What the shape of the program is after basic rewriting. A flag once set stays set, also
// when the rule whose literal set it was deleted afterwards.
struct PROGRAM_SHAPE {
    bool hasBuiltins = false;         // some literal is a builtin
    bool hasAggregates = false;       // some literal is an aggregate
    bool hasNegativeLiterals = false; // negation as failure survives in a rule or constraint
    bool queryRuleRemoved = false;    // the rule that defines "#query" was deleted
};

enum BASIC_REWRITING_RESULT {
    REWRITING_DONE,
    REWRITING_NO_ANSWER_SET, // a constraint was left without literals: it is always violated
};

// Basic rewriting over the rules, then the constraints (those the rule phase turned out
// included), then the weak constraints, which it only reads. A deleted rule or constraint is
// replaced by the last one of its vector, which is examined next. On REWRITING_NO_ANSWER_SET
// the pass stopped at the emptied constraint; the program is then of no further use.
BASIC_REWRITING_RESULT BasicRewriting(RULES &rules, CONSTRAINTS &constraints,
                                      const WEAKCONSTRAINTS &weakConstraints,
                                      const REWRITE_SETTINGS &settings, PROGRAM_SHAPE &shape);

// Projection of the rules present at entry; auxiliary rules are appended to rules.
void ProjectionRewriting(RULES &rules);
// Projection of the constraints; their auxiliary rules are appended to rules.
void ProjectionRewriting(CONSTRAINTS &constraints, RULES &rules);

} // namespace kex
