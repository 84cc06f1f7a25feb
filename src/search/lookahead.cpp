// Look-ahead and the candidate cache.
//
// A look-ahead opens a level of its own, assigns the candidate, propagates, records what
// changed and closes the level again with the ordinary undo of the search, so it costs a
// propagation plus its exact undo and leaves the state as it found it. A look-ahead that fails
// forces the opposite value at the current level (lookaheadQueue, LookaheadPropagate).
//
// A fill of the cache (HeuristicPT::createPTs) makes two passes over the atoms: the first
// counts, for every possibly-true literal, the unsatisfied rules and constraints with two open
// literals that hold it; the second looks ahead only on atoms whose count reaches the average
// (every candidate at the root level) and keeps the best candidates in the cache.
#include "search/generate.h"

#include "model/failure.h"

#include <algorithm>
#include <climits>

namespace kex {

bool LookaheadStateChecks = false;
bool DenseHeuristicCosts = false;
bool PlainCandidateOrder = false;
std::FILE *ChoiceTrace = nullptr;

// Everything a look-ahead may touch, flattened; only the test hook takes it.
void MODEL_GENERATOR::stateSnapshot(const GINTERPRET &I, std::vector<uint64_t> &out) const {
    out.clear();
    for (TruthValue v : I.values)
        out.push_back(v);
    out.push_back(static_cast<uint64_t>(I.mbtCount));
    out.push_back(I.valueTrail.size());
    out.push_back(I.costTrail.size());
    for (unsigned l = 1; l <= costLevels && l <= I.cost.getLevels(); ++l)
        out.push_back(I.cost.at(l));
    for (const GRULE &r : *rules)
        out.insert(out.end(),
                   {r.satisfied, r.undefHead, r.undefPosBody, r.undefNegBody, r.mbtHead,
                    r.mbtPosBody, r.trueHeadPos, r.gusBodyCount, uint64_t{r.gusPending}});
    for (uint32_t c = 0; c < constraints->size(); ++c)
        out.insert(out.end(), {uint64_t{constraintIsSatisfied(c)}, (*constraints)[c].undefPosBody,
                               (*constraints)[c].undefNegBody});
    for (uint32_t w = 0; w < weakConstraints->size(); ++w)
        out.insert(out.end(), {uint64_t{weakIsSatisfied(w)}, (*weakConstraints)[w].undefPosBody,
                               (*weakConstraints)[w].undefNegBody});
    for (uint32_t s : potentiallySupportingRules)
        out.push_back(s);
    out.push_back(chosenAtomList.size());
    out.push_back(propagationQueue.size());
}

// ---------------------------------------------------------------------------------------------
// Per-run tables

void MODEL_GENERATOR::initialiseLookahead() {
    size_t atoms = GINTERPRET::SIZE;
    lookedAheadPositive.assign(atoms, 0);
    lookedAheadNegative.assign(atoms, 0);
    twoLiteralClausesPositive.assign(atoms, 0);
    twoLiteralClausesNegative.assign(atoms, 0);
    lookaheadQueue.clear();
    costSeen.assign(costOrder.slots(), 0);
    costSeenClock = 0;
    eliminatedIndex.assign(costOrder.slots(), 0);
    costFillMark = 0;
    bool costs = costLevels > 0;
    for (HeuristicCounters *h : {&heuristicCounters, &literalCounters, &complementCounters}) {
        h->setCosts(costs);
        h->reset();
    }
    heuristicPT.start(*this, options.ptCacheSize);
    reuse.start(*this);
}

void MODEL_GENERATOR::freeLookahead() {
    lookedAheadPositive = {};
    lookedAheadNegative = {};
    twoLiteralClausesPositive = {};
    twoLiteralClausesNegative = {};
    lookaheadQueue.clear();
    heuristicPT.stop();
    reuse.stop();
}

void MODEL_GENERATOR::addEliminatedWCCost(const GWEAKCONSTRAINT &w) {
    if (!heuristicCounters.hasCosts()) return;
    uint32_t slot = slotOfWeak(w);
    if (slot == COST_ORDER::NO_SLOT) return;
    HEURISTIC_COST &e = *heuristicCounters.eliminatedWCCost;
    // The slot's entry, found through the table; a stale place gets a new entry.
    uint32_t &at = eliminatedIndex[slot];
    if (at >= e.size() || e[at].slot != slot) {
        at = static_cast<uint32_t>(e.size());
        e.push({slot, 0, 0});
    }
    e[at].value = HEURISTIC_COST::sum(e[at].value, w.weight.value);
}

void MODEL_GENERATOR::startCostRecords() {
    if (!DenseHeuristicCosts) return;
    HEURISTIC_COST &e = *heuristicCounters.eliminatedWCCost;
    for (uint32_t s = costOrder.slots(); s-- > 0;) {
        eliminatedIndex[s] = static_cast<uint32_t>(e.size());
        e.push({s, 0, 0});
    }
}

// The levels whose cost differs from the fill's start are those logged on the cost trail since
// the fill began: by the values that failed look-aheads forced at this level, and by the
// look-ahead itself. The first entry of a level holds its value at the start.
void MODEL_GENERATOR::finishCostRecords(const GINTERPRET &I) {
    assert(costFillMark <= I.costTrail.size());
    HEURISTIC_COST &cost = *heuristicCounters.heuristicCost;
    cost.clear();
    if (++costSeenClock == 0) {
        std::fill(costSeen.begin(), costSeen.end(), 0);
        costSeenClock = 1;
    }
    for (size_t t = costFillMark; t < I.costTrail.size(); ++t) {
        auto [costLevel, old] = I.costTrail[t];
        if (costLevel < 0) continue;
        unsigned slot = costOrder.slotOf(static_cast<unsigned>(costLevel));
        if (slot == COST_ORDER::NO_SLOT || costSeen[slot] == costSeenClock) continue;
        costSeen[slot] = costSeenClock;
        cost.push({slot, old, I.cost.at(static_cast<unsigned>(costLevel))});
    }
    if (DenseHeuristicCosts)
        for (uint32_t s = 0; s < costOrder.slots(); ++s)
            if (costSeen[s] != costSeenClock) {
                COST::VALUE v = I.cost.at(costOrder.levelOf(s));
                cost.push({s, v, v});
            }
    cost.sortBySlot();
    HEURISTIC_COST &e = *heuristicCounters.eliminatedWCCost;
    e.sortBySlot();
    for (uint32_t i = 0; i < e.size(); ++i)
        eliminatedIndex[e[i].slot] = i;
}

// ---------------------------------------------------------------------------------------------
// Possibly-true literals

bool MODEL_GENERATOR::isPositivePT(uint32_t a, const GINTERPRET &I) const {
    if (I.values[a] != TV_UNDEFINED) return false;
    if (hasAggregates && aggregateAtom[a]) {
        // An aggregate atom heads no rule; it is worth assuming when it feeds a rule whose
        // head lies in its own component.
        unsigned component = groundGraph->getAtomComponent(GATOM(a));
        for (uint32_t ri : posBodyOccurrences[a])
            for (const GATOM &h : headOf((*rules)[ri]))
                if (h.index != a && groundGraph->getAtomComponent(h) == component) return true;
        return false;
    }
    for (uint32_t ri : headOccurrences[a]) {
        const GRULE &r = (*rules)[ri];
        if (r.satisfied == UNSATISFIED && bodyFullyTrue(r)) return true;
    }
    return false;
}

bool MODEL_GENERATOR::isNegativePT(uint32_t a, const GINTERPRET &I) const {
    if (I.values[a] != TV_UNDEFINED) return false;
    for (uint32_t ri : negBodyOccurrences[a]) {
        const GRULE &r = (*rules)[ri];
        if (r.satisfied == UNSATISFIED && r.undefPosBody == 0) return true;
    }
    return false;
}

bool MODEL_GENERATOR::isPositivePTOnly(uint32_t a, const GINTERPRET &I) const {
    if (I.values[a] != TV_UNDEFINED) return false;
    for (uint32_t ri : headOccurrences[a]) {
        const GRULE &r = (*rules)[ri];
        if (r.satisfied == UNSATISFIED && positiveBodyOffers(r)) return true;
    }
    return false;
}

uint32_t MODEL_GENERATOR::shortcutPartner(uint32_t a, const GINTERPRET &I) const {
    const GRULE *support = soleSupport(a);
    if (support == nullptr || support->undefHead != 2 || !bodyFullyTrue(*support)) return a;
    for (const GATOM &h : headOf(*support))
        if (h.index != a && I.values[h.index] == TV_UNDEFINED) return h.index;
    return a;
}

void MODEL_GENERATOR::initialiseBinaryClauseOccurrences(uint32_t a) {
    uint32_t &count = twoLiteralClausesPositive[a];
    for (uint32_t ri : posBodyOccurrences[a]) {
        const GRULE &r = (*rules)[ri];
        if (r.satisfied == UNSATISFIED && openCount(r) == 2) ++count;
    }
    for (uint32_t ci : posConstraintOccurrences[a]) {
        const GCONSTRAINT &c = (*constraints)[ci];
        if (!constraintIsSatisfied(ci) && c.undefPosBody + c.undefNegBody == 2) ++count;
    }
}

void MODEL_GENERATOR::addNegativeBinaryClauseOccurrences(uint32_t a) {
    uint32_t &count = twoLiteralClausesNegative[a];
    for (const OCCURRENCES *table : {&headOccurrences, &negBodyOccurrences})
        for (uint32_t ri : (*table)[a]) {
            const GRULE &r = (*rules)[ri];
            if (r.satisfied == UNSATISFIED && openCount(r) == 2) ++count;
        }
    for (uint32_t ci : negConstraintOccurrences[a]) {
        const GCONSTRAINT &c = (*constraints)[ci];
        if (!constraintIsSatisfied(ci) && c.undefPosBody + c.undefNegBody == 2) ++count;
    }
}

// ---------------------------------------------------------------------------------------------
// Look-ahead

bool MODEL_GENERATOR::Lookahead(uint32_t a, bool asFalse, bool asTrue, GINTERPRET &I) {
    assert(I.values[a] == TV_UNDEFINED && I.trailing);
    assert(propagationQueue.empty());
    if (LookaheadStateChecks) stateSnapshot(I, stateBefore);
    I.valueTrail.emplace_back(-1, TV_UNDEFINED);
    I.costTrail.emplace_back(-1, 0);
    size_t trailStart = I.valueTrail.size();
    size_t chosenMark = chosenAtomList.size();
    ++level;
    lookingAhead = true;
    heuristicCounters.reset();
    if (heuristicCounters.hasCosts()) startCostRecords();
    if (asFalse)
        Propagate_Derive_False(a, I);
    else if (asTrue)
        Propagate_Derive_TrueFromUndefined(a, I);
    else
        Propagate_Derive_MustBeTrue(a, I);
    bool ok = Propagate(I);
    if (ok && reuse.recording) reuse.capture(I, trailStart, level - 1);
    if (ok && heuristicCounters.hasCosts()) finishCostRecords(I);
    // The ordinary undo of a level, with the counter check of the test mode behind it.
    closeLevel(I, chosenMark);
    lookingAhead = false;
    gusRanksHold = true; // the undo restored the sources the ranks order
    if (LookaheadStateChecks) {
        stateSnapshot(I, stateAfter);
        if (stateAfter != stateBefore || countersDiffer(I)) InternalError("look-ahead undo");
    }
    if (ok) return false;
    lookaheadQueue.emplace_back(asFalse ? TV_MUST_BE_TRUE : TV_FALSE, a);
    return true;
}

bool MODEL_GENERATOR::CalculateHeuristicValue(uint32_t a, bool negative, GINTERPRET &I,
                                              HeuristicCounters *literalRecord,
                                              HeuristicCounters *complementRecord) {
    if (literalRecord != nullptr) {
        ++lookaheadsPerformed;
        if (Lookahead(a, negative, !negative, I)) {
            ++inconsistentLookaheads;
            return false;
        }
        *literalRecord = heuristicCounters;
    }
    if (complementRecord != nullptr) {
        ++lookaheadsPerformed;
        if (Lookahead(a, !negative, false, I)) {
            ++inconsistentLookaheads;
            return false;
        }
        *complementRecord = heuristicCounters;
    }
    return true;
}

bool MODEL_GENERATOR::LookaheadPropagate(GINTERPRET &I) {
    bool ok = true;
    for (const auto &[value, a] : lookaheadQueue) {
        TruthValue v = I.values[a];
        if (value == TV_FALSE) {
            if (v == TV_UNDEFINED)
                Propagate_Derive_False(a, I);
            else if (v != TV_FALSE)
                ok = false;
        } else {
            if (v == TV_UNDEFINED)
                Propagate_Derive_MustBeTrue(a, I);
            else if (v == TV_FALSE)
                ok = false;
        }
        if (!ok) break;
    }
    lookaheadQueue.clear();
    if (!ok) {
        // Queued assignments are never propagated now: the caller gives the level up.
        propagationQueue.clear();
        queueHead = 0;
        return false;
    }
    return Propagate(I);
}

// ---------------------------------------------------------------------------------------------
// The search's use of the cache

void MODEL_GENERATOR::traceChoice(const GLITERAL &literal, bool first) const {
    if (ChoiceTrace == nullptr) return;
    std::fprintf(ChoiceTrace, "%d %u %d %d\n", level, literal.atom.index, literal.negative ? 1 : 0,
                 first ? 1 : 0);
}

void MODEL_GENERATOR::traceStatistics() const {
    if (ChoiceTrace == nullptr) return;
    std::fprintf(ChoiceTrace, "choice points %u, look-aheads %u, inconsistent %u, pruning %u\n",
                 choicePoints, lookaheadsPerformed, inconsistentLookaheads, pruningLookaheads);
}

void MODEL_GENERATOR::heuristicLiteral(const CACHED_LITERAL &item, GLITERAL &literal,
                                       bool &first) const {
    // Deciding the first value would have reached an index the criteria do not know.
    if (item.invalid != 0) GreaterEqualHeuristic::invalidIndex(item.invalid - 1u);
    literal = GLITERAL(GATOM(item.atom), item.negative);
    first = item.first;
}

bool MODEL_GENERATOR::openHeuristicLevel(GINTERPRET &I, size_t index, GLITERAL &literal,
                                         bool &first, bool &candidate) {
    HeuristicPT &pt = heuristicPT;
    pt.open(index, I);
    candidate = false;
    if (!pt.init()) {
        ++pruningLookaheads;
        return false;
    }
    if (pt.exhausted()) {
        candidate = true;
        return false;
    }
    heuristicLiteral(pt.front(), literal, first);
    traceChoice(literal, first);
    return true;
}

bool MODEL_GENERATOR::nextHeuristicLiteral(size_t index, GLITERAL &literal, bool &first,
                                           bool &candidate) {
    HeuristicPT &pt = heuristicPT;
    pt.resume(index);
    candidate = false;
    pt.popFront();
    pt.getFirstRealPT();
    if (pt.empty()) {
        if (!pt.init()) {
            ++pruningLookaheads;
            return false;
        }
        if (pt.exhausted()) {
            candidate = true;
            return false;
        }
    }
    heuristicLiteral(pt.front(), literal, first);
    traceChoice(literal, first);
    return true;
}

// ---------------------------------------------------------------------------------------------
// HeuristicPT

void HeuristicPT::start(MODEL_GENERATOR &g, unsigned size) {
    generator = &g;
    // A cache that holds nothing would report every level as having no literal left and
    // totalise the root; a capacity of 0 (or text that reads as 0) keeps one item.
    capacity = std::max(1u, size);
    ranked.start(g.heuristicSequence, g.combinationSequence, g.options.considerComplementaryPT,
                 g.costLevels > 0, capacity, PlainCandidateOrder);
    levels.assign(1, LEVEL{});
    depth = 0;
    kept.clear();
}

void HeuristicPT::stop() {
    std::vector<LEVEL>(1).swap(levels);
    std::vector<CACHED_LITERAL>().swap(kept);
    ranked = RANKED_ITEMS();
    depth = 0;
}

void HeuristicPT::open(size_t d, GINTERPRET &interpretation) {
    I = &interpretation;
    assert(d <= levels.size() && "a level opens above an open one");
    if (levels.size() <= d) levels.emplace_back();
    depth = d;
    clear();
    levels[d].exhausted = false;
}

void HeuristicPT::resume(size_t d) {
    assert(d < levels.size());
    depth = d;
}

void HeuristicPT::clear() {
    // The level's literals start where those of the level below it end; anything above is
    // left by closed levels.
    size_t begin = depth == 0 ? 0 : levels[depth - 1].end;
    assert(begin <= kept.size());
    kept.resize(begin);
    levels[depth].next = levels[depth].end = begin;
}

bool HeuristicPT::itemIsPT(const CACHED_LITERAL &item) const {
    const MODEL_GENERATOR &g = *generator;
    if (g.options.positivePTsOnly) return g.isPositivePTOnly(item.atom, *I);
    return item.negative ? g.isNegativePT(item.atom, *I) : g.isPositivePT(item.atom, *I);
}

void HeuristicPT::getFirstRealPT() {
    while (!empty() && !itemIsPT(front()))
        popFront();
}

bool HeuristicPT::init() {
    for (;;) {
        clear();
        if (!createPTs()) return false;
        if (empty()) {
            levels[depth].exhausted = true;
            return true;
        }
        getFirstRealPT();
        if (!empty()) return true;
    }
}

bool HeuristicPT::createPTs() {
    // The records of this fill keep their costs against the cost as it is now.
    generator->costFillMark = I->costTrail.size();
    ranked.clear();
    bool ok = generator->reuse.takesFill(*I) ? generator->reuse.fill(*this, *I)
                                             : plainPasses(true, false);
    if (!ok) return false;
    // The ranked items (none when the kept results filled the level at once) become the
    // level's literals.
    for (size_t k = 0; k < ranked.size(); ++k) {
        const HeuristicItem &item = ranked[k];
        keep(item.atom, item.negative, item.literal,
             item.hasComplement ? &item.complement : nullptr);
    }
    return true;
}

void HeuristicPT::keep(uint32_t atom, bool negative, const HeuristicCounters &L,
                       const HeuristicCounters *R) {
    const MODEL_GENERATOR &g = *generator;
    CACHED_LITERAL c;
    c.atom = atom;
    c.negative = negative;
    if (g.options.canChooseComplementaryPT && R != nullptr) {
        unsigned invalid = UINT_MAX;
        c.first = GreaterEqualHeuristic(g.heuristicSequence, g.combinationSequence)
                      .decide(L, *R, invalid);
        if (invalid != UINT_MAX) c.invalid = static_cast<uint16_t>(invalid + 1);
    }
    assert(levels[depth].end == kept.size() && size() < capacity);
    kept.push_back(c);
    levels[depth].end = kept.size();
}

bool HeuristicPT::plainPasses(bool fresh, bool counted) {
    MODEL_GENERATOR &g = *generator;
    const GINTERPRET &J = *I;
    const bool negpts = !g.options.positivePTsOnly;
    const uint32_t atoms = static_cast<uint32_t>(J.values.size());
    // The per-atom tables are read only for undefined atoms, and an atom undefined later in
    // this fill is undefined now: the first pass clears the entries of those atoms alone.
    for (;;) {
        unsigned cached = 0, failed = 0;
        // Pass 1: two-literal-clause counts of the candidates and their average.
        uint64_t sum = 0, n = 0;
        for (uint32_t j = 0; j < atoms; ++j) {
            if (J.values[j] != TV_UNDEFINED) continue;
            if (fresh) {
                g.lookedAheadPositive[j] = 0;
                g.lookedAheadNegative[j] = 0;
                g.twoLiteralClausesPositive[j] = 0;
                g.twoLiteralClausesNegative[j] = 0;
            }
            if (negpts) {
                if (!g.lookedAheadPositive[j] && g.isPositivePT(j, J)) {
                    g.initialiseBinaryClauseOccurrences(j);
                    sum += g.twoLiteralClausesPositive[j] + g.twoLiteralClausesNegative[j];
                    ++n;
                }
                if (!g.lookedAheadNegative[j] && g.isNegativePT(j, J)) {
                    g.addNegativeBinaryClauseOccurrences(j);
                    sum += g.twoLiteralClausesPositive[j] + g.twoLiteralClausesNegative[j];
                    ++n;
                }
            } else if (!g.lookedAheadPositive[j] && g.isPositivePTOnly(j, J)) {
                g.initialiseBinaryClauseOccurrences(j);
                sum += g.twoLiteralClausesPositive[j] + g.twoLiteralClausesNegative[j];
                ++n;
            }
        }
        fresh = false;
        uint64_t threshold = 0;
        if (g.level != 1 && n != 0) threshold = (sum > 0 && sum < n) ? 1 : sum / n;

        // Pass 2: look-aheads on the candidates that reach it.
        for (uint32_t k = 0; k < atoms; ++k) {
            if (J.values[k] != TV_UNDEFINED) continue;
            if (uint64_t{g.twoLiteralClausesPositive[k]} + g.twoLiteralClausesNegative[k] <
                threshold)
                continue;
            bool positive = negpts ? !g.lookedAheadPositive[k] && g.isPositivePT(k, J)
                                   : !g.lookedAheadPositive[k] && g.isPositivePTOnly(k, J);
            if (positive) {
                if (!counted) {
                    counted = true;
                    ++g.choicePoints;
                }
                if (!HandlePT(k, false, cached, failed)) return false;
            }
            if (negpts && !g.lookedAheadNegative[k] && g.isNegativePT(k, J)) {
                if (!counted) {
                    counted = true;
                    ++g.choicePoints;
                }
                if (!HandlePT(k, true, cached, failed)) return false;
            }
        }
        if (cached != 0 || failed == 0) return true;
    }
}

bool HeuristicPT::HandlePT(uint32_t a, bool negative, unsigned &cached, unsigned &failed) {
    MODEL_GENERATOR &g = *generator;
    GINTERPRET &J = *I;
    const bool complement = g.options.considerComplementaryPT;
    HeuristicCounters *R = complement ? &g.complementCounters : nullptr;
    (negative ? g.lookedAheadNegative : g.lookedAheadPositive)[a] = 1;
    if (!g.CalculateHeuristicValue(a, negative, J, &g.literalCounters, R)) {
        ++failed;
        return g.LookaheadPropagate(J);
    }
    ++cached;
    insertIntoCache(a, negative, g.literalCounters, R);
    if (negative || !complement || g.potentiallySupportingRules[a] != 1) return true;

    // a's only supporting rule is a two-atom disjunction with a true body: a false makes the
    // other head atom b true, so b is ranked from a's complement without a look-ahead of its
    // own on that side.
    uint32_t b = g.shortcutPartner(a, J);
    if (b == a || g.lookedAheadPositive[b]) return true;
    g.lookedAheadPositive[b] = 1;
    if (g.potentiallySupportingRules[b] != 1) {
        if (g.CalculateHeuristicValue(b, false, J, nullptr, &g.literalCounters)) {
            ++cached;
        } else {
            ++failed;
            if (!g.LookaheadPropagate(J)) return false;
        }
    }
    insertIntoCache(b, false, g.complementCounters, &g.literalCounters);
    return true;
}

} // namespace kex
