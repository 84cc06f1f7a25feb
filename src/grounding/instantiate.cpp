// Rule instantiation: the body walk and the semi-naive bookkeeping around it.
//
// The walk goes through the ordered body position by position. A positive literal takes its
// next matching candidate from its cell; a negative literal, a builtin or an aggregate is
// tried once per arrival. When every literal holds, the instance goes to the emitter and the
// walk goes back by the solution jump; when a literal has nothing (more), by the failure jump
// (backjumping.h). Going back undoes what each literal on the way bound. The chronological
// walk (a setting of the tests and benchmarks, to compare against) retries the last literal
// after an emission and steps back one literal after a failure instead. In a semi-naive variant
// the delta filter lets the literal that binds the delta literal's variables walk only the
// candidates that some atom of Delta can follow (delta_filter.h).
#include "grounding/grounding.h"
#include "model/builtin.h"
#include "model/program.h"

#include <algorithm>
#include <bit>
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

    BACKJUMPING bj(body, headVars);
    bool arrivedForward = true;
    auto open = [&](unsigned p) {
        assert(p < n && p < walkCells.size());
        const LITERAL &l = body.literalAt(p);
        cell &c = walkCells[p];
        c.tested = false;
        c.filtered = walkFilter.active && p == walkFilter.position;
        c.keepPassed = c.filtered && settings.backjumping && p > 0;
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
        if (!c.filtered) return Match(l, c) ? HOLDS : FAILS;
        // The candidates the filter passes over would have failed further on and jumped back
        // here: the walk takes the marks of those failures (delta_filter.h).
        passedMarks = PASSED_MARKS{c.keepPassed, bj.conflictSet, arrivedForward, false};
        bool holds = Match(l, c);
        assert((passedMarks.conflictSet & bj.conflictSet) == bj.conflictSet);
        bj.conflictSet = passedMarks.conflictSet;
        if (passedMarks.held) arrivedForward = false;
        passedMarks.wanted = false;
        return holds ? HOLDS : FAILS;
    };

    auto prepare = [&] {
        computeIndices(body);
        bj.computeStructures(body, allTrue.get(), solved.get(), kind);
        walkFilter.active = false;
        if (kind == CLAUSE_RULE && !exitRule && settings.deltaFilter) setupDeltaFilter(body, bj);
    };
    prepare();
    walkBody = &body;
    int outputBinderLimit = -1;
    unsigned p = 0;
    open(0);
    for (;;) {
        assert(p < n);
        OUTCOME outcome = tryAt(p);
        if (status != GROUNDING_OK) break;
        if (outcome == HOLDS) {
            bj.deleteFromConflictSet(static_cast<int>(p));
            if (p + 1 < n) {
                arrivedForward = true;
                open(++p);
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
    walkFilter.active = false;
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
// The delta filter of an order (delta_filter.h): the delta literal's closest binder, with only
// tests between them, is narrowed through a variable that it binds and the delta literal reads
// as an argument.

void GROUNDING::setupDeltaFilter(const OrderedBody &body, const BACKJUMPING &bj) {
    DELTA_FILTER &f = walkFilter;
    f.active = false;
    int written = body.getDeltaLiteral();
    if (written < 0) return;
    unsigned d = body.getNewIdxFromOldIdx(static_cast<unsigned>(written));
    if (d == 0 || body.considerAt(d) != CONSIDER_DELTA) return;
    const LITERAL &delta = body.literalAt(d);
    assert(!delta.negative && !delta.atom.isBuiltin() && !delta.atom.isAggregate());
    // Trying a literal with function terms would make them, and their numbering is seen.
    auto plain = [](const LITERAL &l) {
        for (const TERM &t : l.atom.getParams())
            if (t.isFunction() && !t.getFunction().ground) return false;
        return true;
    };
    if (!plain(delta)) return;
    // The filtered literal: the delta literal's closest binder, where its failure jumps back
    // to, with a variable of the delta literal that it binds as an argument of both.
    int j = bj.closestBinder[d];
    if (j < 0) return;
    unsigned position = static_cast<unsigned>(j);
    const LITERAL &filtered = body.literalAt(position);
    if (filtered.negative || filtered.atom.isBuiltin() || filtered.atom.isAggregate()) return;
    PREDICATE_NAMES::TYPE type = filtered.atom.getType();
    if (type != PREDICATE_NAMES::TYPE_EDB && type != PREDICATE_NAMES::TYPE_IDB) return;
    std::span<const TERM> deltaArgs = delta.atom.getParams();
    std::span<const TERM> filteredArgs = filtered.atom.getParams();
    int deltaArgument = -1, argument = -1;
    for (unsigned a = 0; a < deltaArgs.size() && argument < 0; ++a) {
        const TERM &x = deltaArgs[a];
        if (!x.isVar() || x.value >= static_cast<unsigned>(bj.variableCount) ||
            bj.binder[x.value] != j)
            continue;
        for (unsigned k = 0; k < filteredArgs.size() && argument < 0; ++k) {
            if (!(filteredArgs[k] == x)) continue;
            deltaArgument = static_cast<int>(a);
            argument = static_cast<int>(k);
        }
    }
    if (argument < 0) return;
    auto variables = [&](unsigned q) {
        VARIABLE_SET s = 0;
        for (const TERM &t : body.literalAt(q).atom.getParams())
            s |= variablesOf(t);
        return s;
    };
    f.failureVars.clear();
    VARIABLE_SET atFiltered = 0, before = 0;
    for (int v = 0; v < bj.variableCount; ++v) {
        if (bj.binder[v] == j) atFiltered |= VARIABLE_SET{1} << v;
        if (bj.binder[v] >= 0 && bj.binder[v] < j) before |= VARIABLE_SET{1} << v;
    }
    for (unsigned q = position + 1; q < d; ++q) {
        // A test binds nothing, holds at most once, and reads a variable of the filtered
        // literal, so that it is its closest binder.
        const LITERAL &l = body.literalAt(q);
        VARIABLE_SET vars = variables(q);
        if (l.atom.isAggregate() || !plain(l)) return;
        if (l.atom.isBuiltin() && !BUILTIN_TYPE::lookup(l.atom.getIndex())->isFunctional()) return;
        if ((vars & ~(atFiltered | before)) != 0 || (vars & atFiltered) == 0) return;
        assert(bj.closestBinder[q] == j);
        f.failureVars.push_back(vars);
    }
    f.failureVars.push_back(variables(d));
    f.earlierVars = 0;
    for (VARIABLE_SET s : f.failureVars)
        f.earlierVars |= s & before;
    f.position = position;
    f.deltaPosition = d;
    f.argument = static_cast<unsigned>(argument);
    f.values.clear();
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    uint32_t p = delta.atom.getIndex();
    for (const VATOMSET *part : {&Delta->positive, &Delta->undefined}) {
        const ATOMSET *set = part->getSet(p);
        if (!set) continue;
        set->forEachTuple([&](uint32_t t) {
            f.values.push_back(tuples.get(t)[static_cast<size_t>(deltaArgument)]);
        });
    }
    std::sort(f.values.begin(), f.values.end(),
              [](const TERM &a, const TERM &b) { return a.hash() < b.hash(); });
    f.values.erase(std::unique(f.values.begin(), f.values.end()), f.values.end());
    f.active = true;
}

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
                filterLists.leave(a, PART_I_UNDEFINED);
                undefined->erase(a);
            }
            if (positive.add(a).second) {
                indexEnterI(a, PART_I_POSITIVE);
                filterLists.enter(a, PART_I_POSITIVE);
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
                filterLists.enter(a, PART_I_UNDEFINED);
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
