// Look-ahead results kept from one fill of the candidate cache to the next (reuse.h).
#include "search/reuse.h"

#include "model/failure.h"
#include "search/generate.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace kex {

bool LookaheadReuse = true;
bool LookaheadReuseChecks = false;
bool LookaheadReuseSteady = false;

namespace {

constexpr uint64_t UNKNOWN = UINT64_MAX;
// A window of kept fills is judged after this many fills, and poor when more than one in two
// of its look-aheads were made again (not for the first time in the run). A poor first window
// after the kept state starts, or two poor windows in a row after a good one, give the next
// fills to the plain passes, twice as many each time it recurs.
constexpr uint64_t WINDOW = 4;
constexpr uint64_t FIRST_BACKOFF = 64, MOST_BACKOFF = 4096;

// An assignment of costs keeps the target's levels: a copy of the source's levels is made by
// construction, once per run.
void assignCost(COST &to, const COST &from) {
    if (to.getLevels() == from.getLevels()) {
        to = from;
        return;
    }
    std::destroy_at(&to);
    std::construct_at(&to, from);
}

// The integers of a record, in the order a kept record holds them.
constexpr HEURISTIC_COUNTS::INT HEURISTIC_COUNTS::*COUNT_FIELDS[12] = {
    &HEURISTIC_COUNTS::mbtEliminated,       &HEURISTIC_COUNTS::mbt2Eliminated,
    &HEURISTIC_COUNTS::mbt3Eliminated,      &HEURISTIC_COUNTS::mbtIntroduced,
    &HEURISTIC_COUNTS::mbt2Introduced,      &HEURISTIC_COUNTS::mbt3Introduced,
    &HEURISTIC_COUNTS::satisfiedRules,      &HEURISTIC_COUNTS::satisfiedRulesStrict,
    &HEURISTIC_COUNTS::bodiesTrue,          &HEURISTIC_COUNTS::atomsAssigned,
    &HEURISTIC_COUNTS::nonHCFRulesTrueBody, &HEURISTIC_COUNTS::nonHCFAtomsTrue,
};

bool sameCounts(const HeuristicCounters &x, const HeuristicCounters &y) {
    return x.mbtEliminated == y.mbtEliminated && x.mbt2Eliminated == y.mbt2Eliminated &&
           x.mbt3Eliminated == y.mbt3Eliminated && x.mbtIntroduced == y.mbtIntroduced &&
           x.mbt2Introduced == y.mbt2Introduced && x.mbt3Introduced == y.mbt3Introduced &&
           x.satisfiedRules == y.satisfiedRules &&
           x.satisfiedRulesStrict == y.satisfiedRulesStrict && x.bodiesTrue == y.bodiesTrue &&
           x.atomsAssigned == y.atomsAssigned && x.nonHCFRulesTrueBody == y.nonHCFRulesTrueBody &&
           x.nonHCFAtomsTrue == y.nonHCFAtomsTrue;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Runs

void LOOKAHEAD_REUSE::start(MODEL_GENERATOR &generator) {
    g = &generator;
    GreaterEqualHeuristic order(g->heuristicSequence, g->combinationSequence);
    costs = g->costLevels > 0 || !g->weakConstraints->empty();
    allowed = LookaheadReuse && g->options.useHeuristics && order.ranksByKey() &&
              (!costs || costsRankByKey());
    costsChecked = false;
    hadBest = false;
    gus = g->gusEnabled;
    sourceTrail.clear();
    pendingSources.clear();
    sourcePending.assign(gus ? GINTERPRET::SIZE : 0, 0);
    // The first fill looks ahead on every candidate and has nothing to reuse: it goes by the
    // plain passes, and the kept state starts at the second.
    enabled = false;
    plainFills = allowed ? 1 : 0;
    windowFills = windowPerformed = windowComputed = 0;
    poorWindows = 1;
    backoff = FIRST_BACKOFF;
    madeBefore.assign(size_t{3} * GINTERPRET::SIZE, 0);
    negpts = !g->options.positivePTsOnly;
    complement = g->options.considerComplementaryPT;
    itemForm = complement;
    newerFirst = order.equalKeysAtLeastAsGood();
    needRebuild = true;
    inPass = false;
    recording = false;
}

void LOOKAHEAD_REUSE::stop() {
    // Everything freed; the set keeps its order, which points at this object.
    ranked.clear();
    auto drop = [](auto &v) { std::remove_reference_t<decltype(v)>().swap(v); };
    drop(records), drop(liveGeneration), drop(fullCounters), drop(freeRecords), drop(currentRecord),
        drop(assignedBy), drop(supportReadBy);
    drop(supportLimit), drop(walkedAt), drop(footAssigned), drop(footSupport), drop(extraReads);
    drop(stamp), drop(stampBits), drop(supportSlot), drop(bits), drop(posCount);
    drop(negCount), drop(headReady), drop(negReady), drop(total), drop(contribution);
    drop(flags), drop(bucketFirst), drop(bucketNext), drop(bucketPrev), drop(steps), drop(claim);
    drop(shortcutAtom), drop(itemL), drop(itemR), drop(itemClass), drop(classes), drop(slotOf);
    drop(freeClasses), drop(itemPlace), drop(frontier), drop(itemEpoch);
    drop(keyScratch), drop(heap), drop(queued), drop(queuedNext), drop(nextFill);
    drop(pendingAtoms), drop(pendingRules), drop(fresh), drop(atomPending), drop(rulePending);
    drop(ruleStamp), drop(affected), drop(atomAffected), drop(madeBefore);
    drop(sourceReadBy), drop(functionReadBy), drop(sourceReads);
    drop(functionStamp), drop(sourceTrail), drop(pendingSources), drop(sourcePending);
    drop(limitsOf), drop(limitPool), drop(movedFunctions), drop(functionMoved);
    for (LIST_CLASS &c : listClasses)
        c = LIST_CLASS{};
    allowed = enabled = false;
    needRebuild = true;
}

// Kept records hold their costs rebased to 0, and rank by keys made from those: the order of
// the real records as long as every combination that a cost criterion reads is a sum of the
// two records (a base b at a level adds the same multiple of b to every candidate).
bool LOOKAHEAD_REUSE::costsRankByKey() const {
    if (DenseHeuristicCosts) return false;
    if (!g->options.considerComplementaryPT) return true;
    const std::vector<unsigned> &criteria = g->heuristicSequence;
    for (size_t i = 0; i < criteria.size(); ++i) {
        unsigned c = criteria[i] % 1000;
        unsigned t = i < g->combinationSequence.size() ? g->combinationSequence[i] : 0;
        if ((c == 7 || c == 8 || c == 12) && (t == 1 || t == 2 || t == 3)) return false;
    }
    return true;
}

// No cost of a look-ahead, nor a combination of two (at most 7 times a cost), may saturate:
// the rebased records would no longer add up to the real ones.
bool LOOKAHEAD_REUSE::costsFit(const GINTERPRET &I) const {
    COST::VALUE most = 0;
    for (uint32_t l : g->usedCostLevels)
        most = std::max(most, I.cost.read(l));
    for (const GWEAKCONSTRAINT &w : *g->weakConstraints)
        most = HEURISTIC_COST::sum(most, w.weight.value);
    return most < HEURISTIC_COST::MAX / 16;
}

bool LOOKAHEAD_REUSE::takesFill(const GINTERPRET &I) {
    if (costs && !costsChecked) {
        costsChecked = true;
        if (!costsFit(I)) allowed = enabled = false;
    }
    if (gus && !g->gusRanked) {
        // Without ranks a look-ahead repairs no source and reads every lost atom anew.
        allowed = enabled = false;
        needRebuild = true;
        return false;
    }
    if (enabled) return true;
    if (!allowed) return false;
    if (plainFills > 0) {
        --plainFills;
        return false;
    }
    enabled = true;
    needRebuild = true;
    return true;
}

bool LOOKAHEAD_REUSE::marked(uint32_t atom) const {
    return atom < claim.size() && claim[atom] != NONE;
}

uint32_t LOOKAHEAD_REUSE::twoLiteralCount(uint32_t atom) const {
    return atom < total.size() ? total[atom] : 0;
}

void LOOKAHEAD_REUSE::rebuild(GINTERPRET &I) {
    atoms = static_cast<uint32_t>(I.values.size());
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    weakStart = rules + static_cast<uint32_t>(g->constraints->size());
    ruleCount = weakStart + static_cast<uint32_t>(g->weakConstraints->size());

    ranked.clear();
    records.clear();
    liveGeneration.clear();
    fullCounters.clear();
    freeRecords.clear();
    slotOf.assign(atoms, NONE);
    slots = 0;
    currentRecord.clear();
    for (LIST_CLASS &c : listClasses) {
        // The chunks stay for what comes next.
        c.unused.clear();
        c.count = 0;
    }
    assignedBy.assign(atoms, LIST{});
    supportReadBy.assign(atoms, LIST{});
    supportLimit.assign(atoms, 0);
    // The aggregate propagation is set up after the run starts.
    aggregates = g->hasAggregates && g->aggregates.active();
    sourceReadBy.assign(gus ? atoms : 0, LIST{});
    functionReadBy.assign(g->aggregates.functionCount(), LIST{});
    limitsOf.assign(g->aggregates.functionCount(), NONE);
    limitPool.clear();
    movedFunctions.clear();
    functionMoved.assign(g->aggregates.functionCount(), 0);
    functionStamp.assign(g->aggregates.functionCount(), 0);
    // Every record is made from now on: source changes so far are known.
    for (uint32_t a : pendingSources)
        sourcePending[a] = 0;
    pendingSources.clear();
    registrations = 0;
    costBelow = costAt = costRaised = volatileRecords = LIST{};
    recordReads = 64 + (size_t{atoms} + ruleCount) / 16;
    hadBest = g->bestCost != nullptr;
    lastOptimumKnown = g->optimumKnown;
    if (hadBest) {
        assignCost(lastBest, *g->bestCost);
        assignCost(lastCost, I.cost);
    }
    itemEpoch.clear();
    epochs.clear();
    walkedAt.assign(ruleCount, UNKNOWN);
    stamp.assign(atoms, 0);
    stampBits.assign(atoms, 0);
    supportSlot.assign(atoms, 0);
    footClock = 0;

    steps.clear();
    claim.assign(atoms, NONE);
    totalLookaheads = totalInconsistent = totalCached = totalFailed = executedSteps = 0;
    itemL.clear();
    itemR.clear();
    itemClass.clear();
    itemPlace.clear();
    shortcutAtom.clear();
    classes.clear();
    freeClasses.clear();

    heap.clear();
    queued.assign(atoms, 0);
    queuedNext.assign(atoms, 0);
    nextFill.clear();
    inPass = false;

    pendingAtoms.clear();
    pendingRules.clear();
    atomPending.assign(atoms, 0);
    rulePending.assign(ruleCount, 0);
    ruleStamp.assign(ruleCount, 0);
    flushClock = 0;
    affected.clear();
    atomAffected.assign(atoms, 0);

    bits.assign(ruleCount, 0);
    posCount.assign(atoms, 0);
    negCount.assign(atoms, 0);
    headReady.assign(atoms, 0);
    negReady.assign(atoms, 0);
    for (uint32_t r = 0; r < rules; ++r) {
        bits[r] = static_cast<unsigned char>(ruleBits((*g->rules)[r]));
        applyRule(r, 0, bits[r]);
    }
    for (uint32_t c = 0; c < weakStart - rules; ++c) {
        bits[rules + c] = static_cast<unsigned char>(constraintBits(c));
        applyConstraint(c, 0, bits[rules + c]);
    }
    for (uint32_t w = weakStart; w < ruleCount; ++w)
        bits[w] = static_cast<unsigned char>(bitsOf(w));
    for (uint32_t a : affected)
        atomAffected[a] = 0;
    affected.clear();
    total.assign(atoms, 0);
    contribution.assign(atoms, 0);
    flags.assign(atoms, 0);
    sum = n = 0;
    bucketFirst.clear();
    bucketNext.assign(atoms, NONE);
    bucketPrev.assign(atoms, NONE);
    for (uint32_t a = 0; a < atoms; ++a) {
        recount(a, I);
        if (flags[a] != 0) push(a);
    }
    lastThreshold = UNKNOWN; // every candidate is in the pass already
    watermark = I.valueTrail.size();
    needRebuild = false;
}

// ---------------------------------------------------------------------------------------------
// The fill

bool LOOKAHEAD_REUSE::fill(HeuristicPT &pt, GINTERPRET &I) {
    assert(enabled && !inPass && pt.empty());
    if (needRebuild)
        rebuild(I);
    else
        flushStart(I);
    if (costs) {
        assignCost(fillCost, I.cost);
        epochs.clear();
        costTrailSeen = I.costTrail.size();
    }
    if (LookaheadReuseChecks) {
        checkCounts(I);
        checkRecords(I);
    }
    uint64_t threshold = 0;
    if (g->level != 1 && n != 0) threshold = (sum > 0 && sum < n) ? 1 : sum / n;
    if (lastThreshold != UNKNOWN && threshold != lastThreshold) {
        // The candidates between the two thresholds join or leave the pass.
        uint64_t low = std::min(threshold, lastThreshold),
                 high = std::max(threshold, lastThreshold);
        for (uint64_t t = low; t < high && t < bucketFirst.size(); ++t)
            for (uint32_t a = bucketFirst[t]; a != NONE; a = bucketNext[a])
                push(a);
    }
    lastThreshold = threshold;
    for (uint32_t a : nextFill) {
        queuedNext[a] = 0;
        push(a);
    }
    nextFill.clear();

    inPass = true;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        uint32_t k = heap.back();
        heap.pop_back();
        queued[k] = 0;
        current = k;
        STEP before = slotOf[k] != NONE ? steps[slotOf[k]] : STEP{};
        addTotals(before, false);
        STEP now;
        if (!processStep(k, I, now)) {
            // What the plain pass had counted up to here; the kept state starts anew.
            uint64_t lookaheads = now.lookaheads, inconsistent = now.inconsistent;
            for (uint32_t a = 0; a < k; ++a)
                if (slotOf[a] != NONE) {
                    lookaheads += steps[slotOf[a]].lookaheads;
                    inconsistent += steps[slotOf[a]].inconsistent;
                }
            g->lookaheadsPerformed += static_cast<unsigned>(lookaheads);
            g->inconsistentLookaheads += static_cast<unsigned>(inconsistent);
            ++g->choicePoints;
            inPass = false;
            needRebuild = true;
            judge(lookaheads);
            return false;
        }
        reconcileClaims(k, before, now);
        // A step that looked ahead made the atom's slot.
        assert(slotOf[k] != NONE || !now.executed);
        if (slotOf[k] != NONE) steps[slotOf[k]] = now;
        addTotals(now, true);
    }
    inPass = false;

    if (totalCached == 0 && totalFailed != 0) {
        // Every look-ahead failed: the plain passes repeat the fill with the counts added up.
        g->lookaheadsPerformed += totalLookaheads;
        g->inconsistentLookaheads += totalInconsistent;
        if (executedSteps != 0) ++g->choicePoints;
        needRebuild = true;
        judge(totalLookaheads);
        return plainRepeat(pt, executedSteps != 0);
    }
    g->lookaheadsPerformed += totalLookaheads;
    g->inconsistentLookaheads += totalInconsistent;
    if (executedSteps != 0) ++g->choicePoints;
    copyInto(pt);
    judge(totalLookaheads);
    return true;
}

void LOOKAHEAD_REUSE::judge(uint64_t performed) {
    windowPerformed += performed;
    if (++windowFills < WINDOW) return;
    if (LookaheadReuseSteady) {
        windowFills = windowPerformed = windowComputed = 0;
        return;
    }
    // After a good window one poor window alone may be a burst of changes in a program that
    // keeps well otherwise.
    if (2 * windowComputed <= windowPerformed) {
        poorWindows = 0;
        backoff = FIRST_BACKOFF;
    } else if (++poorWindows >= 2) {
        poorWindows = 1;
        enabled = false;
        plainFills = backoff;
        backoff = std::min(2 * backoff, MOST_BACKOFF);
    }
    windowFills = windowPerformed = windowComputed = 0;
}

void LOOKAHEAD_REUSE::addTotals(const STEP &s, bool add) {
    auto apply = [&](uint64_t &t, uint64_t v) { t = add ? t + v : t - v; };
    apply(totalLookaheads, s.lookaheads);
    apply(totalInconsistent, s.inconsistent);
    apply(totalCached, s.cached);
    apply(totalFailed, s.failed);
    apply(executedSteps, s.executed ? 1 : 0);
}

bool LOOKAHEAD_REUSE::processStep(uint32_t k, GINTERPRET &I, STEP &now) {
    retract(k);
    if (I.values[k] != TV_UNDEFINED || total[k] < lastThreshold) return true;
    bool positive = negpts ? g->isPositivePT(k, I) : g->isPositivePTOnly(k, I);
    if (positive && !(claim[k] != NONE && claim[k] < k)) {
        now.executed = true;
        now.claimsSelf = true;
        if (!handle(k, false, I, now)) return false;
    }
    if (negpts && g->isNegativePT(k, I)) {
        now.executed = true;
        if (!handle(k, true, I, now)) return false;
    }
    return true;
}

// HandlePT of the plain pass, over kept records.
bool LOOKAHEAD_REUSE::handle(uint32_t k, bool negative, GINTERPRET &I, STEP &now) {
    uint32_t L = obtain(k, negative ? AS_FALSE : AS_TRUE, I);
    ++now.lookaheads;
    if (L == NONE) {
        ++now.inconsistent;
        ++now.failed;
        return assertOpposite(I);
    }
    // Held while this step runs: an assertion below may dirty the records it has made.
    ++records[L].refs;
    uint32_t R = NONE;
    bool ok = true;
    if (complement) {
        R = obtain(k, negative ? AS_MBT : AS_FALSE, I);
        ++now.lookaheads;
        if (R == NONE) {
            ++now.inconsistent;
            ++now.failed;
            ok = assertOpposite(I);
            release(L);
            return ok;
        }
        ++records[R].refs;
    }
    ++now.cached;
    insertItem(3 * k + (negative ? NEG : POS), k, negative, L, R);
    if (!negative && complement && g->potentiallySupportingRules[k] == 1) {
        uint32_t b = g->shortcutPartner(k, I);
        if (b != k && !(claim[b] != NONE && claim[b] < k)) {
            now.claimed = b;
            uint32_t Rb = L;
            uint32_t X = NONE;
            if (g->potentiallySupportingRules[b] != 1) {
                X = obtain(b, AS_FALSE, I);
                ++now.lookaheads;
                if (X != NONE) {
                    ++now.cached;
                    Rb = X;
                } else {
                    ++now.failed;
                    ++now.inconsistent;
                    ok = assertOpposite(I);
                }
            }
            if (ok) insertItem(3 * k + SHORTCUT, b, false, R, Rb);
        }
    }
    release(L);
    if (R != NONE) release(R);
    return ok;
}

bool LOOKAHEAD_REUSE::assertOpposite(GINTERPRET &I) {
    if (!g->LookaheadPropagate(I)) return false;
    flushMid(I);
    return true;
}

void LOOKAHEAD_REUSE::reconcileClaims(uint32_t k, const STEP &before, const STEP &now) {
    auto take = [&](uint32_t x) {
        uint32_t old = claim[x];
        if (old == k) return;
        claim[x] = k;
        // The step that marked it later in the pass now finds it marked.
        if (old != NONE && old > k) push(old);
    };
    auto give = [&](uint32_t x) {
        if (claim[x] != k) return;
        claim[x] = NONE;
        if (x > k) push(x);
        pushHeadMates(x, k);
    };
    if (before.claimsSelf && !now.claimsSelf) give(k);
    if (now.claimsSelf) take(k);
    if (before.claimed != NONE && before.claimed != now.claimed) give(before.claimed);
    if (now.claimed != NONE) take(now.claimed);
}

bool LOOKAHEAD_REUSE::plainRepeat(HeuristicPT &pt, bool counted) {
    // The state the first pass of the plain fill leaves: the counts of its candidates, and
    // marks only on atoms it assigned.
    for (uint32_t a = 0; a < atoms; ++a) {
        g->twoLiteralClausesPositive[a] = (flags[a] & 1) ? posCount[a] : 0;
        g->twoLiteralClausesNegative[a] = (flags[a] & 2) ? negCount[a] : 0;
        g->lookedAheadPositive[a] = g->lookedAheadNegative[a] = 0;
    }
    return pt.plainPasses(false, counted);
}

void LOOKAHEAD_REUSE::copyInto(HeuristicPT &pt) const {
    // Best key first; among equal keys the later step first, as the plain cache inserts them,
    // unless equal candidates are worse than each other.
    unsigned taken = 0;
    auto take = [&](uint32_t id) {
        uint32_t i = itemIndex(id);
        const HeuristicCounters *L = &counters(itemL[i], 0);
        const HeuristicCounters *R = itemR[i] != NONE ? &counters(itemR[i], 1) : nullptr;
        if (costs) {
            assert(itemEpoch[i] <= epochs.size());
            shifted(*L, itemEpoch[i], true, keptL);
            L = &keptL;
            if (R != nullptr) {
                shifted(*R, itemEpoch[i], true, keptR);
                R = &keptR;
            }
        }
        uint32_t atom = id % 3 == SHORTCUT ? shortcutAtom[i / 3] : id / 3;
        pt.keep(atom, id % 3 == NEG, *L, R);
        ++taken;
    };
    for (const auto &[key, ids] : ranked) {
        ids.first(pt.capacity - taken, newerFirst, frontier, take);
        if (taken == pt.capacity) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Records

uint32_t LOOKAHEAD_REUSE::newRecord() {
    if (!freeRecords.empty()) {
        uint32_t r = freeRecords.back();
        freeRecords.pop_back();
        return r;
    }
    records.emplace_back();
    liveGeneration.push_back(~uint32_t{0});
    if (costs) fullCounters.emplace_back();
    return static_cast<uint32_t>(records.size() - 1);
}

uint32_t LOOKAHEAD_REUSE::slot(uint32_t atom) {
    uint32_t &s = slotOf[atom];
    if (s != NONE) return s;
    s = slots++;
    currentRecord.insert(currentRecord.end(), 3, NONE);
    itemL.insert(itemL.end(), 3, NONE);
    itemR.insert(itemR.end(), 3, NONE);
    itemClass.insert(itemClass.end(), 3, NONE);
    itemPlace.insert(itemPlace.end(), 3, 0);
    if (costs) itemEpoch.insert(itemEpoch.end(), 3, 0);
    shortcutAtom.push_back(0);
    steps.emplace_back();
    return s;
}

const HeuristicCounters &LOOKAHEAD_REUSE::counters(uint32_t record, unsigned slot) const {
    if (costs) return fullCounters[record];
    HeuristicCounters &h = expanded[slot];
    const RECORD &r = records[record];
    for (unsigned k = 0; k < 12; ++k)
        h.*COUNT_FIELDS[k] = r.counts[k];
    return h;
}

void LOOKAHEAD_REUSE::release(uint32_t record) {
    RECORD &r = records[record];
    assert(r.refs > 0);
    if (--r.refs != 0) return;
    ++r.generation; // its registrations are stale from now on
    r.current = false;
    liveGeneration[record] = ~r.generation;
    freeRecords.push_back(record);
}

uint32_t LOOKAHEAD_REUSE::obtain(uint32_t atom, unsigned kind, GINTERPRET &I) {
    uint32_t kept = currentRecord[size_t{3} * slot(atom) + kind];
    if (kept != NONE) {
        if (LookaheadReuseChecks) verify(kept, I);
        return kept;
    }
    footAssigned.clear();
    footSupport.clear();
    extraReads.clear();
    sourceReads.clear();
    ++footClock;
    // Made again, after a change or a new start of the kept state: what keeping should save.
    // A candidate's first look-ahead of the run is made by the plain passes too.
    // In the first window after the kept state starts, every look-ahead counts: the plain
    // passes made them before.
    uint8_t &made = madeBefore[size_t{3} * atom + kind];
    if (made || poorWindows != 0) ++windowComputed;
    made = 1;
    recording = true;
    g->weakTouched = g->costAtBound = false;
    if (aggregates) g->aggregates.startReads();
    bool failed = g->Lookahead(atom, kind == AS_FALSE, kind == AS_TRUE, I);
    if (aggregates) g->aggregates.stopReads();
    recording = false;
    if (failed) return NONE; // the opposite value is queued; a failure is never kept

    uint32_t id = newRecord();
    RECORD &r = records[id];
    for (unsigned k = 0; k < 12; ++k) {
        HEURISTIC_COUNTS::INT v = g->heuristicCounters.*COUNT_FIELDS[k];
        assert(v >= 0 && v <= UINT32_MAX);
        r.counts[k] = static_cast<uint32_t>(v);
    }
    if (costs) {
        fullCounters[id] = g->heuristicCounters;
        rebase(fullCounters[id], I);
    }
    r.atom = atom;
    r.kind = static_cast<uint8_t>(kind);
    r.refs = 1; // the current record's own
    r.current = true;
    liveGeneration[id] = r.generation;
    currentRecord[size_t{3} * slotOf[atom] + kind] = id;
    DEPENDENT d{id, r.generation};
    ++registrations;
    // A look-ahead that read a large part of the program is made again by nearly every change:
    // it is kept until the next change of any kind, and registers nowhere.
    size_t reads = footAssigned.size() + footSupport.size() + extraReads.size() +
                   sourceReads.size() + (aggregates ? g->aggregates.reads.size() : 0);
    if (reads > recordReads) {
        append(volatileRecords, d);
        return id;
    }
    for (uint32_t x : footAssigned)
        append(assignedBy[x], d);
    if (g->weakTouched) append(g->costAtBound ? costAt : costBelow, d);
    // A look-ahead that raised the cost compared every weak constraint then left with one open
    // literal against the best cost.
    if (costs && fullCounters[id].heuristicCost->size() != 0) append(costRaised, d);
    // A support count is read only for being 0 to 3 after the decrements of the look-ahead:
    // from count + 4 on, every value reads alike.
    auto supportDependent = [&](uint32_t h, uint32_t before, uint32_t decrements) {
        append(supportReadBy[h], d);
        uint32_t limit = decrements + 5;
        supportLimit[h] = before < limit ? UINT32_MAX : std::max(supportLimit[h], limit);
    };
    for (const SUPPORT_READ &s : footSupport)
        if (!stamped(s.atom, FOOT)) supportDependent(s.atom, s.before, s.decrements);
    for (uint32_t h : extraReads)
        if (!stamped(h, FOOT) && !stamped(h, SUPPORT))
            supportDependent(h, g->potentiallySupportingRules[h], 0);
    for (uint32_t x : sourceReads)
        if (!stamped(x, SOURCE)) {
            setStamp(x, SOURCE);
            append(sourceReadBy[x], d);
        }
    if (aggregates) registerReads(d);
    return id;
}

// The aggregate functions the look-ahead read: any change of an aggregate atom of one, or an
// element of one becoming undefined, dirties the record (the look-ahead may make other
// comparisons then); a move of the bounds of "#count" and "#sum" only past a limit of the
// comparisons it made, of the others any change of an element.
void LOOKAHEAD_REUSE::registerReads(DEPENDENT d) {
    AGGREGATE_PROPAGATION &p = g->aggregates;
    for (const AGGREGATE_PROPAGATION::COMPARISON &c : p.deferred)
        if (stamped(c.atom, FOOT)) p.limit(c);
    auto reader = [&](uint32_t f) {
        if (functionStamp[f] == footClock) return;
        functionStamp[f] = footClock;
        append(functionReadBy[f], d);
    };
    for (const AGGREGATE_READ &r : p.reads) {
        reader(r.function);
        if (r.any) continue;
        if (r.lowMax != INT64_MAX) addLimit(r.function, 0, r.lowMax, d);
        if (r.lowMin != INT64_MIN) addLimit(r.function, 1, r.lowMin, d);
        if (r.highMax != INT64_MAX) addLimit(r.function, 2, r.highMax, d);
        if (r.highMin != INT64_MIN) addLimit(r.function, 3, r.highMin, d);
    }
    // An aggregate atom the look-ahead assigned, whose function it may not have read.
    for (uint32_t x : footAssigned) {
        uint32_t f = p.functionOfAtom(x);
        if (f != UINT32_MAX) reader(f);
    }
}

namespace {
// The heap order of a side: the limit crossed first on top.
bool crossedLater(unsigned side, int64_t x, int64_t y) {
    return side % 2 == 0 ? x > y : x < y;
}
} // namespace

void LOOKAHEAD_REUSE::addLimit(uint32_t f, unsigned side, int64_t limit, DEPENDENT d) {
    if (limitsOf[f] == NONE) {
        limitsOf[f] = static_cast<uint32_t>(limitPool.size());
        limitPool.emplace_back();
    }
    LIMITS &pool = limitPool[limitsOf[f]];
    std::vector<LIMIT> &h = pool.side[side];
    auto later = [side](const LIMIT &x, const LIMIT &y) {
        return crossedLater(side, x.limit, y.limit);
    };
    // The heap drops the entries of records made again when it reaches twice its live ones.
    if (h.size() >= pool.compactAt[side]) {
        std::erase_if(h, [&](const LIMIT &e) { return !alive(e.d); });
        // Room for what it keeps until the next drop, and no more.
        if (h.capacity() > 4 * h.size() + 16) h.shrink_to_fit();
        std::make_heap(h.begin(), h.end(), later);
        pool.compactAt[side] = std::max<uint32_t>(16, 2 * static_cast<uint32_t>(h.size()));
    }
    h.push_back({limit, d});
    std::push_heap(h.begin(), h.end(), later);
}

void LOOKAHEAD_REUSE::dirtyFunction(uint32_t f) {
    dirtyList(functionReadBy[f]);
    // Every record with a limit there read the function.
    if (limitsOf[f] != NONE) limitPool[limitsOf[f]] = LIMITS{};
}

void LOOKAHEAD_REUSE::checkLimits() {
    for (uint32_t f : movedFunctions) {
        functionMoved[f] = 0;
        if (limitsOf[f] == NONE) continue;
        const AGGREGATE_BOUNDS &b = g->aggregates.boundsOf(f);
        for (unsigned side = 0; side < 4; ++side) {
            std::vector<LIMIT> &h = limitPool[limitsOf[f]].side[side];
            int64_t now = side < 2 ? b.lower : b.upper;
            auto later = [side](const LIMIT &x, const LIMIT &y) {
                return crossedLater(side, x.limit, y.limit);
            };
            while (!h.empty() && (side % 2 == 0 ? now > h.front().limit : now < h.front().limit)) {
                DEPENDENT e = h.front().d;
                std::pop_heap(h.begin(), h.end(), later);
                h.pop_back();
                if (alive(e)) dirty(e.record);
            }
            if (h.capacity() > 4 * h.size() + 16) h.shrink_to_fit();
        }
    }
    movedFunctions.clear();
}

void LOOKAHEAD_REUSE::capture(const GINTERPRET &I, size_t trailStart, int below) {
    for (size_t i = trailStart; i < I.valueTrail.size(); ++i) {
        uint32_t a = static_cast<uint32_t>(I.valueTrail[i].first);
        if (stamped(a, FOOT)) continue;
        setStamp(a, FOOT);
        footAssigned.push_back(a);
    }
    const uint32_t *base = g->potentiallySupportingRules.data();
    for (const auto &e : g->supportStack.above(below)) {
        uint32_t h = static_cast<uint32_t>(e.address - base);
        if (!stamped(h, SUPPORT)) {
            setStamp(h, SUPPORT);
            supportSlot[h] = static_cast<uint32_t>(footSupport.size());
            footSupport.push_back({h, e.value, 0});
        }
        ++footSupport[supportSlot[h]].decrements;
    }
}

void LOOKAHEAD_REUSE::reallocate(LIST &list, unsigned sizeClass) {
    assert(sizeClass > 0 && sizeClass < SIZE_CLASSES);
    LIST_CLASS &c = listClasses[sizeClass];
    LIST moved;
    moved.sizeClass = sizeClass & 31;
    if (!c.unused.empty()) {
        moved.at = c.unused.back();
        c.unused.pop_back();
    } else {
        moved.at = c.count++;
    }
    // The chunk, made on first use (or again, where an array of its own went back).
    unsigned shift = sizeClass - 1;
    unsigned perChunk = shift >= CHUNK_SHIFT ? 0 : CHUNK_SHIFT - shift;
    size_t chunk = moved.at >> perChunk;
    if (chunk == c.chunks.size()) c.chunks.emplace_back();
    if (!c.chunks[chunk])
        c.chunks[chunk] = std::make_unique<DEPENDENT[]>(size_t{1} << (perChunk + shift));
    moved.size = list.size;
    assert(moved.size <= moved.capacity());
    if (list.size != 0) std::copy_n(entries(list), list.size, entries(moved));
    freeArray(list);
    list = moved;
}

void LOOKAHEAD_REUSE::freeArray(LIST &list) {
    if (list.sizeClass != 0) {
        LIST_CLASS &c = listClasses[list.sizeClass];
        c.unused.push_back(list.at);
        // An array of a chunk of its own goes back at once: a list that grew through the
        // classes leaves no arrays as large as it behind.
        if (list.sizeClass - 1u >= CHUNK_SHIFT) c.chunks[list.at].reset();
    }
    list = LIST{};
}

void LOOKAHEAD_REUSE::append(LIST &list, DEPENDENT d) {
    if (list.size == list.capacity()) {
        uint32_t size = list.size;
        if (size >= 4) {
            // Entries of records made again stay until the list is walked or full.
            DEPENDENT *e = entries(list);
            uint32_t kept = 0;
            for (uint32_t i = 0; i < size; ++i)
                if (alive(e[i])) e[kept++] = e[i];
            list.size = kept;
        }
        // A list at least half empty after the drop fills its array before the next drop, one
        // more than half full moves to the next class: each entry is walked a bounded number
        // of times however the records come and go. An array of four times the live entries
        // or more is made smaller.
        if (list.capacity() == 0 || list.size > list.capacity() / 2) {
            reallocate(list, list.sizeClass + 1u);
        } else if (list.sizeClass > 3 && 4 * list.size < list.capacity()) {
            unsigned c = 3;
            while ((uint32_t{1} << (c - 1)) < 2 * (uint32_t{list.size} + 1))
                ++c;
            if (c < list.sizeClass) reallocate(list, c);
        }
    }
    entries(list)[list.size] = d;
    list.size = (list.size + 1) & ((uint32_t{1} << 27) - 1);
}

void LOOKAHEAD_REUSE::dirtyList(LIST &list) {
    if (list.size == 0) {
        freeArray(list);
        return;
    }
    // The newest first.
    const DEPENDENT *e = entries(list);
    for (uint32_t i = list.size; i-- > 0;)
        if (alive(e[i])) dirty(e[i].record);
    freeArray(list);
}

void LOOKAHEAD_REUSE::dirty(uint32_t record) {
    RECORD &r = records[record];
    r.current = false;
    liveGeneration[record] = ~r.generation;
    uint32_t atom = r.atom;
    bool falseKind = r.kind == AS_FALSE;
    currentRecord[size_t{3} * slotOf[atom] + r.kind] = NONE;
    release(record);
    push(atom);
    // A record of the atom false also ranks the shortcut item of a head mate.
    if (falseKind) pushHeadMates(atom, NONE);
}

// Every record nothing dirtied is what its look-ahead gives now, whether or not its step is
// redone.
void LOOKAHEAD_REUSE::checkRecords(GINTERPRET &I) {
    for (uint32_t id : currentRecord)
        if (id != NONE) verify(id, I);
}

void LOOKAHEAD_REUSE::verify(uint32_t record, GINTERPRET &I) {
    const RECORD &r = records[record];
    bool failed = g->Lookahead(r.atom, r.kind == AS_FALSE, r.kind == AS_TRUE, I);
    if (failed || !sameCounts(counters(record, 0), g->heuristicCounters))
        InternalError("kept look-ahead record");
    if (costs) {
        HeuristicCounters fresh = g->heuristicCounters;
        rebase(fresh, I);
        const HeuristicCounters &kept = fullCounters[record];
        assert(fresh.hasCosts() && kept.hasCosts());
        if (!(*fresh.heuristicCost == *kept.heuristicCost) ||
            !(*fresh.eliminatedWCCost == *kept.eliminatedWCCost))
            InternalError("kept look-ahead costs");
    }
}

// ---------------------------------------------------------------------------------------------
// Costs

// A look-ahead's cost as what it added at each level to the cost it started from.
void LOOKAHEAD_REUSE::rebase(HeuristicCounters &h, const GINTERPRET &I) const {
    assert(h.hasCosts());
    HEURISTIC_COST own;
    for (const HEURISTIC_COST::ENTRY &e : *h.heuristicCost) {
        COST::VALUE now = I.cost.read(g->costOrder.levelOf(e.slot));
        assert(e.value >= now && "a look-ahead lowered the cost");
        if (e.value != now) own.push({e.slot, 0, e.value - now});
    }
    own.sortBySlot();
    *h.heuristicCost = own;
}

// The record at a step of the given epoch: rebased to 0 for its key, or as the plain pass
// records it, against the fill's cost at its start.
void LOOKAHEAD_REUSE::shifted(const HeuristicCounters &record, uint32_t epoch, bool real,
                              HeuristicCounters &out) const {
    out = record;
    if (!costs || (epoch == 0 && !real)) return;
    assert(record.hasCosts() && out.hasCosts());
    HEURISTIC_COST &c = *out.heuristicCost;
    c.clear();
    const HEURISTIC_COST::ENTRY *own = record.heuristicCost->begin(),
                                *ownEnd = record.heuristicCost->end();
    static const std::vector<HEURISTIC_COST::ENTRY> none;
    const std::vector<HEURISTIC_COST::ENTRY> &shift = epoch ? epochs[epoch - 1].shift : none;
    auto put = [&](uint32_t slot, COST::VALUE added) {
        COST::VALUE base = real ? fillCost.read(g->costOrder.levelOf(slot)) : 0;
        if (real || added != 0) c.push({slot, base, base + added});
    };
    // Both lists by slot, the highest first.
    auto s = shift.begin();
    while (own != ownEnd || s != shift.end()) {
        if (s == shift.end() || (own != ownEnd && own->slot > s->slot)) {
            put(own->slot, own->value);
            ++own;
        } else if (own == ownEnd || s->slot > own->slot) {
            put(s->slot, s->value - s->base);
            ++s;
        } else {
            put(own->slot, own->value + (s->value - s->base));
            ++own, ++s;
        }
    }
    c.sortBySlot();
}

// Records that met a weak constraint read the cost against the best cost, once there is one:
// while the cost only falls and the best only rises, what was below the best stays below.
void LOOKAHEAD_REUSE::checkCostState(const GINTERPRET &I) {
    bool best = g->bestCost != nullptr;
    if (!best && !hadBest) return;
    bool sameRule = best && hadBest && lastOptimumKnown == g->optimumKnown;
    if (sameRule && *g->bestCost == lastBest && I.cost == lastCost) return;
    dirtyList(costAt);
    if (!(sameRule && I.cost <= lastCost && *g->bestCost >= lastBest)) dirtyList(costBelow);
    hadBest = best;
    lastOptimumKnown = g->optimumKnown;
    if (best) {
        assignCost(lastBest, *g->bestCost);
        assignCost(lastCost, I.cost);
    }
}

// A failed look-ahead of this fill changed the cost: the later steps record it, and rank
// again; at the next fill, whose cost holds it, again.
void LOOKAHEAD_REUSE::newEpoch(const GINTERPRET &I) {
    costTrailSeen = I.costTrail.size();
    EPOCH e{current, {}};
    for (size_t t = g->costFillMark; t < I.costTrail.size(); ++t) {
        int level = I.costTrail[t].first;
        if (level < 0) continue;
        uint32_t slot = g->costOrder.slotOf(static_cast<unsigned>(level));
        if (slot == COST_ORDER::NO_SLOT) continue;
        bool seen = false;
        for (const HEURISTIC_COST::ENTRY &x : e.shift)
            seen = seen || x.slot == slot;
        if (seen) continue;
        COST::VALUE base = fillCost.read(static_cast<unsigned>(level));
        e.shift.push_back({slot, base, I.cost.read(static_cast<unsigned>(level))});
    }
    std::sort(e.shift.begin(), e.shift.end(),
              [](const HEURISTIC_COST::ENTRY &x, const HEURISTIC_COST::ENTRY &y) {
                  return x.slot > y.slot;
              });
    epochs.push_back(std::move(e));
    for (uint32_t a = current + 1; a < atoms; ++a)
        if (slotOf[a] != NONE &&
            (itemL[3 * slotOf[a]] != NONE || itemL[3 * slotOf[a] + 1] != NONE ||
             itemL[3 * slotOf[a] + 2] != NONE)) {
            push(a);
            pushNext(a);
        }
}

// ---------------------------------------------------------------------------------------------
// Items

void LOOKAHEAD_REUSE::insertItem(uint32_t id, uint32_t atom, bool negative, uint32_t L,
                                 uint32_t R) {
    uint32_t i = 3 * slot(id / 3) + id % 3;
    assert(itemL[i] == NONE && negative == (id % 3 == NEG));
    assert(id % 3 == SHORTCUT || atom == id / 3);
    if (id % 3 == SHORTCUT) shortcutAtom[i / 3] = atom;
    itemL[i] = L;
    itemR[i] = R;
    ++records[L].refs;
    if (R != NONE) ++records[R].refs;
    uint32_t epoch = static_cast<uint32_t>(epochs.size());
    if (costs) itemEpoch[i] = epoch;
    // Ranked against an epoch of this fill: the next fill, whose cost holds the change and
    // which has no epochs yet, ranks it again (also a step that had no items when the epoch
    // began).
    if (epoch != 0) pushNext(id / 3);
    scratchItem.atom = atom;
    scratchItem.negative = negative;
    shifted(counters(L, 0), epoch, false, scratchItem.literal);
    scratchItem.hasComplement = R != NONE;
    if (R != NONE) shifted(counters(R, 1), epoch, false, scratchItem.complement);
    keyScratch.clear();
    GreaterEqualHeuristic(g->heuristicSequence, g->combinationSequence)
        .appendKey(scratchItem, itemForm, keyScratch);
    auto [c, made] = ranked.try_emplace(keyScratch);
    if (made) {
        // Items name their entry by a number, freed with the entry.
        uint32_t number = static_cast<uint32_t>(classes.size());
        if (!freeClasses.empty()) {
            number = freeClasses.back();
            freeClasses.pop_back();
            classes[number] = c;
        } else {
            classes.push_back(c);
        }
        c->second.number = number;
    }
    c->second.insert(id, PLACES{this}, newerFirst);
    itemClass[i] = c->second.number;
}

void LOOKAHEAD_REUSE::retract(uint32_t k) {
    if (slotOf[k] == NONE) return;
    for (uint32_t id = 3 * k; id < 3 * k + 3; ++id) {
        uint32_t i = itemIndex(id);
        if (itemL[i] == NONE) continue;
        RANKED::iterator c = classes[itemClass[i]];
        c->second.erase(id, PLACES{this}, newerFirst);
        if (c->second.empty()) {
            freeClasses.push_back(itemClass[i]);
            ranked.erase(c);
        }
        itemClass[i] = NONE;
        release(itemL[i]);
        if (itemR[i] != NONE) release(itemR[i]);
        itemL[i] = itemR[i] = NONE;
    }
}

// ---------------------------------------------------------------------------------------------
// The pre-filter's state

unsigned LOOKAHEAD_REUSE::ruleBits(const GRULE &r) const {
    if (r.satisfied != UNSATISFIED) return 0;
    unsigned b = 0;
    if (g->openCount(r) == 2) b |= TWO_OPEN;
    if (g->bodyFullyTrue(r)) b |= BODY_TRUE;
    if (r.undefPosBody == 0) b |= POS_BODY_TRUE;
    if (g->positiveBodyOffers(r)) b |= POS_BODY_OFFERS;
    return b;
}

unsigned LOOKAHEAD_REUSE::constraintBits(uint32_t c) const {
    const GCONSTRAINT &k = (*g->constraints)[c];
    return !g->constraintIsSatisfied(c) && k.undefPosBody + k.undefNegBody == 2 ? unsigned{TWO_OPEN}
                                                                                : 0u;
}

void LOOKAHEAD_REUSE::markAffected(uint32_t atom) {
    if (atomAffected[atom]) return;
    atomAffected[atom] = 1;
    affected.push_back(atom);
}

void LOOKAHEAD_REUSE::applyRule(uint32_t ri, unsigned from, unsigned to) {
    unsigned changed = from ^ to;
    if (changed == 0) return;
    const GRULE &r = (*g->rules)[ri];
    auto step = [&](unsigned bit, uint32_t &counter) {
        if (!(changed & bit)) return false;
        if (to & bit)
            ++counter;
        else
            --counter;
        return true;
    };
    const unsigned ready = negpts ? BODY_TRUE : POS_BODY_OFFERS;
    for (const GATOM &h : MODEL_GENERATOR::headOf(r)) {
        bool a = step(TWO_OPEN, negCount[h.index]);
        bool b = step(ready, headReady[h.index]);
        if (a || b) markAffected(h.index);
    }
    if (!r.body) return;
    for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
        if (step(TWO_OPEN, posCount[l->atom.index])) markAffected(l->atom.index);
    for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l) {
        bool a = step(TWO_OPEN, negCount[l->atom.index]);
        bool b = step(POS_BODY_TRUE, negReady[l->atom.index]);
        if (a || b) markAffected(l->atom.index);
    }
}

void LOOKAHEAD_REUSE::applyConstraint(uint32_t c, unsigned from, unsigned to) {
    if (((from ^ to) & TWO_OPEN) == 0) return;
    for (const GLITERAL &l : (*g->constraints)[c]) {
        uint32_t &counter = l.negative ? negCount[l.atom.index] : posCount[l.atom.index];
        if (to & TWO_OPEN)
            ++counter;
        else
            --counter;
        markAffected(l.atom.index);
    }
}

bool LOOKAHEAD_REUSE::recount(uint32_t a, const GINTERPRET &I) {
    bool undefined = I.values[a] == TV_UNDEFINED;
    unsigned f = 0;
    // An aggregate atom heads no rule: with negative candidates it is a candidate by the rules
    // it feeds, with positive ones alone never.
    bool byFeeds = negpts && aggregates && g->aggregateAtom[a];
    if (undefined && (byFeeds ? g->isPositivePT(a, I) : headReady[a] > 0)) f |= 1;
    if (negpts && undefined && negReady[a] > 0) f |= 2;
    uint64_t P = (f & 1) ? posCount[a] : 0, N = (f & 2) ? negCount[a] : 0;
    // The plain pre-filter adds the positive count for the positive literal, then both counts
    // for the negative one.
    uint64_t c = ((f & 1) ? P : 0) + ((f & 2) ? P + N : 0);
    uint32_t t = static_cast<uint32_t>(P + N);
    if (f == flags[a] && t == total[a] && c == contribution[a]) return false;
    sum = sum - contribution[a] + c;
    n = n - std::popcount(flags[a]) + std::popcount(f);
    if (flags[a] != 0) bucketRemove(a);
    flags[a] = static_cast<unsigned char>(f);
    total[a] = t;
    assert(c <= UINT32_MAX); // two counts of the atom's occurrences
    contribution[a] = static_cast<uint32_t>(c);
    if (f != 0) bucketAdd(a, t);
    return true;
}

void LOOKAHEAD_REUSE::bucketRemove(uint32_t a) {
    uint32_t prev = bucketPrev[a], next = bucketNext[a];
    if (prev == NONE)
        bucketFirst[total[a]] = next;
    else
        bucketNext[prev] = next;
    if (next != NONE) bucketPrev[next] = prev;
}

void LOOKAHEAD_REUSE::bucketAdd(uint32_t a, uint32_t t) {
    if (bucketFirst.size() <= t) bucketFirst.resize(size_t{t} + 1, NONE);
    bucketPrev[a] = NONE;
    bucketNext[a] = bucketFirst[t];
    if (bucketFirst[t] != NONE) bucketPrev[bucketFirst[t]] = a;
    bucketFirst[t] = a;
}

void LOOKAHEAD_REUSE::checkCounts(const GINTERPRET &I) {
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    std::vector<uint32_t> pos(atoms, 0), neg(atoms, 0), head(atoms, 0), negr(atoms, 0);
    const unsigned ready = negpts ? BODY_TRUE : POS_BODY_OFFERS;
    for (uint32_t ri = 0; ri < rules; ++ri) {
        const GRULE &r = (*g->rules)[ri];
        unsigned b = ruleBits(r);
        if (b != bits[ri]) InternalError("kept rule state");
        for (const GATOM &h : MODEL_GENERATOR::headOf(r)) {
            if (b & TWO_OPEN) ++neg[h.index];
            if (b & ready) ++head[h.index];
        }
        if (!r.body) continue;
        for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
            if (b & TWO_OPEN) ++pos[l->atom.index];
        for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l) {
            if (b & TWO_OPEN) ++neg[l->atom.index];
            if (b & POS_BODY_TRUE) ++negr[l->atom.index];
        }
    }
    for (uint32_t c = 0; c < weakStart - rules; ++c) {
        unsigned b = constraintBits(c);
        if (b != bits[rules + c]) InternalError("kept constraint state");
        if (b & TWO_OPEN)
            for (const GLITERAL &l : (*g->constraints)[c])
                ++(l.negative ? neg : pos)[l.atom.index];
    }
    uint64_t s = 0, m = 0;
    for (uint32_t a = 0; a < atoms; ++a) {
        if (pos[a] != posCount[a] || neg[a] != negCount[a] || head[a] != headReady[a] ||
            negr[a] != negReady[a])
            InternalError("kept two-literal counts");
        bool undefined = I.values[a] == TV_UNDEFINED;
        bool positive = negpts ? g->isPositivePT(a, I) : g->isPositivePTOnly(a, I);
        bool negative = negpts && g->isNegativePT(a, I);
        if (positive != ((flags[a] & 1) != 0) || negative != ((flags[a] & 2) != 0) ||
            (!undefined && flags[a] != 0))
            InternalError("kept candidate flags");
        s += contribution[a];
        m += std::popcount(flags[a]);
    }
    if (s != sum || m != n) InternalError("kept pre-filter sum");
}

// ---------------------------------------------------------------------------------------------
// Changes

template <class F>
void LOOKAHEAD_REUSE::forEachRuleOf(uint32_t a, F f) const {
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    for (const OCCURRENCES *t :
         {&g->headOccurrences, &g->posBodyOccurrences, &g->negBodyOccurrences})
        for (uint32_t r : (*t)[a])
            f(r);
    for (const OCCURRENCES *t : {&g->posConstraintOccurrences, &g->negConstraintOccurrences})
        for (uint32_t c : (*t)[a])
            f(rules + c);
    for (const OCCURRENCES *t : {&g->posWeakOccurrences, &g->negWeakOccurrences})
        for (uint32_t w : (*t)[a])
            f(weakStart + w);
}

template <class F>
void LOOKAHEAD_REUSE::forEachAtomOfRule(uint32_t id, F f) const {
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    if (id >= weakStart) {
        for (const GLITERAL &l : (*g->weakConstraints)[id - weakStart])
            f(l.atom.index);
        return;
    }
    if (id >= rules) {
        for (const GLITERAL &l : (*g->constraints)[id - rules])
            f(l.atom.index);
        return;
    }
    const GRULE &r = (*g->rules)[id];
    for (const GATOM &h : MODEL_GENERATOR::headOf(r))
        f(h.index);
    if (r.body)
        for (const GLITERAL &l : *r.body)
            f(l.atom.index);
}

unsigned LOOKAHEAD_REUSE::bitsOf(uint32_t id) const {
    // Weak constraints count for no candidate: a change of one dirties the records that read
    // it, and one left with one open literal is compared by the look-aheads that raise the cost.
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    if (id >= weakStart) {
        const GWEAKCONSTRAINT &w = (*g->weakConstraints)[id - weakStart];
        return !g->weakIsSatisfied(id - weakStart) && w.undefPosBody + w.undefNegBody == 1
                   ? unsigned{ONE_OPEN}
                   : 0u;
    }
    return id < rules ? ruleBits((*g->rules)[id]) : constraintBits(id - rules);
}

void LOOKAHEAD_REUSE::walkRule(uint32_t id) {
    // Records that assigned an atom of the rule read its state; without new records since
    // the last walk there is nothing to dirty.
    if (walkedAt[id] != registrations) {
        forEachAtomOfRule(id, [&](uint32_t a) { dirtyList(assignedBy[a]); });
        // An unfounded-set computation read whether the rule can support its head atoms.
        if (gus && id < g->rules->size())
            for (const GATOM &h : MODEL_GENERATOR::headOf((*g->rules)[id]))
                dirtyList(sourceReadBy[h.index]);
        walkedAt[id] = registrations;
    }
    if (id >= g->rules->size()) return;
    for (const GATOM &h : MODEL_GENERATOR::headOf((*g->rules)[id]))
        if (g->potentiallySupportingRules[h.index] < supportLimit[h.index]) {
            dirtyList(supportReadBy[h.index]);
            supportLimit[h.index] = 0;
        }
}

void LOOKAHEAD_REUSE::valueChanged(uint32_t atom, const GINTERPRET &I) {
    // Every record that read the atom's value or its support count.
    dirtyList(assignedBy[atom]);
    dirtyList(supportReadBy[atom]);
    supportLimit[atom] = 0;
    if (gus) dirtyList(sourceReadBy[atom]);
    if (!aggregates) return;
    AGGREGATE_PROPAGATION &p = g->aggregates;
    uint32_t own = p.functionOfAtom(atom);
    bool undefined = I.values[atom] == TV_UNDEFINED;
    p.forEachFunctionOf(atom, [&](uint32_t f) {
        unsigned kind = p.boundsOf(f).kind;
        if (f == own || undefined || (kind != AGGREGATE_COUNT && kind != AGGREGATE_SUM)) {
            dirtyFunction(f);
        } else if (!functionMoved[f]) {
            functionMoved[f] = 1;
            movedFunctions.push_back(f);
        }
    });
}

void LOOKAHEAD_REUSE::weakOneOpen(uint32_t) {
    if (g->bestCost != nullptr) dirtyList(costRaised);
}

void LOOKAHEAD_REUSE::flushSources() {
    for (uint32_t a : pendingSources) {
        sourcePending[a] = 0;
        dirtyList(sourceReadBy[a]);
    }
    pendingSources.clear();
}

void LOOKAHEAD_REUSE::addPendingRule(uint32_t id) {
    if (rulePending[id]) return;
    rulePending[id] = 1;
    pendingRules.push_back(id);
}

void LOOKAHEAD_REUSE::gatherTrail(const GINTERPRET &I, std::vector<uint32_t> *fresh) {
    for (size_t i = watermark; i < I.valueTrail.size(); ++i) {
        int a = I.valueTrail[i].first;
        if (a < 0) continue;
        touchAtom(static_cast<uint32_t>(a));
        if (fresh) fresh->push_back(static_cast<uint32_t>(a));
    }
    watermark = I.valueTrail.size();
}

// The changes since the last fill: the pre-filter's state follows them, and the records and
// steps they touch are dirtied.
void LOOKAHEAD_REUSE::flushStart(GINTERPRET &I) {
    dirtyList(volatileRecords);
    gatherTrail(I, nullptr);
    flushSources();
    if (costs) checkCostState(I);
    for (uint32_t y : pendingAtoms) {
        valueChanged(y, I);
        markAffected(y);
        forEachRuleOf(y, [&](uint32_t id) { addPendingRule(id); });
    }
    checkLimits();
    uint32_t rules = static_cast<uint32_t>(g->rules->size());
    for (uint32_t id : pendingRules) {
        rulePending[id] = 0;
        walkRule(id);
        unsigned b = bitsOf(id);
        if (b == bits[id]) continue;
        if (id < rules)
            applyRule(id, bits[id], b);
        else if (id < weakStart)
            applyConstraint(id - rules, bits[id], b);
        else if (b & ONE_OPEN)
            weakOneOpen(id);
        bits[id] = static_cast<unsigned char>(b);
    }
    pendingRules.clear();
    for (uint32_t y : pendingAtoms) {
        atomPending[y] = 0;
        push(y); // its value changed
    }
    pendingAtoms.clear();
    for (uint32_t a : affected) {
        atomAffected[a] = 0;
        if (recount(a, I)) push(a);
    }
    affected.clear();
}

// After a failed look-ahead's opposite value was propagated in the pass: the records that read
// what changed are dirtied at once, and the later steps whose candidates may have changed are
// redone in this pass. The pre-filter's counts stay those of the pass's start until the next
// fill, as in the plain pass; those steps are redone at the next fill too, where the counts
// are brought up to date.
void LOOKAHEAD_REUSE::flushMid(GINTERPRET &I) {
    fresh.clear();
    dirtyList(volatileRecords);
    gatherTrail(I, &fresh);
    flushSources();
    if (costs) {
        checkCostState(I);
        if (I.costTrail.size() != costTrailSeen) newEpoch(I);
    }
    ++flushClock;
    auto live = [&](uint32_t a) {
        push(a);
        pushNext(a);
    };
    for (uint32_t y : fresh)
        valueChanged(y, I);
    checkLimits();
    for (uint32_t y : fresh) {
        live(y);
        forEachRuleOf(y, [&](uint32_t id) {
            if (ruleStamp[id] == flushClock) return;
            ruleStamp[id] = flushClock;
            addPendingRule(id);
            walkRule(id);
            unsigned b = bitsOf(id);
            if (b == bits[id]) return;
            if (id < weakStart) {
                forEachAtomOfRule(id, live);
                return;
            }
            // A weak constraint counts for no candidate: its state is brought up to date now.
            if (b & ONE_OPEN) weakOneOpen(id);
            bits[id] = static_cast<unsigned char>(b);
        });
    }
}

void LOOKAHEAD_REUSE::push(uint32_t atom) {
    if (inPass && atom <= current) {
        pushNext(atom);
        return;
    }
    if (queued[atom]) return;
    queued[atom] = 1;
    heap.push_back(atom);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

void LOOKAHEAD_REUSE::pushNext(uint32_t atom) {
    if (queuedNext[atom]) return;
    queuedNext[atom] = 1;
    nextFill.push_back(atom);
}

void LOOKAHEAD_REUSE::pushHeadMates(uint32_t atom, uint32_t above) {
    for (uint32_t ri : g->headOccurrences[atom])
        for (const GATOM &h : MODEL_GENERATOR::headOf((*g->rules)[ri]))
            if (h.index != atom && (above == NONE || h.index > above)) push(h.index);
}

} // namespace kex
