/*
 * Finds, for one ordered rule body, the literal that first binds each variable and the literals
 * that bind variables reaching the ground rule, and uses them to decide how far the grounding walk
 * jumps back after a failed match or a found instance. Variable sets are bit masks with one bit
 * per variable number below MAX_VARIABLES. After a new order, resetStructures then
 * computeStructures must run before the GROUNDING moves read the binder tables. As the walk backs
 * up, the conflict set grows, and the caller's outputBinderLimit keeps a jump from going below an
 * output literal. backToLit undoes every literal it passes.
 */
#include "grounding/backjumping.h"

#include "grounding/grounding.h"
#include "model/aggregate.h"
#include "model/builtin.h"
#include "model/program.h"

#include <bit>
#include <cassert>

namespace kex {

VARIABLE_SET variablesOf(const TERM &t) {
    VARIABLE_SET s = 0;
    forEachVariable(t, [&](unsigned v) {
        // Higher variable numbers have no bit and drop out silently.
        if (v < MAX_VARIABLES) s |= VARIABLE_SET{1} << v;
    });
    return s;
}

// The variables of the literal at a position: an aggregate's global variables, every variable
// of any other literal.
static VARIABLE_SET literalVariables(const OrderedBody &body, unsigned position) {
    const LITERAL &l = body.literalAt(position);
    VARIABLE_SET s = 0;
    if (l.atom.isAggregate()) {
        // The global variables are looked up by the literal's position before reordering.
        for (unsigned v : body.globalVars(body.getOldIdxFromNewIdx(position)))
            if (v < MAX_VARIABLES) s |= VARIABLE_SET{1} << v;
        return s;
    }
    for (const TERM &t : l.atom.getParams())
        s |= variablesOf(t);
    return s;
}

BACKJUMPING::BACKJUMPING(const OrderedBody &body, VARIABLE_SET headVars)
    : literalCount(static_cast<int>(body.getSize())),
      variableCount(static_cast<int>(body.getMaxVariable()) + 1), binder(variableCount, -1),
      closestBinder(literalCount, -1), closestBinderOV(literalCount, -1), outputVars(headVars),
      outputLiterals(literalCount, 0), variablesAt(literalCount, 0), boundAt(literalCount, 0),
      passOver(literalCount, 0) {}

void BACKJUMPING::resetStructures(const OrderedBody &body) {
    // A new order of the same literals: the output variables stay what they were.
    variableCount = static_cast<int>(body.getMaxVariable()) + 1;
    binder.assign(variableCount, -1);
    closestBinder.assign(literalCount, -1);
    closestBinderOV.assign(literalCount, -1);
    outputLiterals.assign(literalCount, 0);
    variablesAt.assign(literalCount, 0);
    boundAt.assign(literalCount, 0);
    passOver.assign(literalCount, 0);
    conflictSet = 0;
    greatestBinderOV = -1;
}

void BACKJUMPING::computeStructures(const OrderedBody &body, const bool *allTrue,
                                    const bool *solved, TYPECLAUSE kind) {
    VARIABLE_SET bound = 0;
    for (int i = 0; i < literalCount; ++i) {
        unsigned position = static_cast<unsigned>(i);
        const LITERAL &l = body.literalAt(position);
        variablesAt[i] = literalVariables(body, position);
        // Only aggregates and builtins other than BUILTIN_INT can be passed over; a jump that
        // lands on one moves further back.
        passOver[i] =
            l.atom.isAggregate() || (l.atom.isBuiltin() && l.atom.getBuiltinID() != BUILTIN_INT);
        // A negative literal binds nothing, so it never appears in binder.
        if (!l.negative) computeBinders(body, i, bound);
        computeClosestBinderVars(i);
        // In a weak constraint, every body variable counts as output.
        if (kind == CLAUSE_WEAKCONSTRAINT)
            outputVars |= variablesAt[i];
        else
            computeOutputVars(body, i, allTrue, solved);
    }
    computeOutputLiterals();
    computeClosestBinderOV();
    greatestBinderOV = computeGreatestBinderOV();
}

// Worked example: with p(X,Y) at 0 and q(Y,Z) at 1, boundAt[0] is {X,Y}, boundAt[1] is {Z}, and
// binder[Z] is 1.
void BACKJUMPING::computeBinders(const OrderedBody &body, int position, VARIABLE_SET &bound) {
    assert(position >= 0 && position < literalCount);
    const ATOM &a = body.literalAt(static_cast<unsigned>(position)).atom;
    VARIABLE_SET marks = 0;
    if (a.isAggregate()) {
        const AGGREGATEATOM &agg = a.getAggregate();
        // An aggregate binds only the lower guard of an assignment. Its other variables must
        // already be bound.
        if (agg.assignment) marks = variablesOf(agg.lowerGuard);
    } else if (a.hasParams()) {
        marks = variablesAt[position];
    }
    VARIABLE_SET fresh = marks & ~bound;
    bound |= fresh;
    boundAt[position] = fresh;
    for (VARIABLE_SET s = fresh; s; s &= s - 1) {
        int v = std::countr_zero(s);
        if (v < variableCount) binder[v] = position;
    }
}

// When this runs, binder is filled only for earlier positions, so the result is below position or
// -1. In the example above, closestBinder[1] is 0, through Y.
void BACKJUMPING::computeClosestBinderVars(int position) {
    int best = -1;
    for (VARIABLE_SET s = variablesAt[position]; s; s &= s - 1) {
        int v = std::countr_zero(s);
        if (v >= variableCount) continue;
        int b = binder[v];
        if (b != position && b > best) best = b;
    }
    closestBinder[position] = best;
}

void BACKJUMPING::computeOutputVars(const OrderedBody &body, int position, const bool *allTrue,
                                    const bool *solved) {
    const ATOM &a = body.literalAt(static_cast<unsigned>(position)).atom;
    // A builtin leaves no trace in the ground rule: its variables matter only where other
    // literals or the head carry them.
    if (a.isBuiltin()) return;
    uint32_t p = a.isAggregate() ? innerAtom(a).getIndex() : a.getIndex();
    // A literal over a predicate that is both solved and all true leaves the ground rule, so only
    // then do its variables stay out of the output.
    if (!solved[p] || !allTrue[p]) outputVars |= variablesAt[position];
}

void BACKJUMPING::computeOutputLiterals() {
    for (VARIABLE_SET s = outputVars; s; s &= s - 1) {
        int v = std::countr_zero(s);
        if (v < variableCount && binder[v] >= 0) outputLiterals[binder[v]] = 1;
    }
}

void BACKJUMPING::computeClosestBinderOV() {
    int last = -1;
    for (int i = 0; i < literalCount; ++i) {
        // The value is strictly earlier: an output literal does not count for itself.
        closestBinderOV[i] = last;
        if (outputLiterals[i]) last = i;
    }
}

int BACKJUMPING::computeGreatestBinderOV() const {
    for (int i = literalCount - 1; i >= 0; --i)
        if (outputLiterals[i]) return i;
    return -1;
}

// Only binders before position count, so each step of a jump goes strictly backward.
int BACKJUMPING::computeClosestBinderCS(int position) const {
    int best = -1;
    for (VARIABLE_SET s = conflictSet; s; s &= s - 1) {
        int v = std::countr_zero(s);
        if (v >= variableCount) continue;
        int b = binder[v];
        if (b < position && b > best) best = b;
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// The moves of the walk

VARIABLE_SET GROUNDING::computeHeadVars(const RULE &rule) {
    VARIABLE_SET s = 0;
    for (const ATOM &h : *rule.head) {
        if (h.isAggregate()) continue;
        for (const TERM &t : h.getParams())
            s |= variablesOf(t);
    }
    return s;
}

// Walks from current down to target inclusive, and current ends at target, or at 0 when target is
// -1. For example, current 4 and target 2 undo literals 4, 3 and 2 and leave current at 2.
void GROUNDING::backToLit(const OrderedBody &body, unsigned &current, int target) {
    assert(current < body.getSize() && current < walkCells.size() && target >= -1);
    if (static_cast<int>(current) < target) return;
    for (int i = static_cast<int>(current); i >= target && i >= 0; --i) {
        unsigned position = static_cast<unsigned>(i);
        const LITERAL &l = body.literalAt(position);
        if (l.atom.isAggregate()) {
            AGGREGATEATOM &agg = workingAggregate(l);
            if (agg.assignment && agg.lowerGuard.isVar())
                substitution[agg.lowerGuard.value] = TERM::nullconst();
            resetAggregate(l);
        } else if (needsCell(l)) {
            Restore(walkCells[position]);
        }
        if (i != 0 && i > target) --current;
    }
}

int GROUNDING::failureTarget(BACKJUMPING &bj, int p, bool arrivedForward, int &outputBinderLimit) {
    // The first literal has nothing before it, so a failure there ends the walk.
    if (p == 0) return -1;
    if (arrivedForward) return closestBinderTarget(bj, p);
    bj.addToConflictSet(p);
    int t = bj.computeClosestBinderCS(p);
    // The target is never lower than outputBinderLimit, the output literal this failure must not
    // jump past.
    if (t <= outputBinderLimit) t = outputBinderLimit;
    while (bj.passedOver(t)) {
        bj.addToConflictSet(t);
        if (t == outputBinderLimit) outputBinderLimit = bj.closestBinderOV[t];
        t = std::max(outputBinderLimit, bj.computeClosestBinderCS(t));
    }
    // Once the jump lands on the limit, the limit moves down to the previous output literal for
    // later jumps.
    if (t != -1 && t == outputBinderLimit) outputBinderLimit = bj.closestBinderOV[t];
    assert(t >= -1 && t < p);
    return t;
}

int GROUNDING::closestBinderTarget(BACKJUMPING &bj, int p) {
    assert(p >= 0 && p < bj.literalCount);
    bj.addToConflictSet(p);
    int t = bj.closestBinder[p];
    while (bj.passedOver(t)) {
        bj.addToConflictSet(t);
        t = bj.computeClosestBinderCS(t);
    }
    return t;
}

bool GROUNDING::backFromSolutionFound(const OrderedBody &body, unsigned &current, BACKJUMPING &bj,
                                      int &outputBinderLimit) {
    // The later literals bind no output variable, so their other matches could only repeat the
    // instance just found. The walk therefore resumes at the last output literal.
    int t = bj.greatestBinderOV;
    outputBinderLimit = t;
    while (bj.passedOver(t)) {
        bj.addToConflictSet(t);
        outputBinderLimit = bj.closestBinderOV[t];
        t = std::max(bj.computeClosestBinderCS(t), outputBinderLimit);
    }
    // Returns true when no literal is left to resume, after everything is undone.
    if (t == -1) {
        backToLit(body, current, -1);
        return true;
    }
    assert(t >= 0 && t <= static_cast<int>(current));
    outputBinderLimit = bj.closestBinderOV[t];
    backToLit(body, current, t);
    return false;
}

} // namespace kex
