// Rule safety.
//
// A statement can be instantiated only if each of its variables gets its values from the body:
// from a positive ordinary atom (at any depth of its arguments), from the output position of
// an arithmetic builtin, from an equality with a constant, or from an aggregate that assigns
// it. A literal "saves" the variables it binds that way.
//
// A body is safe when its literals can be admitted in some order: the literals that bind by
// themselves (positive ordinary atoms, "#int", assignment aggregates, negative literals without
// arguments) are admitted first; every other literal waits until the admitted ones save all the
// variables it needs, and the scan restarts at the first waiting literal after each admission.
// Since admission only adds saved variables, the outcome does not depend on the order.
//
// A negated builtin binds nothing: it saves no variable, and it waits until all its arguments
// are saved, inputs and output alike, as instantiation evaluates it only when fully bound.
//
// A rule is safe when its body is, and each head variable (also inside function terms) is saved
// by some body literal.
#pragma once

#include "model/rule.h"

#include <utility>
#include <vector>

namespace kex {

// Safety of a body: every literal that needs bound variables can have them bound by the others.
bool isSafe(const CONJUNCTION &body);
// Safety of a rule: its body is safe and binds every head variable.
bool isSafe(const RULE &rule);
// The same for a head and body that are not (yet) a RULE; body may be null.
bool isSafeBody(const CONJUNCTION &body);
bool isSafeRule(const DISJUNCTION &head, const CONJUNCTION *body);
// The weight and the level are each not a variable, or saved by the body.
bool safeWeights(const std::pair<TERM, TERM> &weightAndLevel, const CONJUNCTION &body);
// Some single literal of the body saves the variable.
bool Saves(const CONJUNCTION &body, const TERM &variable);

} // namespace kex
