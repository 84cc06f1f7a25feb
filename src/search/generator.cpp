// Construction of the model generator, its occurrence tables and counters, and the undo of a
// level.
#include "search/generate.h"

#include <algorithm>
#include <cassert>

namespace kex {

// Read once per generator, at construction, where it turns on both counter checking and failing
// when a check finds a mismatch.
bool SearchCounterChecks = false;
// Only the starting value of plainCosts: setupCostOrder can still force plain costs on when a weak
// constraint's level lies outside 1..costLevels.
bool PlainCostComparisons = false;

namespace {

// Builds per-atom lists in one flat array: visit(emit) calls emit(atom, item) for every entry
// in list order; it runs twice, once to count and once to fill.
template <class VISIT>
void buildLists(OCCURRENCES &table, size_t atoms, VISIT &&visit) {
    // start[a + 1] first counts atom a's entries; the prefix sum then turns start[a] into the
    // offset of a's list. Example with 3 atoms and entries (0,x),(2,y),(0,z): counts [0,2,0,1]
    // become [0,2,2,3], so list 0 is x,z and list 2 is y.
    table.start.assign(atoms + 1, 0);
    visit([&](uint32_t a, uint32_t) { ++table.start[a + 1]; });
    for (size_t a = 0; a < atoms; ++a)
        table.start[a + 1] += table.start[a];
    table.items.assign(table.start[atoms], 0);
    // Per-atom write cursors; the second visit must emit exactly the entries of the first, or the
    // writes overrun or leave gaps.
    std::vector<uint32_t> fill(table.start.begin(), table.start.end() - 1);
    visit([&](uint32_t a, uint32_t item) { table.items[fill[a]++] = item; });
}

} // namespace

// Packs each atom's list of constraint indices into (word, mask) pairs over 32-bit words. List
// {3,5,40} gives (0, bits 3|5) and (1, bit 8). An atom keeps runs only when they are fewer than
// its entries; otherwise its range is left empty.
void FLAG_RUNS::build(const OCCURRENCES &lists, size_t atoms) {
    start.assign(atoms + 1, 0);
    items.clear();
    std::vector<RUN> runs;
    for (uint32_t a = 0; a < atoms; ++a) {
        std::span<const uint32_t> list = lists[a];
        runs.clear();
        for (uint32_t c : list) {
            // Merging into the last run relies on the list never stepping back to an earlier word,
            // as the ascending occurrence lists built below guarantee.
            assert(runs.empty() || c >= runs.back().word * 32);
            uint32_t bit = uint32_t{1} << (c & 31);
            if (!runs.empty() && runs.back().word == c >> 5)
                runs.back().mask |= bit;
            else
                runs.push_back({c >> 5, bit});
        }
        // Equal counts mean packing saves nothing, so nothing is stored and start[a + 1] equals
        // start[a].
        if (runs.size() < list.size()) items.insert(items.end(), runs.begin(), runs.end());
        start[a + 1] = static_cast<uint32_t>(items.size());
    }
}

MODEL_GENERATOR::MODEL_GENERATOR(
    GRULES &rules, GCONSTRAINTS &constraints, GWEAKCONSTRAINTS &weakConstraints,
    const CONJUNCTION *query, const VATOMSET *facts, const INTERPRET *interpretation,
    const unsigned &models, const COST *costBound, unsigned flags, MODEL_CALLBACK callback,
    MODEL_CALLBACK callbackCheck, bool hasAggregates, const COST *violatedCost,
    bool groundWeakConstraintsExist, bool weakConstraintsExist, bool traceWeakConstraints,
    bool costBoundGiven, unsigned costLevels, unsigned aggregateFunctionCount,
    std::vector<unsigned> heuristicSequence, std::vector<unsigned> combinationSequence,
    const SEARCH_OPTIONS &options)
    : maxModels(models), groundWeakConstraintsExist(groundWeakConstraintsExist),
      weakConstraintsExist(weakConstraintsExist), traceWeakConstraints(traceWeakConstraints),
      optimumKnown(costLevels == 0), costBoundGiven(costBoundGiven), callback(callback),
      rules(&rules), constraints(&constraints), weakConstraints(&weakConstraints), query(query),
      edb(facts), interpretation(interpretation), flags(flags), callbackCheck(callbackCheck),
      hasAggregates(hasAggregates), costLevels(costLevels),
      aggregateFunctionCount(aggregateFunctionCount),
      heuristicSequence(std::move(heuristicSequence)),
      combinationSequence(std::move(combinationSequence)), scratchCost(costLevels, 0) {
    this->options = options;
    checkCounters = failOnMismatch = SearchCounterChecks;
    heuristicCounters.setCosts(costLevels > 0);
    // A missing bound or violated cost becomes a default COST, so both pointers are non-null
    // afterwards.
    this->costBound = costBound ? std::make_unique<COST>(*costBound) : std::make_unique<COST>();
    lowerBound = violatedCost ? std::make_unique<COST>(*violatedCost) : std::make_unique<COST>();

    // Runs before the dependency graph and the occurrence tables are built, so both see heads
    // without repeated atoms.
    dedupeHeads();
    depgraphTimer.start();
    // The graph is built from the rules only, with an empty constraint set.
    groundGraph = std::make_unique<DEPGRAPH<GATOM>>(rules, GCONSTRAINTS(), 0);
    depgraphTimer.stop();
    setupUnfoundedSets();

    size_t atoms = GINTERPRET::SIZE;
    const GATOM_TABLE &table = GATOM::table();
    aggregateAtom.assign(atoms, 0);
    nonHCFComponent.assign(atoms, 0);
    // Bounded by the atom table too, so indices the table lacks stay marked as non-aggregate.
    for (size_t a = 0; a < atoms && a < table.size(); ++a)
        aggregateAtom[a] = table[a].isAggregate() ? 1 : 0;
    for (unsigned long c = 0; c < groundGraph->getComponentCount(); ++c) {
        if (groundGraph->isHCF(static_cast<unsigned>(c))) continue;
        // Every atom in a component that is not head-cycle-free is flagged; nodes at or above the
        // interpretation size are skipped.
        for (unsigned node : groundGraph->getComponent(static_cast<unsigned>(c)))
            if (node < atoms) nonHCFComponent[node] = 1;
    }
    // Sorted rather than marked in a table by level: levels may be sparse and large.
    for (const GWEAKCONSTRAINT &w : weakConstraints) {
        int l = w.level.getInt();
        if (l >= 1 && static_cast<unsigned>(l) <= costLevels)
            usedCostLevels.push_back(static_cast<uint32_t>(l));
    }
    std::sort(usedCostLevels.begin(), usedCostLevels.end());
    usedCostLevels.erase(std::unique(usedCostLevels.begin(), usedCostLevels.end()),
                         usedCostLevels.end());
    // Must come before setupCostOrder, which can only switch plainCosts on, never off.
    plainCosts = PlainCostComparisons;
    setupCostOrder();
    unfoundedSet = GATOMSET();
}

MODEL_GENERATOR::~MODEL_GENERATOR() = default;

// An atom listed twice in one head would be counted as two supports of which only one is ever
// withdrawn; the head keeps each atom's first place.
void MODEL_GENERATOR::dedupeHeads() {
    std::vector<unsigned char> seen(GINTERPRET::SIZE, 0);
    for (GRULE &r : *rules) {
        // Heads with fewer than two atoms cannot hold a repeat.
        if (!r.head || r.head->size() < 2) continue;
        auto &atoms = r.head->atoms;
        size_t kept = 0;
        for (size_t i = 0; i < atoms.size(); ++i) {
            uint32_t a = atoms[i].index;
            // Compacts in place, keeping the first place of each atom: head a,b,a becomes a,b.
            if (seen[a]) continue;
            seen[a] = 1;
            atoms[kept++] = atoms[i];
        }
        atoms.resize(kept);
        // Clears exactly the marks this rule set, so seen is all zero for the next rule without a
        // full reset.
        for (const GATOM &a : atoms)
            seen[a.index] = 0;
    }
}

// The rules, constraints and weak constraints in which each atom occurs, in element order.
void MODEL_GENERATOR::buildOccurrences() {
    size_t atoms = GINTERPRET::SIZE;
    const GRULES &rs = *rules;
    // Elements are visited in index order, so every atom's list is ascending; an atom repeated
    // within one body or constraint appears twice in the list.
    buildLists(headOccurrences, atoms, [&](auto emit) {
        for (uint32_t r = 0; r < rs.size(); ++r)
            for (const GATOM &a : headOf(rs[r]))
                emit(a.index, r);
    });
    buildLists(posBodyOccurrences, atoms, [&](auto emit) {
        for (uint32_t r = 0; r < rs.size(); ++r)
            if (rs[r].body)
                for (auto l = rs[r].body->pos_begin(); l != rs[r].body->pos_end(); ++l)
                    emit(l->atom.index, r);
    });
    buildLists(negBodyOccurrences, atoms, [&](auto emit) {
        for (uint32_t r = 0; r < rs.size(); ++r)
            if (rs[r].body)
                for (auto l = rs[r].body->neg_begin(); l != rs[r].body->neg_end(); ++l)
                    emit(l->atom.index, r);
    });
    auto byConstraint = [&](OCCURRENCES &table, const auto &list, bool negative) {
        buildLists(table, atoms, [&](auto emit) {
            for (uint32_t c = 0; c < list.size(); ++c)
                for (const GLITERAL &l : list[c])
                    if (l.negative == negative) emit(l.atom.index, c);
        });
    };
    byConstraint(posConstraintOccurrences, *constraints, false);
    byConstraint(negConstraintOccurrences, *constraints, true);
    byConstraint(posWeakOccurrences, *weakConstraints, false);
    byConstraint(negWeakOccurrences, *weakConstraints, true);
    // Runs come only from the hard-constraint tables; weak constraints get none.
    posConstraintRuns.build(posConstraintOccurrences, atoms);
    negConstraintRuns.build(negConstraintOccurrences, atoms);
}

bool MODEL_GENERATOR::initialiseLinearDataStructures(GINTERPRET &I) {
    buildOccurrences();
    // Splitting the occurrences and starting unfounded-set tracking need the tables just built.
    if (gusEnabled) {
        splitOccurrences();
        startUnfoundedSets(I);
    }
    // Zeroed here because initialiseRules only increments it.
    potentiallySupportingRules.assign(GINTERPRET::SIZE, 0);
    initialiseLookahead();
    bool ok = initialiseRules(I);
    // The constraints are initialised even after a rule is already found violated, since the call
    // comes before the &&.
    ok = initialiseConstraints(I) && ok;
    initialiseWeakConstraints(I);
    aggregates.initialise(*this, I);
    return ok;
}

// Sets each rule's counters from I: must-be-true atoms count both as must-be-true and as
// undefined. Returns false when any rule is violated, meaning every head atom is false and no body
// literal is undefined or satisfies the body.
bool MODEL_GENERATOR::initialiseRules(const GINTERPRET &I) {
    bool ok = true;
    for (GRULE &r : *rules) {
        r.satisfied = UNSATISFIED;
        r.undefHead = r.undefPosBody = r.undefNegBody = 0;
        r.mbtHead = r.mbtPosBody = r.trueHeadPos = 0;
        bool violated = true;
        std::span<const GATOM> head = headOf(r);
        for (uint32_t k = 0; k < head.size(); ++k) {
            TruthValue v = I.getValue(head[k].index);
            if (v == TV_FALSE) continue;
            violated = false;
            if (v == TV_UNDEFINED) {
                ++r.undefHead;
            } else if (v == TV_MUST_BE_TRUE) {
                ++r.mbtHead;
                ++r.undefHead;
            } else if (r.satisfied == UNSATISFIED) {
                r.satisfied = SATISFIED_BY_HEAD;
                r.trueHeadPos = k + 1;
            } else {
                r.trueHeadPos = 0;
            }
        }
        if (r.body) {
            for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
                TruthValue v = I.getValue(l->atom.index);
                if (v == TV_UNDEFINED) {
                    ++r.undefPosBody;
                    violated = false;
                } else if (v == TV_MUST_BE_TRUE) {
                    ++r.mbtPosBody;
                    ++r.undefPosBody;
                } else if (v == TV_FALSE) {
                    r.satisfied |= SATISFIED_BY_BODY;
                    r.trueHeadPos = 0;
                    violated = false;
                }
            }
            for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l) {
                TruthValue v = I.getValue(l->atom.index);
                if (v == TV_UNDEFINED) {
                    ++r.undefNegBody;
                    violated = false;
                } else if (v != TV_FALSE) {
                    r.satisfied |= SATISFIED_BY_BODY;
                    r.trueHeadPos = 0;
                    violated = false;
                }
            }
        }
        // One true head atom gains a possibly supporting rule. An unsatisfied rule counts for all
        // of its head atoms, false ones included. A rule satisfied otherwise counts for none.
        if (r.trueHeadPos != 0) {
            ++potentiallySupportingRules[head[r.trueHeadPos - 1].index];
        } else if (r.satisfied == UNSATISFIED) {
            for (const GATOM &a : head)
                ++potentiallySupportingRules[a.index];
        }
        if (violated) ok = false;
    }
    return ok;
}

namespace {

// Sets a constraint's counters and its flag (bit i of bits) from I; true when it is violated.
bool initialiseConstraint(GCONSTRAINT &c, std::vector<uint32_t> &bits, uint32_t i,
                          const GINTERPRET &I) {
    // A positive literal satisfies the constraint when its atom is false; a negative one when its
    // atom is not false. Must-be-true positive atoms count as neither undefined nor satisfying.
    bool satisfied = false;
    c.undefPosBody = c.undefNegBody = 0;
    for (const GLITERAL &l : c) {
        TruthValue v = I.getValue(l.atom.index);
        if (!l.negative) {
            if (v == TV_UNDEFINED)
                ++c.undefPosBody;
            else if (v == TV_FALSE)
                satisfied = true;
        } else {
            if (v == TV_UNDEFINED)
                ++c.undefNegBody;
            else if (v != TV_FALSE)
                satisfied = true;
        }
    }
    // Index i maps to word i >> 5, bit i & 31: constraint 37 sets bit 5 of word 1.
    if (satisfied) bits[i >> 5] |= uint32_t{1} << (i & 31);
    // Violated only when no literal satisfies it and none is still undefined.
    return !satisfied && c.undefPosBody == 0 && c.undefNegBody == 0;
}

} // namespace

bool MODEL_GENERATOR::initialiseConstraints(const GINTERPRET &I) {
    bool ok = true;
    GCONSTRAINTS &cs = *constraints;
    // One bit per constraint, rounded up to whole words; no constraints give an empty vector.
    constraintSatisfied.assign((cs.size() + 31) / 32, 0);
    for (uint32_t c = 0; c < cs.size(); ++c)
        if (initialiseConstraint(cs[c], constraintSatisfied, c, I)) ok = false;
    return ok;
}

void MODEL_GENERATOR::initialiseWeakConstraints(GINTERPRET &I) {
    GWEAKCONSTRAINTS &ws = *weakConstraints;
    weakSatisfied.assign((ws.size() + 31) / 32, 0);
    for (uint32_t w = 0; w < ws.size(); ++w)
        if (initialiseConstraint(ws[w], weakSatisfied, w, I)) I.increaseCost(ws[w].getWeights());
}

// The slots of the cost order, one per level that weak constraints add to, with each slot's
// weak constraints in list order and its heaviest weight. A weak constraint outside the levels
// leaves the generator to the plain form.
void MODEL_GENERATOR::setupCostOrder() {
    // The slots follow usedCostLevels, which holds every in-range level that a weak constraint
    // uses, so the slotOf lookup below always finds one.
    costOrder.track(usedCostLevels);
    const GWEAKCONSTRAINTS &ws = *weakConstraints;
    weakSlot.assign(ws.size(), COST_ORDER::NO_SLOT);
    slotMaxWeight.assign(costOrder.slots(), 0);
    for (uint32_t i = 0; i < ws.size(); ++i) {
        int l = ws[i].level.getInt();
        if (l < 1 || static_cast<unsigned>(l) > costLevels) {
            plainCosts = true;
            continue;
        }
        uint32_t slot = costOrder.slotOf(static_cast<unsigned>(l));
        assert(slot != COST_ORDER::NO_SLOT);
        weakSlot[i] = slot;
        // Keeps the largest single weight per slot, not the sum.
        slotMaxWeight[slot] = std::max<COST::VALUE>(slotMaxWeight[slot], ws[i].weight.value);
    }
    buildLists(weakBySlot, costOrder.slots(), [&](auto emit) {
        for (uint32_t i = 0; i < ws.size(); ++i)
            if (weakSlot[i] != COST_ORDER::NO_SLOT) emit(weakSlot[i], i);
    });
}

// Gives every level a weak constraint adds to an entry of its own, so that adding to the cost
// during the search never allocates.
void MODEL_GENERATOR::seedCostLevels(COST &cost) const {
    // A cost sized for a different number of levels is left untouched.
    if (cost.getLevels() != costLevels) return;
    for (uint32_t l : usedCostLevels)
        cost.set(l, cost.at(l));
}

void MODEL_GENERATOR::done() {
    headOccurrences.clear();
    posBodyOccurrences.clear();
    negBodyOccurrences.clear();
    posConstraintOccurrences.clear();
    negConstraintOccurrences.clear();
    posWeakOccurrences.clear();
    negWeakOccurrences.clear();
    posConstraintRuns.clear();
    negConstraintRuns.clear();
    potentiallySupportingRules = {};
    chosenAtoms.reset();
    chosenAtomList.clear();
    counterStack.reset();
    supportStack.reset();
    aggregates.clear();
    propagationQueue.clear();
    queueHead = 0;
    frames.clear();
    if (gusEnabled) dropPendingComponents();
    freeLookahead();
    // The cost bound is released only when no weak levels exist; otherwise it outlives the search
    // structures.
    if (optimumKnown) costBound.reset();
}

void MODEL_GENERATOR::closeLevel(GINTERPRET &I, size_t chosenMark) {
    // Only a level that was opened closes, and its choices lie above the mark; nothing it
    // assigned is still waiting to be propagated.
    assert(level > 0 && chosenMark <= chosenAtomList.size());
    assert(queueHead == 0 && propagationQueue.empty());
    --level;
    // Undoes the value trail newest first until the negative marker that opened the level; the
    // marker is popped as well, so the next level down keeps its own.
    while (!I.valueTrail.empty()) {
        auto [atom, old] = I.valueTrail.back();
        I.valueTrail.pop_back();
        // The reuse tracker sees the trail size left after each pop, the marker's included.
        if (reuse.active()) reuse.undone(I.valueTrail.size(), atom);
        if (atom < 0) break;
        TruthValue &value = I.values[static_cast<size_t>(atom)];
        // Keeps mbtCount in step: leaving must-be-true takes one away, returning to it adds one
        // back.
        if (value == TV_MUST_BE_TRUE)
            --I.mbtCount;
        else if (old == TV_MUST_BE_TRUE)
            ++I.mbtCount;
        value = old;
    }
    // The cost trail has its own negative level marker and is undone the same way.
    while (!I.costTrail.empty()) {
        auto [costLevel, old] = I.costTrail.back();
        I.costTrail.pop_back();
        if (costLevel < 0) break;
        I.cost.set(static_cast<unsigned>(costLevel), old);
        // The cost order mirrors I.cost level by level, so every restored level must have a slot.
        if (costOrderActive) {
            unsigned slot = costOrder.slotOf(static_cast<unsigned>(costLevel));
            assert(slot != COST_ORDER::NO_SLOT && "a cost changed at an untracked level");
            costOrder.set(slot, old);
        }
    }
    // Counters, supports and aggregates return to their state at the level now current, which is
    // one below the closed one.
    counterStack.undoTo(level);
    if (reuse.tracksSources()) reuse.levelClosed(level);
    supportStack.undoTo(level);
    aggregates.undoTo(level);
    // Choices are removed newest first until the list is back to the length recorded when the
    // level opened.
    while (chosenAtomList.size() > chosenMark) {
        chosenAtoms->remove(GATOM(chosenAtomList.back()));
        chosenAtomList.pop_back();
    }
    counterCheckpoint(I);
}

} // namespace kex
