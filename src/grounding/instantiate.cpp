// Rule instantiation: the body walk and the semi-naive bookkeeping around it.
//
// The walk goes through the ordered body position by position. A positive literal takes its
// next matching candidate from its cell; a negative literal, a builtin or an aggregate is
// tried once per arrival. When every literal holds, the instance goes to the emitter and the
// walk goes back by the solution jump; when a literal has nothing (more), by the failure jump
// (backjumping.h). Going back undoes what each literal on the way bound. The chronological
// walk (a setting of the tests and benchmarks, to compare against) retries the last literal
// after an emission and steps back one literal after a failure instead.
#include "grounding/grounding.h"
#include "model/builtin.h"
#include "model/program.h"

#include <cassert>

namespace kex {

void GROUNDING::InstantiateRule(const RULE &rule, bool exitRule, bool &newAtoms, unsigned iteration,
                                unsigned component) {
    if (!rule.hasBody()) {
        AddToGroundIDB(rule, newAtoms, component);
        return;
    }
    const CONJUNCTION &body = *rule.body;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        if (it->atom.getType() == PREDICATE_NAMES::TYPE_UNKNOWN) return;
    OrderedBody ordered(body, extensionSize.get(), deltaCount, solved.get(), allTrue.get(),
                        exitRule, iteration, *dictionary, settings);
    auto invalid = [&] {
        if (ordered.invalidAggregate())
            status = GROUNDING_AGGREGATE_ERROR;
        else if (ordered.invalidBuiltin())
            status = GROUNDING_BUILTIN_ERROR;
        return status != GROUNDING_OK;
    };
    if (invalid()) return;
    if (exitRule) {
        if (ordered.noGround()) return;
    } else {
        while (ordered.noGround()) {
            if (ordered.atEnd()) return;
            ordered.Reorder();
            if (invalid()) return;
        }
    }
    InstantiateBody<RULE>(ordered, CLAUSE_RULE, exitRule, rule, newAtoms,
                          &GROUNDING::AddToGroundIDB, component, computeHeadVars(rule));
}

template <class CLAUSE>
void GROUNDING::InstantiateBody(OrderedBody &body, TYPECLAUSE kind, bool exitRule,
                                const CLAUSE &clause, bool &newAtoms, EMITTER<CLAUSE> emitter,
                                unsigned component, VARIABLE_SET headVars) {
    unsigned n = body.getSize();
    if (n == 0) {
        (this->*emitter)(clause, newAtoms, component);
        return;
    }
    if (walkCells.size() < n) walkCells.resize(n);

    auto open = [&](unsigned p) {
        assert(p < n && p < walkCells.size());
        const LITERAL &l = body.literalAt(p);
        cell &c = walkCells[p];
        c.tested = false;
        if (!needsCell(l)) return;
        int indexed = -1;
        if (!l.atom.isBuiltin())
            indexed = chooseParameter(l.atom, static_cast<int>(p), body.getBinders(),
                                      body.isRecursivePred(l));
        openCell(c, l, body.considerAt(p), indexed);
    };
    enum OUTCOME { HOLDS, FAILS, VIOLATED };
    // Whether the literal at p holds with a (further) binding.
    auto tryAt = [&](unsigned p) {
        ++literalTries;
        const LITERAL &l = body.literalAt(p);
        cell &c = walkCells[p];
        if (l.atom.isAggregate()) {
            if (c.tested) return FAILS;
            c.tested = true;
            bool matched = MatchAggregate(l);
            if (checkViolatedAggregate(l)) return VIOLATED;
            return matched && status == GROUNDING_OK ? HOLDS : FAILS;
        }
        if (l.atom.isBuiltin()) {
            bool functional = BUILTIN_TYPE::lookup(l.atom.getIndex())->isFunctional();
            if (functional || l.negative) {
                if (c.tested) return FAILS;
                c.tested = true;
            }
            return MatchBuiltin(l, functional ? nullptr : &c) != l.negative ? HOLDS : FAILS;
        }
        if (l.negative) {
            if (c.tested) return FAILS;
            c.tested = true;
            return negativeLiteralIsFalse(l) ? FAILS : HOLDS;
        }
        return Match(l, c) ? HOLDS : FAILS;
    };

    BACKJUMPING bj(body, headVars);
    auto prepare = [&] {
        computeIndices(body);
        bj.computeStructures(body, allTrue.get(), solved.get(), kind);
    };
    prepare();
    walkBody = &body;
    int outputBinderLimit = -1;
    bool arrivedForward = true;
    unsigned p = 0;
    open(0);
    for (;;) {
        assert(p < n);
        OUTCOME outcome = tryAt(p);
        if (status != GROUNDING_OK) break;
        if (outcome == HOLDS) {
            bj.deleteFromConflictSet(static_cast<int>(p));
            if (p + 1 < n) {
                open(++p);
                arrivedForward = true;
                continue;
            }
            (this->*emitter)(clause, newAtoms, component);
            if (status != GROUNDING_OK) break;
            arrivedForward = false;
            if (!settings.backjumping) {
                backToLit(body, p, static_cast<int>(p)); // retry the last literal
                continue;
            }
            if (backFromSolutionFound(body, p, bj, outputBinderLimit)) break;
            continue;
        }
        int target;
        if (!settings.backjumping) {
            target = static_cast<int>(p) - 1; // step back
        } else if (outcome == VIOLATED) {
            // Nothing before the aggregate can change its value: no variant can either.
            target = closestBinderTarget(bj, static_cast<int>(p));
            if (target == -1) break;
        } else {
            target = failureTarget(bj, static_cast<int>(p), arrivedForward, outputBinderLimit);
        }
        // Every jump goes back, to a literal or past the first one.
        assert(target >= -1 && target < static_cast<int>(p));
        backToLit(body, p, target);
        assert(target < 0 || p == static_cast<unsigned>(target));
        arrivedForward = false;
        if (target >= 0) continue;

        // The current order is exhausted: a recursive rule moves on to its next variant.
        if (kind != CLAUSE_RULE || exitRule || body.atEnd()) break;
        body.Reorder();
        while (body.noGround() && !body.atEnd())
            body.Reorder();
        if (body.noGround()) break;
        if (body.invalidAggregate())
            status = GROUNDING_AGGREGATE_ERROR;
        else if (body.invalidBuiltin())
            status = GROUNDING_BUILTIN_ERROR;
        if (status != GROUNDING_OK) break;
        bj.resetStructures(body);
        prepare();
        outputBinderLimit = -1;
        arrivedForward = true;
        p = 0;
        open(0);
    }
    walkBody = nullptr;
    for (unsigned v = 0; v <= body.getMaxVariable() && v < MAX_VARIABLES; ++v)
        substitution[v] = TERM::nullconst();
    // The rule's aggregates read as written again.
    for (unsigned i = 0; i < n; ++i)
        if (body.literalAt(i).atom.isAggregate()) resetAggregate(body.literalAt(i));
}

template void GROUNDING::InstantiateBody<RULE>(OrderedBody &, TYPECLAUSE, bool, const RULE &,
                                               bool &, EMITTER<RULE>, unsigned, VARIABLE_SET);
template void GROUNDING::InstantiateBody<CONSTRAINT>(OrderedBody &, TYPECLAUSE, bool,
                                                     const CONSTRAINT &, bool &,
                                                     EMITTER<CONSTRAINT>, unsigned, VARIABLE_SET);
template void GROUNDING::InstantiateBody<WEAKCONSTRAINT>(OrderedBody &, TYPECLAUSE, bool,
                                                         const WEAKCONSTRAINT &, bool &,
                                                         EMITTER<WEAKCONSTRAINT>, unsigned,
                                                         VARIABLE_SET);

// ---------------------------------------------------------------------------------------------
// Merging Delta into I. The order in which Delta's atoms are visited decides only the order
// of index lists, which is free; visiting them unsorted saves sorting each Delta twice.

void GROUNDING::UpdateI() {
    timer[TIMER_INDEXING].start();
    // Only the predicates this iteration touched, in index order as before.
    for (uint32_t p : Delta->positive.touchedPredicates()) {
        const ATOMSET *set = Delta->positive.getSet(p);
        if (set->empty()) continue;
        deltaCount[p] = 0;
        ATOMSET *undefined = p < I.undefined.predicates() ? &I.undefined.setOf(p) : nullptr;
        ATOMSET &positive = I.positive.setOf(p);
        set->forEachTuple([&](uint32_t t) {
            ATOM a = ATOM::fromTuple(p, t);
            ++extensionSize[p];
            bool wasUndefined = undefined && undefined->containsTuple(t);
            if (wasUndefined) {
                indexLeaveIUndefined(a);
                undefined->erase(a);
            }
            if (positive.add(a).second) {
                indexEnterI(a, PART_I_POSITIVE);
                if (!wasUndefined) dictionary->enterI(a);
            }
        });
    }
    for (uint32_t p : Delta->undefined.touchedPredicates()) {
        const ATOMSET *set = Delta->undefined.getSet(p);
        if (set->empty()) continue;
        deltaCount[p] = 0;
        ATOMSET &undefined = I.undefined.setOf(p);
        set->forEachTuple([&](uint32_t t) {
            ATOM a = ATOM::fromTuple(p, t);
            ++extensionSize[p];
            if (undefined.add(a).second) {
                indexEnterI(a, PART_I_UNDEFINED);
                if (!I.positive.containsTuple(p, t)) dictionary->enterI(a);
            }
        });
    }
    timer[TIMER_INDEXING].stop();
}

bool GROUNDING::negativeLiteralIsFalse(const LITERAL &l) {
    uint32_t t = instanceTuple(l.atom);
    if (t == ID_SET::NONE) return false;
    uint32_t p = l.atom.getIndex();
    if (l.atom.getType() == PREDICATE_NAMES::TYPE_EDB) return EDB.containsTuple(p, t);
    return I.positive.containsTuple(p, t) || (Delta && Delta->positive.containsTuple(p, t));
}

} // namespace kex
