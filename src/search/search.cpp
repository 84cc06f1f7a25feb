// The search loop: levels, possibly-true literals, candidates and the best model.
//
// Each open choice is a level. The levels live on an explicit stack (frames) rather than on
// the C++ stack, so a branch of any depth is searched in constant stack space; frame k holds
// the loop state of level k + 1 over its possibly-true literals.
#include "search/generate.h"

#include "model/failure.h"

#include <iostream>

namespace kex {

void MODEL_GENERATOR::choose(uint32_t a) {
    chosenAtoms->add(GATOM(a));
    chosenAtomList.push_back(a);
}

void MODEL_GENERATOR::run() {
    lastCandidateLevel = lastCheckedLevel = 0;
    totalTimer.start();
    // A second run must not restart the timer of an answer already counted.
    if (answerSetsPrinted == 0 && !firstAnswerTimer.running) firstAnswerTimer.start();
    searchState = SEARCH_CONTINUE;

    GINTERPRET I(costLevels, TV_UNDEFINED);
    I.cost = *lowerBound;
    seedCostLevels(I.cost);
    I.valueTrail.reserve(GINTERPRET::SIZE + 64);
    level = 0;
    chosenAtoms = std::make_unique<GATOMSET>();
    initialiseLinearDataStructures(I);
    initNonHCFRules();

    bool ok = ComputeWellFounded(I);
    initiallyInconsistent = !ok;
    *lowerBound = I.cost;
    if (ok) {
        level = 1;
        I.trailing = true;
        findModelsContaining(I);
        I.trailing = false;
    }
    // Stopped at the first counted answer, or here: never left running.
    if (firstAnswerTimer.running) firstAnswerTimer.stop();
    totalTimer.stop();

    traceStatistics();
    counterStack.undoAll();
    supportStack.undoAll();
    done();
}

// ---------------------------------------------------------------------------------------------
// Levels

void MODEL_GENERATOR::findModelsContaining(GINTERPRET &I) {
    frames.clear();
    if (!openLevel(I)) return;
    while (!frames.empty()) {
        FRAME &f = frames.back();
        if (!f.inChild) {
            // Assume the frame's literal at a new level and descend.
            I.valueTrail.emplace_back(-1, TV_UNDEFINED);
            I.costTrail.emplace_back(-1, 0);
            f.chosenMark = chosenAtomList.size();
            f.inChild = true;
            ++level;
            assertFirst(f.literal, f.first, I);
            if (Propagate(I)) {
                if (!f.counted) {
                    f.counted = true;
                    ++internalChoicePoints;
                }
                if (openLevel(I)) continue; // the new level's frame is on top now
                if (searchState == SEARCH_STOP) return;
            } else {
                ++inconsistentChoices;
            }
        }
        // The literal's level is done: close it and go on at this level.
        if (searchState == SEARCH_STOP) return;
        FRAME &g = frames.back();
        g.inChild = false;
        closeLevel(I, g.chosenMark);
        if (!levelLoop(I)) {
            frames.pop_back();
            if (searchState == SEARCH_STOP) return;
        }
    }
}

// Enters the current level: statistics, the forward check and the first possibly-true
// literal. True when a frame was pushed that has a literal to try.
bool MODEL_GENERATOR::openLevel(GINTERPRET &I) {
    unsigned l = static_cast<unsigned>(level);
    if (l > maxLevel) {
        maxLevel = l;
        if (options.statsLevel >= 2) levelCounts.push_back(1);
    } else if (options.statsLevel >= 2 && l >= 1 && l <= levelCounts.size()) {
        ++levelCounts[l - 1];
    }

    if ((flags & FLAG_MODEL_CHECKS) && options.partialChecksForwards && !chosenAtomList.empty() &&
        !groundGraph->isHCF()) {
        unsigned b = lastCheckedLevel + (lastCandidateLevel - lastCheckedLevel) / 3;
        if (b > lastCheckedLevel && lastCheckedLevel != 0 && b == l) {
            ++forwardChecks;
            partialCheckTimer.start();
            bool stable = checkModel(I, &unfoundedSet, &unfoundedSetFound);
            partialCheckTimer.stop();
            if (!stable) {
                ++failedForwardChecks;
                searchState = SEARCH_BACKTRACK;
                return false;
            }
        }
    }

    // Satisfied rules stay satisfied below a level, so the walk, which starts at the first
    // rule, may start at the first rule still open at the level above.
    uint32_t firstOpen = frames.empty() ? 0 : frames.back().firstOpen;
    while (firstOpen < rules->size() && (*rules)[firstOpen].satisfied != UNSATISFIED)
        ++firstOpen;
    PT walk{firstOpen, 0, true};
    GLITERAL literal;
    bool first = true;
    if (!levelLiteral(I, frames.size(), false, walk, firstOpen, literal, first)) return false;
    FRAME &f = frames.emplace_back();
    f.walk = walk;
    f.firstOpen = firstOpen;
    f.literal = literal;
    f.first = first;
    return true;
}

// The level's first possibly-true literal, or its next one (next). When none is left, the
// candidate is completed: the atoms that nothing can support any more become false, and when
// that makes literals possibly true again (through an aggregate over those atoms) the level
// goes on with them; otherwise the candidate is taken. False when the level is done.
bool MODEL_GENERATOR::levelLiteral(GINTERPRET &I, size_t index, bool next, PT &walk,
                                   uint32_t firstOpen, GLITERAL &literal, bool &first) {
    for (;;) {
        ptTimer.start();
        bool found, candidate = true;
        if (options.useHeuristics) {
            found = next ? nextHeuristicLiteral(index, literal, first, candidate)
                         : openHeuristicLevel(I, index, literal, first, candidate);
        } else {
            found = next ? nextPTLiteral(walk, firstOpen, I)
                         : findNextPTRule(walk, false, firstOpen, I);
            if (found) {
                if (!next) ++choicePoints;
                literal = literalOf(walk);
                first = true;
                traceChoice(literal, first);
            }
        }
        ptTimer.stop();
        if (found) return true;
        if (!candidate) return false;
        switch (falsifyUnsupported(I)) {
        case COMPLETION_NONE:
            foundModelCandidate(I);
            return false;
        case COMPLETION_FAILED:
            ++answerSetCandidates;
            lastCandidateLevel = static_cast<unsigned>(level);
            return false;
        case COMPLETION_CHANGED:
            next = false;
            walk = PT{firstOpen, 0, true};
            break;
        }
    }
}

// The loop of a level after its current literal's level has closed: the partial check, the
// cost test, the complement and the next literal. False when the level is done.
bool MODEL_GENERATOR::levelLoop(GINTERPRET &I) {
    FRAME &f = frames.back();
    if (searchState == SEARCH_BACKTRACK) {
        if ((flags & FLAG_MODEL_CHECKS) && !chosenAtomList.empty()) {
            ++backtrackingChecks;
            partialCheckTimer.start();
            bool stable = checkModel(I, nullptr, nullptr);
            partialCheckTimer.stop();
            if (!stable) return false;
            searchState = SEARCH_CONTINUE;
            lastCheckedLevel = static_cast<unsigned>(level);
        } else {
            searchState = SEARCH_CONTINUE;
        }
    }
    // No strictly better model lies below a level whose cost has reached the best cost; a
    // higher cost (which cannot arise, costs only grow along a branch) is treated alike.
    if (!optimumKnown && bestCost && costAgainstBest(I) >= 0) return false;
    if (!assumeComplementaryPTLiteral(f.first, f.literal, I)) return false;
    return levelLiteral(I, frames.size() - 1, true, f.walk, f.firstOpen, f.literal, f.first);
}

void MODEL_GENERATOR::assertFirst(const GLITERAL &literal, bool first, GINTERPRET &I) {
    uint32_t a = literal.atom.index;
    assert(I.values[a] == TV_UNDEFINED && propagationQueue.empty());
    bool makeTrue = !literal.negative && first;
    bool makeFalse = literal.negative == first;
    if (makeTrue) {
        Propagate_Derive_TrueFromUndefined(a, I);
        choose(a);
    } else if (makeFalse) {
        Propagate_Derive_False(a, I);
    } else {
        Propagate_Derive_MustBeTrue(a, I);
    }
}

bool MODEL_GENERATOR::assumeComplementaryPTLiteral(bool first, const GLITERAL &literal,
                                                   GINTERPRET &I) {
    uint32_t a = literal.atom.index;
    bool makeFalse = literal.negative != first;
    if (makeFalse) {
        if (I.values[a] == TV_MUST_BE_TRUE) return false;
        if (I.values[a] != TV_UNDEFINED) return I.values[a] == TV_FALSE && Propagate(I);
        Propagate_Derive_False(a, I);
    } else {
        if (I.values[a] != TV_UNDEFINED) return holds(I.values[a]) && Propagate(I);
        Propagate_Derive_MustBeTrue(a, I);
    }
    return Propagate(I);
}

// ---------------------------------------------------------------------------------------------
// The rule walk

GLITERAL MODEL_GENERATOR::literalOf(const PT &pt) const {
    const GRULE &r = (*rules)[pt.rule];
    if (pt.headMode) return GLITERAL(headOf(r)[pt.position], false);
    return GLITERAL((*r.body)[pt.position].atom, true);
}

bool MODEL_GENERATOR::qualifies(uint32_t ri, PT &pt, const GINTERPRET &I) const {
    const GRULE &r = (*rules)[ri];
    if (r.satisfied != UNSATISFIED) return false;
    if (options.positivePTsOnly ? !positiveBodyOffers(r) : r.undefPosBody != 0) return false;
    bool headMode = options.positivePTsOnly || r.undefNegBody == 0;
    if (headMode) {
        std::span<const GATOM> head = headOf(r);
        for (uint32_t k = 0; k < head.size(); ++k)
            if (I.values[head[k].index] == TV_UNDEFINED) {
                pt = PT{ri, k, true};
                return true;
            }
        return false;
    }
    const GCONJUNCTION &body = *r.body;
    for (size_t k = body.firstNegative(); k < body.size(); ++k)
        if (I.values[body[k].atom.index] == TV_UNDEFINED) {
            pt = PT{ri, static_cast<uint32_t>(k), false};
            return true;
        }
    return false;
}

bool MODEL_GENERATOR::findNextPTRule(PT &pt, bool wrap, uint32_t first, const GINTERPRET &I) const {
    uint32_t n = static_cast<uint32_t>(rules->size());
    for (uint32_t r = pt.rule; r < n; ++r)
        if (qualifies(r, pt, I)) return true;
    if (wrap)
        for (uint32_t r = first; r < n; ++r)
            if (qualifies(r, pt, I)) return true;
    return false;
}

bool MODEL_GENERATOR::nextPTLiteral(PT &pt, uint32_t first, const GINTERPRET &I) const {
    const GRULE &r = (*rules)[pt.rule];
    if (pt.headMode) {
        std::span<const GATOM> head = headOf(r);
        for (uint32_t k = pt.position + 1; k < head.size(); ++k)
            if (I.values[head[k].index] == TV_UNDEFINED) {
                pt.position = k;
                return true;
            }
    } else {
        const GCONJUNCTION &body = *r.body;
        for (uint32_t k = pt.position + 1; k < body.size(); ++k)
            if (I.values[body[k].atom.index] == TV_UNDEFINED) {
                pt.position = k;
                return true;
            }
    }
    PT next{pt.rule + 1, 0, true};
    if (!findNextPTRule(next, true, first, I)) return false;
    pt = next;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Candidates and models

// With no possibly-true literal left, the undefined atoms are unfounded and false in every
// model below, except that an aggregate atom over them may still become true once they are
// false, and make a rule fire: with aggregates, only the atoms that no rule can support even
// then are made false here, and the level looks for possibly-true literals again before the
// rest is totalised. An atom is supported by a rule whose body is not false, whose other head
// atoms are not true and whose positive body atoms are true, supported or aggregate atoms
// that are not false; the atoms left unsupported form an unfounded set.
MODEL_GENERATOR::COMPLETION MODEL_GENERATOR::falsifyUnsupported(GINTERPRET &I) {
    if (!aggregates.active()) return COMPLETION_NONE;
    const size_t atoms = I.values.size();
    const GRULES &program = *rules;
    completionSupported.assign(atoms, 0);
    completionPending.assign(program.size(), 0);
    completionQueue.clear();
    auto open = [&](uint32_t a) {
        return I.values[a] == TV_UNDEFINED || I.values[a] == TV_MUST_BE_TRUE;
    };
    auto support = [&](const GRULE &r) {
        for (const GATOM &h : headOf(r))
            if (open(h.index) && !completionSupported[h.index]) {
                completionSupported[h.index] = 1;
                completionQueue.push_back(h.index);
            }
    };
    bool anyOpen = false;
    for (size_t a = 0; a < atoms; ++a)
        anyOpen = anyOpen || (open(static_cast<uint32_t>(a)) && !aggregateAtom[a]);
    if (!anyOpen) return COMPLETION_NONE;
    for (size_t ri = 0; ri < program.size(); ++ri) {
        const GRULE &r = program[ri];
        bool blocked = false;
        for (const GATOM &h : headOf(r))
            blocked = blocked || isTrue(I.values[h.index]);
        uint32_t pending = 0;
        if (r.body && !blocked) {
            for (const GLITERAL &l : *r.body) {
                if (I.isFalse(l)) {
                    blocked = true;
                    break;
                }
                uint32_t b = l.atom.index;
                if (!l.negative && !aggregateAtom[b] && !isTrue(I.values[b])) ++pending;
            }
        }
        // A blocked rule never becomes ready: its count stays above zero.
        completionPending[ri] = blocked ? UINT32_MAX : pending;
        if (!blocked && pending == 0) support(r);
    }
    for (size_t next = 0; next < completionQueue.size(); ++next) {
        uint32_t b = completionQueue[next];
        for (uint32_t ri : posBodyOccurrences[b]) {
            uint32_t &pending = completionPending[ri];
            if (pending == UINT32_MAX) continue;
            assert(pending > 0);
            if (--pending == 0) support(program[ri]);
        }
    }
    auto unsupported = [&](size_t a) {
        return !aggregateAtom[a] && !completionSupported[a] && open(static_cast<uint32_t>(a));
    };
    // An unsupported must-be-true atom fails the candidate before anything is assigned: an
    // atom queued here and never propagated would be taken from the queue at the next
    // propagation, after the level's undo has made it undefined again.
    for (size_t a = 0; a < atoms; ++a)
        if (unsupported(a) && I.values[a] == TV_MUST_BE_TRUE) return COMPLETION_FAILED;
    bool changed = false;
    for (size_t a = 0; a < atoms; ++a) {
        if (!unsupported(a)) continue;
        Propagate_Derive_False(static_cast<uint32_t>(a), I);
        changed = true;
    }
    if (!changed) return COMPLETION_NONE;
    return Propagate(I) ? COMPLETION_CHANGED : COMPLETION_FAILED;
}

bool MODEL_GENERATOR::Totalise(GINTERPRET &I) {
    bool waitForMustBeTrue = mustBeTrueWaitsForTotalisation();
    size_t atoms = I.values.size();
    for (size_t i = 0; i < atoms; ++i) {
        TruthValue v = I.values[i];
        if (v == TV_MUST_BE_TRUE && !waitForMustBeTrue) return false;
        if (v != TV_UNDEFINED) continue;
        Propagate_Derive_False(static_cast<uint32_t>(i), I);
        if (!Propagate(I)) return false;
    }
    return I.mbtCount == 0;
}

void MODEL_GENERATOR::foundModelCandidate(GINTERPRET &I) {
    ++answerSetCandidates;
    lastCandidateLevel = static_cast<unsigned>(level);
    if ((I.mbtCount != 0 && !mustBeTrueWaitsForTotalisation()) || !Totalise(I)) {
        unfoundedSetFound = false;
        return;
    }
    modelCheckTimer.start();
    bool skipChecks = (flags & FLAG_HCF) && (flags & FLAG_GUS);
    if ((flags & FLAG_MODEL_CHECKS) && !chosenAtomList.empty() && !skipChecks) {
        ++modelChecks;
        if (!checkModel(I, &unfoundedSet, &unfoundedSetFound)) searchState = SEARCH_BACKTRACK;
    }
    modelCheckTimer.stop();
    if (callbackCheck != nullptr && searchState != SEARCH_BACKTRACK) {
        callbackTimer.start();
        bool accepted = callbackCheck(this, interpretation, &I);
        callbackTimer.stop();
        if (!accepted) {
            searchState = SEARCH_BACKTRACK;
            unfoundedSetFound = false;
        }
    }
    if (searchState == SEARCH_BACKTRACK) return;
    foundStableModel(I);
    unfoundedSetFound = false;
}

void MODEL_GENERATOR::foundStableModel(const GINTERPRET &I) {
    if (!optimumKnown && bestCost) {
        *bestCost = I.cost;
        // An assignment keeps the target's level count: only equal counts make the two equal.
        if (costOrderActive) {
            if (bestCost->getLevels() == I.cost.getLevels())
                costOrder.referenceIsCost();
            else
                costOrder.take(I.cost, *bestCost);
        }
    }
    // Only the driver's second pass reads the best model, and only with weak constraints.
    if (groundWeakConstraintsExist || costLevels > 0) {
        if (!bestModel) bestModel = std::make_unique<GINTERPRET>(costLevels, TV_UNDEFINED);
        bestModel->values = I.values;
        bestModel->mbtCount = I.mbtCount;
        bestModel->cost = I.cost;
    }
    bool optimal = optimumKnown;
    if (!optimal && I.cost == *lowerBound) optimumKnown = optimal = true;
    if (optimal) ++answerSetsComputed;

    if (callback == nullptr) return;
    const GINTERPRET *model = &I;
    if (groundWeakConstraintsExist) {
        if (!optimal && !traceWeakConstraints && !costBoundGiven) return;
        model = bestModel.get();
    }
    callbackTimer.start();
    bool more = callback(this, interpretation, model);
    callbackTimer.stop();
    if (!more) searchState = SEARCH_STOP;
}

void MODEL_GENERATOR::verifyCounters(const GINTERPRET &I) {
    bool differ = countersDiffer(I);
    if (costOrderDiffers(I)) {
        std::cerr << "counter check: cost order" << std::endl;
        differ = true;
    }
    if (!differ) return;
    ++counterMismatches;
    if (failOnMismatch) InternalError("search counters");
}

} // namespace kex
