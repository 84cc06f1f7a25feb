// Propagation over the counters kept in the ground rules and constraints.
//
// Each assignment is queued by one of the four primitives and handled by the procedure of its
// new value, which walks only the atom's occurrence lists. The counters lag behind the values:
// a primitive assigns at once but the counters change only when the queue reaches the atom, so
// every "first undefined literal" scan looks at values and may find nothing left to do.
#include "search/generate.h"

#include <algorithm>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Primitives

void MODEL_GENERATOR::Propagate_Derive_False(uint32_t a, GINTERPRET &I) {
    // Assigns at once and only queues the atom; the rule and constraint counters change when
    // Propagate reaches this entry and calls PropagateNegative, so every caller must check that
    // the atom is still undefined.
    assert(I.values[a] == TV_UNDEFINED);
    ++heuristicCounters.atomsAssigned;
    I.assign(a, TV_FALSE);
    propagationQueue.emplace_back(TV_FALSE, a);
}

// Besides the atom count, counts how many must-be-true atoms appear and how many of them had
// exactly two or three potential supports at that moment; withdrawSupport moves an atom between
// the two- and three-support counts as its supports drop.
void MODEL_GENERATOR::Propagate_Derive_MustBeTrue(uint32_t a, GINTERPRET &I) {
    assert(I.values[a] == TV_UNDEFINED);
    HeuristicCounters &h = heuristicCounters;
    ++h.atomsAssigned;
    ++h.mbtIntroduced;
    if (potentiallySupportingRules[a] == 2) ++h.mbt2Introduced;
    if (potentiallySupportingRules[a] == 3) ++h.mbt3Introduced;
    I.assign(a, TV_MUST_BE_TRUE);
    // Kept in step with the decrement in Propagate_Derive_TrueFromMustBeTrue, so mbtCount is the
    // number of atoms currently must-be-true.
    ++I.mbtCount;
    propagationQueue.emplace_back(TV_MUST_BE_TRUE, a);
}

void MODEL_GENERATOR::Propagate_Derive_TrueFromUndefined(uint32_t a, GINTERPRET &I) {
    assert(I.values[a] == TV_UNDEFINED);
    I.assign(a, TV_TRUE_FROM_UNDEFINED);
    propagationQueue.emplace_back(TV_TRUE_FROM_UNDEFINED, a);
    ++heuristicCounters.atomsAssigned;
    // Only atoms that are not aggregate atoms and lie in a non-HCF component are counted;
    // Propagate_Derive_TrueFromMustBeTrue applies the same test.
    if (!aggregateAtom[a] && nonHCFComponent[a]) ++heuristicCounters.nonHCFAtomsTrue;
}

void MODEL_GENERATOR::Propagate_Derive_TrueFromMustBeTrue(uint32_t a, GINTERPRET &I) {
    // Only a must-be-true atom may take this step; an undefined atom goes through
    // Propagate_Derive_TrueFromUndefined instead.
    assert(I.values[a] == TV_MUST_BE_TRUE);
    HeuristicCounters &h = heuristicCounters;
    ++h.mbtEliminated;
    if (potentiallySupportingRules[a] == 2) ++h.mbt2Eliminated;
    if (potentiallySupportingRules[a] == 3) ++h.mbt3Eliminated;
    I.assign(a, TV_TRUE_FROM_MUST_BE_TRUE);
    --I.mbtCount;
    propagationQueue.emplace_back(TV_TRUE_FROM_MUST_BE_TRUE, a);
    if (!aggregateAtom[a] && nonHCFComponent[a]) ++h.nonHCFAtomsTrue;
}

// ---------------------------------------------------------------------------------------------
// The pass loop

bool MODEL_GENERATOR::Propagate(GINTERPRET &I) {
    // Each round drains the queue, then runs the unfounded-set components (if enabled) and the
    // weak-constraint inference; both may queue new assignments, and a non-empty queue starts
    // another round. The counter checkpoint is taken only after a fully consistent fixpoint.
    do {
        costChanged = false;
        while (queueHead < propagationQueue.size()) {
            // The head index is advanced before the call, and the pair is copied out, because the
            // procedures append to propagationQueue while it is read, which may reallocate it.
            auto [value, a] = propagationQueue[queueHead++];
            bool ok = true;
            switch (value) {
            case TV_FALSE:
                ok = PropagateNegative(a, I);
                break;
            case TV_MUST_BE_TRUE:
                ok = PropagateMustBeTrue(a, I);
                break;
            case TV_TRUE_FROM_MUST_BE_TRUE:
                ok = PropagatePositiveFromMustBeTrue(a, I);
                break;
            case TV_TRUE_FROM_UNDEFINED:
                ok = PropagatePositiveFromUndefined(a, I);
                break;
            // Only the four values queued by the primitives are dispatched; any other value is
            // passed over.
            default:
                break;
            }
            // On a conflict the rest of the queue is dropped and the head reset, so the next call
            // starts from an empty queue; values already assigned stay for the caller to undo.
            if (!ok) {
                propagationQueue.clear();
                queueHead = 0;
                if (gusEnabled) dropPendingComponents();
                return false;
            }
        }
        // Every entry has been handled here, so the storage is reused; anything pushed below is
        // what the loop condition sees.
        propagationQueue.clear();
        queueHead = 0;
        if (gusEnabled && !propagateComponents(I)) {
            propagationQueue.clear();
            return false;
        }
        // costChanged is set only by weakConstraintStep when a weak constraint became fully
        // violated without passing the bound, so the scan runs only after a pass that raised the
        // cost.
        if (!wellFoundedMode && costChanged) inferFromWeakConstraints(I);
    } while (!propagationQueue.empty());
    counterCheckpoint(I);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small steps shared by the procedures

namespace {

// Counts set bits by summing adjacent bit pairs, then nibbles, then bytes; the final multiply adds
// the four byte sums into the top byte. For example, 0b1011 gives 3.
uint32_t bitCount(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return (((x + (x >> 4)) & 0x0f0f0f0fu) * 0x01010101u) >> 24;
}

} // namespace

// The list ascends, so that the flags of a run of constraints in one word change, and are
// logged, together; where such runs make up the list, their words and bits are at hand.
void MODEL_GENERATOR::satisfyListed(uint32_t a, const OCCURRENCES &lists, const FLAG_RUNS &runs) {
    // Counts only bits not set before, so a constraint already satisfied is never counted twice.
    // With runs, each precomputed word and mask is written once if it adds bits. Otherwise
    // consecutive list entries that share a word (index >> 5) are merged into one write. For
    // example, list {3, 5, 40} sets bits 3 and 5 of word 0 in one write and bit 8 of word 1 in
    // another.
    uint32_t *bits = constraintSatisfied.data();
    uint32_t count = 0;
    std::span<const FLAG_RUNS::RUN> words = runs[a];
    if (!words.empty()) {
        for (FLAG_RUNS::RUN run : words) {
            uint32_t had = bits[run.word], fresh = run.mask & ~had;
            // A run that adds no bit writes nothing, so no unchanged word is logged.
            if (fresh == 0) continue;
            setCounter(bits[run.word], had | fresh);
            count += bitCount(fresh);
        }
    } else {
        std::span<const uint32_t> list = lists[a];
        for (size_t i = 0; i < list.size();) {
            uint32_t word = list[i] >> 5, had = bits[word], now = had;
            do {
                uint32_t bit = uint32_t{1} << (list[i] & 31);
                count += (now & bit) == 0;
                now |= bit;
                ++i;
            } while (i < list.size() && list[i] >> 5 == word);
            if (now != had) setCounter(bits[word], now);
        }
    }
    // Each newly satisfied constraint counts for both the loose and the strict satisfied-rule
    // counters.
    heuristicCounters.satisfiedRules += count;
    heuristicCounters.satisfiedRulesStrict += count;
}

void MODEL_GENERATOR::satisfyWeakConstraint(uint32_t w) {
    setSatisfied(weakSatisfied, w);
    // The weak constraint's cost is added to the eliminated cost once, since every caller first
    // checks that it is not yet satisfied.
    addEliminatedWCCost((*weakConstraints)[w]);
}

// The rule's body lost an open literal (already counted); the inferences that follow.
void MODEL_GENERATOR::bodyLiteralTrue(GRULE &r, GINTERPRET &I, bool &ok, bool countBodiesTrue) {
    // A rule already satisfied by its head allows no inference; the only effect is the heuristic
    // count of non-HCF rules whose body became fully true.
    if (r.satisfied == SATISFIED_BY_HEAD) {
        if (bodyFullyTrue(r) && !r.inHCFComponent) ++heuristicCounters.nonHCFRulesTrueBody;
        return;
    }
    // With at most one open element the rule forces its last one. Otherwise, with a fully true
    // body and a must-be-true head atom, that head atom may become true. In neither case ok is
    // left as the caller set it.
    if (openCount(r) <= 1)
        ok = Propagate_DeriveFromRule(r, I);
    else if (r.mbtHead > 0 && bodyFullyTrue(r))
        ok = Propagate_DeriveMBTFromHead(r, I);
    // The must-be-true-to-true procedure passes false: when the atom became must-be-true, the
    // positive-body loop of PropagateMustBeTrue already counted such bodies.
    if (ok && countBodiesTrue && openBody(r) == 0) ++heuristicCounters.bodiesTrue;
}

bool MODEL_GENERATOR::weakConstraintStep(GWEAKCONSTRAINT &w, GINTERPRET &I) {
    // Marks, for the look-ahead reuse, that this look-ahead met a weak constraint.
    weakTouched = true;
    if (possibleInferenceFromWeakConstraint(w, I.cost)) {
        Propagate_DeriveFromConstraint(w, I);
        return true;
    }
    // With two or more literals still open nothing follows. With one left and no inference, the
    // constraint also waits until it closes.
    if (w.undefPosBody + w.undefNegBody != 0) return true;
    // Fully violated: its weight is added at its level. The result is then compared with the best
    // cost. A conflict needs a strictly worse cost when the optimum is known, and an equal cost
    // otherwise.
    I.increaseCost(w.getWeights());
    if (bestCost) {
        if (costOrderActive) {
            // One level changed: the order learns that level alone.
            costOrder.set(slotOfWeak(w), I.cost.at(static_cast<unsigned>(w.level.getInt())));
        }
        int order = costAgainstBest(I);
        // costAtBound records that the cost reached the best, whether or not this step fails.
        if (order >= 0) costAtBound = true;
        if (optimumKnown ? order > 0 : order >= 0) return false;
    }
    costChanged = true;
    return true;
}

bool MODEL_GENERATOR::possibleInferenceFromWeakConstraint(const GWEAKCONSTRAINT &w,
                                                          const COST &current) {
    // Inference applies only to exactly one open literal, outside the well-founded mode, and once
    // a best cost exists.
    if (wellFoundedMode || w.undefPosBody + w.undefNegBody != 1 || !bestCost) return false;
    int order;
    if (costOrderActive) {
        // The current cost is the interpretation's, which the order follows.
        order = costOrder.compareAdding(slotOfWeak(w), w.weight.value);
    } else {
        // The addition is made on a copy so I.cost is unchanged. For example, a current cost of 3
        // and a weight of 2 at the same level against a best of 5 compares equal: the literal is
        // falsified only when the optimum is not yet known.
        scratchCost = current;
        auto [weight, wLevel] = w.getWeights();
        scratchCost.add(static_cast<unsigned>(wLevel.getInt()), weight.value);
        order = scratchCost.compare(*bestCost);
    }
    // Called also for the test alone, so every call may set costAtBound.
    if (order >= 0) costAtBound = true;
    return optimumKnown ? order > 0 : order >= 0;
}

// After a pass that raised the cost: every unsatisfied weak constraint whose one open literal
// would, violated, bring the cost to the best cost has that literal falsified, in list order.
// Below the best cost only weak constraints at or above the highest level where the two costs
// differ can do so (one lower changes nothing above that level), and at that level only those
// whose weight closes the gap; the others are passed over unseen, in the same order.
void MODEL_GENERATOR::inferFromWeakConstraints(GINTERPRET &I) {
    GWEAKCONSTRAINTS &ws = *weakConstraints;
    auto consider = [&](GWEAKCONSTRAINT &w) {
        if (!weakIsSatisfied(weakIndex(w)) && possibleInferenceFromWeakConstraint(w, I.cost))
            Propagate_DeriveFromConstraint(w, I);
    };
    // Without the cost order, without a best cost, or when the cost already meets the best, every
    // weak constraint is tried in list order.
    if (!costOrderActive || !bestCost || costOrder.compare() >= 0) {
        for (GWEAKCONSTRAINT &w : ws)
            consider(w);
        return;
    }
    unsigned slots = costOrder.slots();
    uint64_t top = costOrder.highestDifference();
    unsigned from = costOrder.firstSlotFrom(top);
    if (from < slots && costOrder.levelOf(from) == top) {
        // If even the largest weight in the first slot of the top differing level cannot reach the
        // best, no weak constraint there can, and the scan starts at the next slot.
        int order = costOrder.compareAdding(from, slotMaxWeight[from]);
        if (optimumKnown ? order <= 0 : order < 0) ++from; // no weight there reaches the best
    }
    // weakBySlot.start holds one offset per slot plus an end, so begin..end covers the items of
    // every slot from 'from' on.
    uint32_t begin = weakBySlot.start[from], end = weakBySlot.start[slots];
    if (begin == end) return;
    // A single slot's list is taken in its own order, with no merging.
    if (from + 1 == slots) {
        for (uint32_t i = begin; i < end; ++i)
            consider(ws[weakBySlot.items[i]]);
        return;
    }
    // Several levels: their lists merged into list order, unless they hold so many weak
    // constraints that a pass over all is cheaper than sorting them.
    if (8 * static_cast<size_t>(end - begin) > ws.size()) {
        for (GWEAKCONSTRAINT &w : ws)
            consider(w);
        return;
    }
    weakCandidates.assign(weakBySlot.items.begin() + begin, weakBySlot.items.begin() + end);
    // Sorting the indices restores list order, so the inferences come in the same order as in a
    // full pass.
    std::sort(weakCandidates.begin(), weakCandidates.end());
    for (uint32_t wi : weakCandidates)
        consider(ws[wi]);
}

// Takes the two costs when a run starts from its best cost.
void MODEL_GENERATOR::startCostOrder(const GINTERPRET &I) {
    // The order is active only with a best cost and without plainCosts; otherwise
    // possibleInferenceFromWeakConstraint computes on a copy of the cost.
    costOrderActive = bestCost && !plainCosts;
    if (costOrderActive) costOrder.take(I.cost, *bestCost);
}

// The check mode's test of the cost order: its values and order against the two costs, and
// for every weak constraint the inference against the plain computation.
bool MODEL_GENERATOR::costOrderDiffers(const GINTERPRET &I) {
    if (!costOrderActive) return false;
    if (!costOrder.agrees(I.cost, *bestCost)) return true;
    bool differ = false;
    for (const GWEAKCONSTRAINT &w : *weakConstraints) {
        bool fast = possibleInferenceFromWeakConstraint(w, I.cost);
        // The flag is switched off for one call to get the plain result and then switched back.
        // The loop runs over every weak constraint and does not stop at the first difference.
        costOrderActive = false;
        bool plain = possibleInferenceFromWeakConstraint(w, I.cost);
        costOrderActive = true;
        if (fast != plain) differ = true;
    }
    return differ;
}

// ---------------------------------------------------------------------------------------------
// The procedures per new value

bool MODEL_GENERATOR::PropagateNegative(uint32_t a, GINTERPRET &I) {
    // A false atom satisfies the rules with it in the positive body and the constraints and weak
    // constraints that contain it positively. Where it occurs negated it removes an open literal,
    // and in heads it removes an undefined head atom.
    if (aggregates.active() && !aggregates.becameFalse(a, I)) return false;
    GRULES &rs = *rules;
    for (uint32_t r : posBodyOccurrences[a])
        if (!Propagate_RuleBecomesSatisfiedByBody(rs[r], I)) return false;
    satisfyConstraints(a, posConstraintOccurrences, posConstraintRuns);
    for (uint32_t w : posWeakOccurrences[a])
        if (!weakIsSatisfied(w)) satisfyWeakConstraint(w);
    for (uint32_t ri : negBodyOccurrences[a]) {
        GRULE &r = rs[ri];
        // Rules satisfied by their body are skipped. Rules satisfied by their head still count the
        // literal, since bodyLiteralTrue keeps a heuristic count for them.
        if ((r.satisfied & SATISFIED_BY_BODY) != 0) continue;
        decrement(r.undefNegBody);
        bool ok = true;
        bodyLiteralTrue(r, I, ok, true);
        if (!ok) return false;
    }
    for (uint32_t ri : headOccurrences[a]) {
        GRULE &r = rs[ri];
        if (r.satisfied != UNSATISFIED) continue;
        decrement(r.undefHead);
        if (openCount(r) <= 1 && !Propagate_DeriveFromRule(r, I)) return false;
        if (r.undefHead == 0) ++heuristicCounters.bodiesTrue;
    }
    for (uint32_t ci : negConstraintOccurrences[a]) {
        if (constraintIsSatisfied(ci)) continue;
        GCONSTRAINT &c = (*constraints)[ci];
        decrement(c.undefNegBody);
        // At most one open literal left: the last is forced. Propagate_DeriveFromConstraint
        // returns false when none is left, which is the conflict.
        if (c.undefPosBody + c.undefNegBody <= 1 && !Propagate_DeriveFromConstraint(c, I))
            return false;
    }
    for (uint32_t wi : negWeakOccurrences[a]) {
        if (weakIsSatisfied(wi)) continue;
        GWEAKCONSTRAINT &w = (*weakConstraints)[wi];
        decrement(w.undefNegBody);
        if (!weakConstraintStep(w, I)) return false;
    }
    return true;
}

bool MODEL_GENERATOR::PropagateMustBeTrue(uint32_t a, GINTERPRET &I) {
    // A must-be-true atom already counts as true for negative bodies and for constraints. Its
    // positive body literals are only marked through mbtPosBody, as the atom still needs support.
    if (aggregates.active() && !aggregates.becameMustBeTrue(a, I)) return false;
    GRULES &rs = *rules;
    for (uint32_t r : negBodyOccurrences[a])
        if (!Propagate_RuleBecomesSatisfiedByBody(rs[r], I)) return false;
    satisfyConstraints(a, negConstraintOccurrences, negConstraintRuns);
    for (uint32_t w : negWeakOccurrences[a])
        if (!weakIsSatisfied(w)) satisfyWeakConstraint(w);
    // A must-be-true atom with a single potential support forces that rule to fire.
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a, I))
        return false;
    for (uint32_t ri : headOccurrences[a]) {
        GRULE &r = rs[ri];
        if (r.satisfied != UNSATISFIED) continue;
        // Counted only on unsatisfied rules; with a fully true body a must-be-true head atom may
        // be made true at once.
        setCounter(r.mbtHead, r.mbtHead + 1);
        if (gusEnabled) headBecameMustBeTrue(ri, a, I);
        if (bodyFullyTrue(r) && !Propagate_DeriveMBTFromHead(r, I)) return false;
    }
    for (uint32_t ri : posBodyOccurrences[a]) {
        GRULE &r = rs[ri];
        if (r.satisfied != UNSATISFIED) continue;
        setCounter(r.mbtPosBody, r.mbtPosBody + 1);
        if (openCount(r) <= 1 && !Propagate_DeriveFromRule(r, I)) return false;
        if (openBody(r) == 0) ++heuristicCounters.bodiesTrue;
    }
    for (uint32_t ci : posConstraintOccurrences[a]) {
        if (constraintIsSatisfied(ci)) continue;
        GCONSTRAINT &c = (*constraints)[ci];
        // For a constraint a must-be-true atom is as good as true, so its positive literal stops
        // being open.
        decrement(c.undefPosBody);
        if (c.undefPosBody + c.undefNegBody <= 1 && !Propagate_DeriveFromConstraint(c, I))
            return false;
    }
    for (uint32_t wi : posWeakOccurrences[a]) {
        if (weakIsSatisfied(wi)) continue;
        GWEAKCONSTRAINT &w = (*weakConstraints)[wi];
        decrement(w.undefPosBody);
        if (!weakConstraintStep(w, I)) return false;
    }
    return true;
}

// The negative-body and constraint occurrences were handled when the atom became must-be-true.
// This step only satisfies the rules it heads, rechecks the single support, and turns its positive
// body literals from must-be-true to true.
bool MODEL_GENERATOR::PropagatePositiveFromMustBeTrue(uint32_t a, GINTERPRET &I) {
    GRULES &rs = *rules;
    for (uint32_t r : headOccurrences[a])
        if (!Propagate_RuleBecomesSatisfiedByHead(rs[r], a, I)) return false;
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a, I))
        return false;
    for (uint32_t ri : posBodyOccurrences[a]) {
        GRULE &r = rs[ri];
        if ((r.satisfied & SATISFIED_BY_BODY) != 0) continue;
        decrement(r.undefPosBody);
        // mbtPosBody was raised only on unsatisfied rules, so it is lowered only there.
        if (r.satisfied == UNSATISFIED) decrement(r.mbtPosBody);
        bool ok = true;
        bodyLiteralTrue(r, I, ok, false);
        if (!ok) return false;
    }
    return true;
}

// Does the work of both the must-be-true step and the step from must-be-true to true, since the
// atom skips the intermediate value.
bool MODEL_GENERATOR::PropagatePositiveFromUndefined(uint32_t a, GINTERPRET &I) {
    if (aggregates.active() && !aggregates.becameTrueFromUndefined(a, I)) return false;
    GRULES &rs = *rules;
    for (uint32_t r : negBodyOccurrences[a])
        if (!Propagate_RuleBecomesSatisfiedByBody(rs[r], I)) return false;
    for (uint32_t r : headOccurrences[a])
        if (!Propagate_RuleBecomesSatisfiedByHead(rs[r], a, I)) return false;
    satisfyConstraints(a, negConstraintOccurrences, negConstraintRuns);
    for (uint32_t w : negWeakOccurrences[a])
        if (!weakIsSatisfied(w)) satisfyWeakConstraint(w);
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a, I))
        return false;
    for (uint32_t ri : posBodyOccurrences[a]) {
        GRULE &r = rs[ri];
        if ((r.satisfied & SATISFIED_BY_BODY) != 0) continue;
        decrement(r.undefPosBody);
        bool ok = true;
        bodyLiteralTrue(r, I, ok, true);
        if (!ok) return false;
    }
    for (uint32_t ci : posConstraintOccurrences[a]) {
        if (constraintIsSatisfied(ci)) continue;
        GCONSTRAINT &c = (*constraints)[ci];
        decrement(c.undefPosBody);
        if (c.undefPosBody + c.undefNegBody <= 1 && !Propagate_DeriveFromConstraint(c, I))
            return false;
    }
    for (uint32_t wi : posWeakOccurrences[a]) {
        if (weakIsSatisfied(wi)) continue;
        GWEAKCONSTRAINT &w = (*weakConstraints)[wi];
        decrement(w.undefPosBody);
        if (!weakConstraintStep(w, I)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Supports and rule events

bool MODEL_GENERATOR::withdrawSupport(uint32_t h, const GRULE &r, GINTERPRET &I) {
    assert(potentiallySupportingRules[h] > 0 && "support count below zero");
    // The value is read after the decrement and before sourceWithdrawn, so the cases below see the
    // count this rule leaves.
    setSupport(h, potentiallySupportingRules[h] - 1);
    TruthValue v = I.values[h];
    sourceWithdrawn(h, r, I);
    // One support left for an atom that holds: that rule must fire. None left: an undefined atom
    // becomes false and a must-be-true one is a conflict. Two or three left: the heuristic counts
    // for must-be-true atoms with two or three supports follow the move, for example 3 to 2 adds
    // one introduced at two and one eliminated at three.
    switch (potentiallySupportingRules[h]) {
    case 1:
        if (holds(v)) return Propagate_OnePotentiallySupportingRule(h, I);
        break;
    case 0:
        if (v == TV_UNDEFINED) Propagate_Derive_False(h, I);
        if (v == TV_MUST_BE_TRUE) return false;
        break;
    case 2:
        if (v == TV_MUST_BE_TRUE) {
            ++heuristicCounters.mbt2Introduced;
            ++heuristicCounters.mbt3Eliminated;
        }
        break;
    case 3:
        if (v == TV_MUST_BE_TRUE) ++heuristicCounters.mbt3Introduced;
        break;
    default:
        break;
    }
    return true;
}

bool MODEL_GENERATOR::withdrawTrueHeadSupport(GRULE &r, const GINTERPRET &I) {
    // trueHeadPos is the 1-based position of the head atom that satisfied the rule, with 0 meaning
    // none. Its atom loses this rule's support, and losing the last one is a conflict. The
    // position is cleared only when no conflict occurs.
    uint32_t h = headOf(r)[r.trueHeadPos - 1].index;
    assert(potentiallySupportingRules[h] > 0 && "support count below zero");
    setSupport(h, potentiallySupportingRules[h] - 1);
    sourceWithdrawn(h, r, I);
    if (potentiallySupportingRules[h] == 0) return false;
    setCounter(r.trueHeadPos, 0);
    return true;
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByBody(GRULE &r, GINTERPRET &I) {
    // Already satisfied: a head-satisfied rule becomes satisfied both ways, and a recorded true
    // head atom gives up this rule's support.
    if (r.satisfied != UNSATISFIED) {
        if (r.satisfied == SATISFIED_BY_HEAD) setCounter(r.satisfied, SATISFIED_BY_BOTH);
        if (r.trueHeadPos != 0) return withdrawTrueHeadSupport(r, I);
        return true;
    }
    // The strict counter counts only rules whose head or body had nothing open left.
    if (r.undefHead == 0 || openBody(r) == 0) ++heuristicCounters.satisfiedRulesStrict;
    ++heuristicCounters.satisfiedRules;
    setCounter(r.satisfied, SATISFIED_BY_BODY);
    // The rule can no longer support any head atom; the first conflict stops the walk.
    for (const GATOM &h : headOf(r))
        if (!withdrawSupport(h.index, r, I)) return false;
    return true;
}

bool MODEL_GENERATOR::Propagate_RuleBecomesSatisfiedByHead(GRULE &r, uint32_t a, GINTERPRET &I) {
    // Satisfied by the body already: the head atoms lost this rule's support then, so only the
    // state changes.
    if (r.satisfied == SATISFIED_BY_BODY) {
        setCounter(r.satisfied, SATISFIED_BY_BOTH);
        return true;
    }
    // A rule satisfied by an earlier head atom gives up that atom's support now that another head
    // atom holds too.
    if (r.satisfied != UNSATISFIED) {
        if (r.trueHeadPos != 0) return withdrawTrueHeadSupport(r, I);
        return true;
    }
    if (r.undefHead == 0 || openBody(r) == 0) ++heuristicCounters.satisfiedRulesStrict;
    ++heuristicCounters.satisfiedRules;
    setCounter(r.satisfied, SATISFIED_BY_HEAD);
    if (bodyFullyTrue(r) && !r.inHCFComponent) ++heuristicCounters.nonHCFRulesTrueBody;
    std::span<const GATOM> head = headOf(r);
    if (head.size() == 1) {
        // a alone, the common case: no other head atom loses a support.
        setCounter(r.trueHeadPos, 1);
        return true;
    }
    return withdrawOtherHeads(r, a, head, I);
}

bool MODEL_GENERATOR::withdrawOtherHeads(GRULE &r, uint32_t a, std::span<const GATOM> head,
                                         GINTERPRET &I) {
    // Records a's position and withdraws this rule's support from every other head atom.
    for (uint32_t k = 0; k < head.size(); ++k) {
        if (head[k].index == a)
            setCounter(r.trueHeadPos, k + 1);
        else if (!withdrawSupport(head[k].index, r, I))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inferences

bool MODEL_GENERATOR::Propagate_DeriveFromRule(const GRULE &r, GINTERPRET &I) {
    // The counts may lag the values, so each scan looks for an atom still open and may find none,
    // which is not a conflict. The last head atom becomes true when no positive body atom is only
    // must-be-true, and only must-be-true otherwise.
    if (r.undefHead == 1) {
        for (const GATOM &h : headOf(r)) {
            TruthValue v = I.values[h.index];
            if (r.mbtPosBody == 0) {
                if (v == TV_UNDEFINED) {
                    Propagate_Derive_TrueFromUndefined(h.index, I);
                    break;
                }
                if (v == TV_MUST_BE_TRUE) {
                    Propagate_Derive_TrueFromMustBeTrue(h.index, I);
                    break;
                }
            } else {
                if (v == TV_UNDEFINED) {
                    Propagate_Derive_MustBeTrue(h.index, I);
                    break;
                }
            }
        }
        return true;
    }
    // The last positive body atom that is undefined rather than must-be-true must be false, or the
    // rule would be violated. The well-founded mode makes no such backward inference.
    if (r.undefPosBody - r.mbtPosBody == 1) {
        if (wellFoundedMode) return true;
        for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
            if (I.values[l->atom.index] == TV_UNDEFINED) {
                Propagate_Derive_False(l->atom.index, I);
                break;
            }
        return true;
    }
    // One negated atom left open must hold, so it becomes must-be-true.
    if (r.undefNegBody == 1) {
        if (wellFoundedMode) return true;
        for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l)
            if (I.values[l->atom.index] == TV_UNDEFINED) {
                Propagate_Derive_MustBeTrue(l->atom.index, I);
                break;
            }
        return true;
    }
    // Returns false when none of the three counts is one; for a rule with at most one open element
    // this means the rule is violated.
    return false;
}

bool MODEL_GENERATOR::Propagate_DeriveMBTFromHead(const GRULE &r, GINTERPRET &I) {
    if (wellFoundedMode) return true;
    std::span<const GATOM> head = headOf(r);
    size_t q = 0;
    for (; q < head.size(); ++q) {
        TruthValue v = I.values[head[q].index];
        // A true head atom satisfies the rule already; otherwise the first must-be-true head atom
        // is the one considered.
        if (isTrue(v)) return true;
        if (v == TV_MUST_BE_TRUE) break;
    }
    if (q == head.size()) return true;
    uint32_t atom = head[q].index;
    // When the reuse is recording, the look-ahead notes that it read this atom's support count.
    if (reuse.recording) reuse.supportRead(atom);
    // An atom whose single support is this rule, while two or more head atoms are must-be-true,
    // gives a conflict.
    if (potentiallySupportingRules[atom] == 1 && r.mbtHead >= 2) return false;
    for (size_t k = q + 1; k < head.size(); ++k)
        if (isTrue(I.values[head[k].index])) return true;
    // The atom becomes true and is marked as chosen.
    Propagate_Derive_TrueFromMustBeTrue(atom, I);
    choose(atom);
    return true;
}

bool MODEL_GENERATOR::Propagate_DeriveFromConstraint(const GCONSTRAINT &k, GINTERPRET &I) {
    // Same scheme as the rule body: the last positive literal becomes false, the last negated one
    // must-be-true, and a constraint with neither count at one returns false.
    if (k.undefPosBody == 1) {
        if (wellFoundedMode) return true;
        for (auto l = k.pos_begin(); l != k.pos_end(); ++l)
            if (I.values[l->atom.index] == TV_UNDEFINED) {
                Propagate_Derive_False(l->atom.index, I);
                break;
            }
        return true;
    }
    if (k.undefNegBody == 1) {
        if (wellFoundedMode) return true;
        for (auto l = k.neg_begin(); l != k.neg_end(); ++l)
            if (I.values[l->atom.index] == TV_UNDEFINED) {
                Propagate_Derive_MustBeTrue(l->atom.index, I);
                break;
            }
        return true;
    }
    return false;
}

bool MODEL_GENERATOR::Propagate_OnePotentiallySupportingRule(uint32_t a, GINTERPRET &I) {
    // soleSupport gives the one rule still able to support a, or null when none is found.
    const GRULE *support = soleSupport(a);
    // Broken counters would leave no such rule; the branch is given up rather than trusted.
    if (support == nullptr) return false;
    const GRULE &r = *support;
    // The sole rule must fire. Two or more must-be-true head atoms, or a false body literal, make
    // that impossible. The checks come before any assignment.
    if (r.mbtHead >= 2) return false;
    if (r.body)
        for (const GLITERAL &l : *r.body)
            if (I.isFalse(l)) return false;
    for (const GATOM &h : headOf(r)) {
        if (h.index == a) continue;
        TruthValue v = I.values[h.index];
        if (v == TV_FALSE) continue;
        // Every other head atom must become false; one already true or must-be-true is a conflict.
        if (v != TV_UNDEFINED) return false;
        Propagate_Derive_False(h.index, I);
    }
    if (!r.body) return true;
    // Positive body atoms that are open become must-be-true, and negated ones become false. Any
    // literal already at the opposite value is a conflict.
    for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
        TruthValue v = I.values[l->atom.index];
        if (v == TV_UNDEFINED)
            Propagate_Derive_MustBeTrue(l->atom.index, I);
        else if (v == TV_FALSE)
            return false;
    }
    for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l) {
        TruthValue v = I.values[l->atom.index];
        if (v == TV_UNDEFINED)
            Propagate_Derive_False(l->atom.index, I);
        else if (v != TV_FALSE)
            return false;
    }
    return true;
}

} // namespace kex
