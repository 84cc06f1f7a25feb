// Unfounded-set propagation over the recursive head-cycle-free components of the ground graph.
//
// Every atom of such a component that is not false keeps a source: a rule that can support it
// (its body is not false and no head atom outside the component holds) whose positive body
// atoms inside the component have sources themselves, the sources never running in a circle.
// An atom whose source rule stops being able to support it is marked lost and its component
// queued (markLost, from the support withdrawals of propagate.cpp); a computation then takes
// the lost atoms and those sourced through them, finds new sources where it can, and makes the
// rest false: they are exactly the component's unfounded atoms. A rank per atom, rising strictly
// along the sources, tells atoms that are not sourced through a lost one, so that most lost
// atoms find a new source without the atoms sourced through them. Source changes are logged on
// the counter stack and undone with the level, so that after a backtrack every source is valid
// again; the marks, lists and per-rule counts are scratch state, clear between computations.
#include "search/generate.h"

#include <algorithm>
#include <iostream>

namespace kex {

bool PathRepairs = true;

namespace {

constexpr uint32_t NONE = DG_NO_COMPONENT;

} // namespace

// Finds the recursive head-cycle-free components; the per-atom state is sized at each run's
// start (startUnfoundedSets).
void MODEL_GENERATOR::setupUnfoundedSets() {
    gusComponents.clear();
    if (!(flags & FLAG_GUS) || !groundGraph->isCyclic()) return;
    const DEPGRAPH<GATOM> &g = *groundGraph;
    unsigned components = static_cast<unsigned>(g.getComponentCount());
    for (unsigned c = 0; c < components; ++c) {
        if (!g.isCyclic(c) || !g.isHCF(c)) continue;
        if (!gusEnabled) {
            gusEnabled = true;
            gusComponent.assign(GINTERPRET::SIZE, NONE);
        }
        for (unsigned a : g.getComponent(c)) {
            assert(a < GINTERPRET::SIZE);
            gusComponent[a] = c;
        }
        gusComponents.push_back(c);
    }
}

// No atom has a source yet: every atom of every examined component counts as having lost its
// source, so that the first propagation of the run examines them all.
void MODEL_GENERATOR::startUnfoundedSets(const GINTERPRET &I) {
    if (!gusEnabled) return;
    size_t atoms = GINTERPRET::SIZE;
    componentQueue.resize(groundGraph->getComponentCount());
    gusLostHead.assign(groundGraph->getComponentCount(), NONE);
    gusNextLost.assign(atoms, NONE);
    gusMark.assign(atoms, GUS_SOURCED);
    gusSource.assign(atoms, NO_SOURCE);
    gusRank.assign(atoms, 0);
    gusRanksHold = true;
    gusWalkStamp.assign(atoms, 0);
    gusWalkClock = 0;
    gusRanked = true;
    gusLost.clear();
    gusSeeds.clear();
    gusFound.clear();
    gusPendingRules.clear();
    buildSourceTables();
    for (uint32_t c : gusComponents)
        for (unsigned a : groundGraph->getComponent(c))
            if (!aggregateAtom[a]) markLost(a, I);
}

// Flat copies of what the computations read of the rules, beside the occurrence lists: per
// recursive positive-body occurrence the head atom in the component, and per head occurrence
// of an examined atom the positive body atoms in its component (aggregates left out).
void MODEL_GENERATOR::buildSourceTables() {
    const GRULES &rs = *rules;
    uint32_t atoms = static_cast<uint32_t>(GINTERPRET::SIZE);
    gusFrontHead.assign(posBodyOccurrences.items.size(), NONE);
    for (uint32_t b = 0; b < atoms; ++b) {
        if (gusComponent[b] == NONE) continue;
        for (uint32_t j = posBodyOccurrences.start[b], e = j + posBodyFront[b]; j < e; ++j)
            gusFrontHead[j] = headIn(rs[posBodyOccurrences.items[j]], gusComponent[b]);
    }
    gusInsideStart.assign(headOccurrences.items.size() + 1, 0);
    gusInside.clear();
    for (uint32_t a = 0; a < atoms; ++a) {
        uint32_t k = gusComponent[a];
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            gusInsideStart[i] = static_cast<uint32_t>(gusInside.size());
            const GRULE &r = rs[headOccurrences.items[i]];
            if (k == NONE || aggregateAtom[a] || !r.body) continue;
            for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
                if (gusComponent[l->atom.index] == k && !aggregateAtom[l->atom.index])
                    gusInside.push_back(l->atom.index);
        }
    }
    gusInsideStart.back() = static_cast<uint32_t>(gusInside.size());
}

// Puts in front of each head list the rules with another head atom in the list atom's
// component, and in front of each positive-body list the rules with a head atom other than the
// list atom in its component, each front part latest rule first; posBodyFront keeps the length
// of the latter, the part along which support spreads.
void MODEL_GENERATOR::splitOccurrences() {
    const GRULES &rs = *rules;
    const DEPGRAPH<GATOM> &g = *groundGraph;
    size_t atoms = GINTERPRET::SIZE;
    auto componentOf = [&](uint32_t a) { return g.getAtomComponent(GATOM(a)); };

    // Per component, how many head atoms of the current rule lie in it (stamped by rule).
    std::vector<uint32_t> stamp(g.getComponentCount(), NONE), inHead(g.getComponentCount(), 0);
    std::vector<uint32_t> headStamp(atoms, NONE); // the rule whose head holds the atom
    auto countHead = [&](uint32_t ri) {
        for (const GATOM &h : headOf(rs[ri])) {
            headStamp[h.index] = ri;
            uint32_t c = componentOf(h.index);
            if (c == NONE) continue;
            if (stamp[c] != ri) {
                stamp[c] = ri;
                inHead[c] = 0;
            }
            ++inHead[c];
        }
    };
    auto othersInComponent = [&](uint32_t ri, uint32_t a) -> uint32_t {
        uint32_t c = componentOf(a);
        if (c == NONE || stamp[c] != ri) return 0;
        return inHead[c] - (headStamp[a] == ri ? 1 : 0);
    };

    // Marks the front entries of a table in its own fill order, then reorders each list.
    auto split = [&](OCCURRENCES &table, auto &&visit, std::vector<uint32_t> *frontLength) {
        std::vector<unsigned char> front(table.items.size(), 0);
        std::vector<uint32_t> fill(table.start.begin(), table.start.end() - 1);
        visit([&](uint32_t a, bool isFront) { front[fill[a]++] = isFront ? 1 : 0; });
        if (frontLength) frontLength->assign(atoms, 0);
        std::vector<uint32_t> scratch;
        for (size_t a = 0; a < atoms; ++a) {
            uint32_t b = table.start[a], e = table.start[a + 1];
            scratch.clear();
            for (uint32_t i = e; i-- > b;)
                if (front[i]) scratch.push_back(table.items[i]);
            uint32_t n = static_cast<uint32_t>(scratch.size());
            if (n == 0) continue;
            for (uint32_t i = b; i < e; ++i)
                if (!front[i]) scratch.push_back(table.items[i]);
            std::copy(scratch.begin(), scratch.end(), table.items.begin() + b);
            if (frontLength) (*frontLength)[a] = n;
        }
    };

    split(
        headOccurrences,
        [&](auto mark) {
            for (uint32_t ri = 0; ri < rs.size(); ++ri) {
                countHead(ri);
                for (const GATOM &h : headOf(rs[ri]))
                    mark(h.index, othersInComponent(ri, h.index) > 0);
            }
        },
        nullptr);
    std::fill(stamp.begin(), stamp.end(), NONE);
    std::fill(headStamp.begin(), headStamp.end(), NONE);
    split(
        posBodyOccurrences,
        [&](auto mark) {
            for (uint32_t ri = 0; ri < rs.size(); ++ri) {
                if (!rs[ri].body) continue;
                countHead(ri);
                for (auto l = rs[ri].body->pos_begin(); l != rs[ri].body->pos_end(); ++l)
                    mark(l->atom.index, othersInComponent(ri, l->atom.index) > 0);
            }
        },
        &posBodyFront);
}

// Marks the rules with a head atom in a component that has a head cycle.
void MODEL_GENERATOR::initNonHCFRules() {
    for (GRULE &r : *rules) {
        r.inHCFComponent = true;
        for (const GATOM &a : headOf(r))
            if (nonHCFComponent[a.index]) r.inHCFComponent = false;
    }
}

void MODEL_GENERATOR::markLost(uint32_t a, const GINTERPRET &I) {
    if (gusMark[a] != GUS_SOURCED || I.values[a] == TV_FALSE) return;
    uint32_t k = gusComponent[a];
    assert(k != NONE && !aggregateAtom[a]);
    gusMark[a] = GUS_LOST;
    gusNextLost[a] = gusLostHead[k];
    gusLostHead[k] = a;
    componentQueue.push(k);
}

void MODEL_GENERATOR::headBecameMustBeTrue(uint32_t ruleIndex, uint32_t a, const GINTERPRET &I) {
    for (const GATOM &h : headOf((*rules)[ruleIndex])) {
        if (h.index == a) continue;
        if (reuse.recording) reuse.sourceRead(h.index);
        if (gusSource[h.index] == ruleIndex) markLost(h.index, I);
    }
}

void MODEL_GENERATOR::dropPendingComponents() {
    while (!componentQueue.empty()) {
        uint32_t k = componentQueue.front();
        for (uint32_t a = gusLostHead[k]; a != NONE; a = gusNextLost[a])
            gusMark[a] = GUS_SOURCED;
        gusLostHead[k] = NONE;
        componentQueue.pop();
    }
}

// Examines the queued components, each once; false on an inconsistency.
bool MODEL_GENERATOR::propagateComponents(GINTERPRET &I) {
    while (!componentQueue.empty()) {
        uint32_t k = componentQueue.front();
        bool ok = computeGUS(k, I);
        componentQueue.pop();
        if (!ok) {
            dropPendingComponents();
            return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::trueByExternal(const GRULE &r, uint32_t component,
                                     const GINTERPRET &I) const {
    if ((r.satisfied & SATISFIED_BY_HEAD) == 0 && r.mbtHead == 0) return false;
    for (const GATOM &h : headOf(r))
        if (gusComponent[h.index] != component && holds(I.values[h.index])) return true;
    return false;
}

bool MODEL_GENERATOR::canSupport(const GRULE &r, uint32_t component, const GINTERPRET &I) const {
    if (r.body && (r.satisfied & SATISFIED_BY_BODY)) return false;
    // A true head atom outside the component leaves the rule nothing to make true inside it.
    return !trueByExternal(r, component, I);
}

uint32_t MODEL_GENERATOR::headIn(const GRULE &r, uint32_t component) const {
    for (const GATOM &h : headOf(r))
        if (gusComponent[h.index] == component) return h.index;
    assert(false && "a recursive rule without a head atom in its component");
    return NONE;
}

// A new source for the lost atom h whose body atoms in k have sources and lower ranks than h:
// the atoms sourced through h all rank above it, so the new source cannot run in a circle and
// h keeps its rank.
bool MODEL_GENERATOR::repairSource(uint32_t h, uint32_t k, const GINTERPRET &I) {
    const GRULES &rs = *rules;
    uint32_t rank = gusRank[h];
    for (uint32_t i = headOccurrences.start[h]; i < headOccurrences.start[h + 1]; ++i) {
        uint32_t ri = headOccurrences.items[i];
        if (!canSupport(rs[ri], k, I)) continue;
        bool below = true;
        for (uint32_t j = gusInsideStart[i]; below && j < gusInsideStart[i + 1]; ++j) {
            uint32_t b = gusInside[j];
            if (reuse.recording) reuse.sourceRead(b);
            below = gusMark[b] == GUS_SOURCED && gusRank[b] < rank;
        }
        if (!below) continue;
        setSource(h, ri);
        return true;
    }
    return lookingAhead && PathRepairs && sourceAlongPath(h, k, I);
}

// In a look-ahead: a chain of rules that supports h from sourced atoms of no higher rank than
// h, each rule through the atom before it, found by a search backwards from h over the rules
// that can support, the atoms of least rank first. Every atom of the chain takes its rule as
// its source. The chain's other atoms rank above h, and the atoms it starts from no higher, so
// none of those is sourced through h or through the chain, and no source runs in a circle; but
// the chain runs against the ranks, which stop ordering the sources for the rest of the
// look-ahead. Only rules with at most one body atom in k above h's rank take part. Most lost
// atoms of a look-ahead find a chain within a few steps, where the expansion would take every
// atom sourced through them.
bool MODEL_GENERATOR::sourceAlongPath(uint32_t h, uint32_t k, const GINTERPRET &I) {
    const GRULES &rs = *rules;
    if (gusWalkClock == UINT32_MAX) { // the stamps run out: clear them once
        std::fill(gusWalkStamp.begin(), gusWalkStamp.end(), 0);
        gusWalkClock = 0;
    }
    const uint32_t visited = ++gusWalkClock;
    const uint32_t rank = gusRank[h];
    gusPath.clear();
    gusPath.push_back({h, NONE, NONE});
    gusWalkStamp[h] = visited;
    // The atoms of least rank first: their rules reach down fastest.
    gusPathQueue.clear();
    gusPathQueue.emplace_back(rank, 0);
    while (!gusPathQueue.empty()) {
        std::pop_heap(gusPathQueue.begin(), gusPathQueue.end(), std::greater<>());
        uint32_t q = gusPathQueue.back().second;
        gusPathQueue.pop_back();
        uint32_t a = gusPath[q].atom;
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            uint32_t ri = headOccurrences.items[i];
            if (!canSupport(rs[ri], k, I)) continue;
            uint32_t above = NONE; // the one body atom in k not ranking below h
            bool usable = true;
            for (uint32_t j = gusInsideStart[i]; usable && j < gusInsideStart[i + 1]; ++j) {
                uint32_t b = gusInside[j];
                if (reuse.recording) reuse.sourceRead(b);
                if (gusMark[b] != GUS_SOURCED) {
                    usable = false;
                } else if (gusRank[b] > rank || b == h) {
                    usable = above == NONE && b != h;
                    above = b;
                }
            }
            if (!usable) continue;
            if (above == NONE) {
                // The chain: a through ri, then each atom through the one before it.
                for (uint32_t s = q; s != NONE;) {
                    const PATH_STEP &step = gusPath[s];
                    if (gusSource[step.atom] != ri) setSource(step.atom, ri);
                    ri = step.rule;
                    s = step.supports;
                }
                gusRanksHold = false;
                return true;
            }
            if (gusWalkStamp[above] == visited) continue;
            if (gusPath.size() == PATH_BUDGET) return false;
            gusWalkStamp[above] = visited;
            gusPathQueue.emplace_back(gusRank[above], static_cast<uint32_t>(gusPath.size()));
            std::push_heap(gusPathQueue.begin(), gusPathQueue.end(), std::greater<>());
            gusPath.push_back({above, q, ri});
        }
    }
    return false;
}

// The atoms of k whose source became invalid, and those whose source has one of them in its
// positive body, lose their sources. Each of them looks for a new one among its rules that can
// support it, the support spreading from the rules with no lost body atom in k along the rules
// that recurse through k, each counting down its lost body atoms; the atoms left without one
// are unfounded. The work is linear in the rules of the lost atoms, and the sources of the
// others stay as they are.
bool MODEL_GENERATOR::computeGUS(uint32_t k, GINTERPRET &I) {
    GRULES &rs = *rules;
    assert(gusLost.empty() && gusSeeds.empty() && gusFound.empty() && gusPendingRules.empty());
    for (uint32_t a = gusLostHead[k]; a != NONE; a = gusNextLost[a]) {
        if (I.values[a] == TV_FALSE)
            gusMark[a] = GUS_SOURCED; // a false atom needs no source
        else
            gusLost.push_back(a);
    }
    gusLostHead[k] = NONE;
    if (gusLost.empty()) return true;
    if (reuse.recording)
        for (uint32_t a : gusLost)
            reuse.sourceRead(a);

    if (gusRanked && gusRanksHold) {
        size_t kept = 0;
        for (uint32_t h : gusLost) {
            // A repair along a path ends the repairs by rank for this look-ahead.
            if (gusRanksHold && repairSource(h, k, I))
                gusMark[h] = GUS_SOURCED;
            else
                gusLost[kept++] = h;
        }
        gusLost.resize(kept);
        if (gusLost.empty()) return true;
    }

    for (size_t i = 0; i < gusLost.size(); ++i) {
        uint32_t b = gusLost[i];
        for (uint32_t j = posBodyOccurrences.start[b], e = j + posBodyFront[b]; j < e; ++j) {
            uint32_t ri = posBodyOccurrences.items[j], h = gusFrontHead[j];
            if (reuse.recording) reuse.sourceRead(h);
            if (gusSource[h] != ri || gusMark[h] != GUS_SOURCED || I.values[h] == TV_FALSE)
                continue;
            gusMark[h] = GUS_LOST;
            gusLost.push_back(h);
        }
    }

    // Seeds: rules whose positive body has no lost atom of k. Every lost atom is still marked
    // lost while the counts are taken, so that each later find counts down exactly once.
    for (uint32_t a : gusLost) {
        for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
            uint32_t ri = headOccurrences.items[i];
            GRULE &r = rs[ri];
            if (!canSupport(r, k, I)) continue;
            uint32_t inside = 0;
            for (uint32_t j = gusInsideStart[i]; j < gusInsideStart[i + 1]; ++j) {
                if (reuse.recording) reuse.sourceRead(gusInside[j]);
                inside += gusMark[gusInside[j]] == GUS_LOST;
            }
            if (inside == 0) {
                gusSeeds.emplace_back(a, ri);
                break;
            }
            r.gusBodyCount = inside;
            r.gusPending = true;
            gusPendingRules.push_back(ri);
        }
    }
    // Atoms are found in an order in which every source's body atoms come first, so a rank
    // from a clock that only moves forwards keeps the ranks in that order.
    auto find = [&](uint32_t a, uint32_t ri) {
        gusMark[a] = GUS_FOUND;
        if (gusSource[a] != ri) setSource(a, ri);
        uint32_t depth = 0;
        const GRULE &r = rs[ri];
        if (r.body)
            for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
                uint32_t b = l->atom.index;
                if (gusComponent[b] == k && !aggregateAtom[b]) depth = std::max(depth, gusRank[b]);
            }
        if (depth == UINT32_MAX)
            gusRanked = false; // the ranks are spent: no more repairs in this run
        else if (gusRank[a] != depth + 1)
            setRank(a, depth + 1);
        gusFound.push_back(a);
    };
    for (auto [a, ri] : gusSeeds)
        if (gusMark[a] == GUS_LOST) find(a, ri);
    for (size_t q = 0; q < gusFound.size(); ++q) {
        uint32_t b = gusFound[q];
        for (uint32_t j = posBodyOccurrences.start[b], e = j + posBodyFront[b]; j < e; ++j) {
            uint32_t ri = posBodyOccurrences.items[j];
            GRULE &r = rs[ri];
            if (!r.gusPending) continue;
            assert(r.gusBodyCount > 0);
            if (--r.gusBodyCount != 0) continue;
            r.gusPending = false;
            uint32_t h = gusFrontHead[j];
            if (gusMark[h] == GUS_LOST) find(h, ri);
        }
    }
    for (uint32_t ri : gusPendingRules) {
        rs[ri].gusPending = false;
        rs[ri].gusBodyCount = 0;
    }
    gusPendingRules.clear();
    gusSeeds.clear();
    gusFound.clear();

    bool ok = true;
    for (uint32_t a : gusLost) {
        if (ok && gusMark[a] == GUS_LOST) {
            TruthValue v = I.values[a];
            if (v == TV_UNDEFINED)
                Propagate_Derive_False(a, I);
            else if (v != TV_FALSE)
                ok = false;
        }
        gusMark[a] = GUS_SOURCED;
    }
    gusLost.clear();
    return ok;
}

// Every atom of an examined component that is not false has a source that can support it,
// ranked above the source's body atoms in the component, and following the sources through
// those body atoms never runs in a circle: then no such atom is unfounded.
bool MODEL_GENERATOR::sourcesDiffer(const GINTERPRET &I) const {
    if (!gusEnabled || !componentQueue.empty() || gusSource.empty()) return false;
    const GRULES &rs = *rules;
    size_t atoms = gusSource.size();
    std::vector<uint32_t> waiting(atoms, 0); // unsupported in-component body atoms of its source
    std::vector<uint32_t> ready;
    size_t expected = 0;
    for (uint32_t c : gusComponents)
        for (unsigned a : groundGraph->getComponent(c)) {
            if (aggregateAtom[a] || I.values[a] == TV_FALSE) continue;
            ++expected;
            uint32_t ri = gusSource[a];
            if (ri == NO_SOURCE || !canSupport(rs[ri], c, I)) {
                std::cerr << "counter check: source of atom " << a << std::endl;
                return true;
            }
            const GRULE &r = rs[ri];
            bool inHead = false;
            for (const GATOM &h : headOf(r))
                inHead = inHead || h.index == a;
            if (!inHead) {
                std::cerr << "counter check: source of atom " << a << std::endl;
                return true;
            }
            if (r.body)
                for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
                    uint32_t b = l->atom.index;
                    if (gusComponent[b] != c || aggregateAtom[b]) continue;
                    ++waiting[a];
                    if (gusRanked && gusRanksHold && gusRank[b] >= gusRank[a]) {
                        std::cerr << "counter check: rank of atom " << a << std::endl;
                        return true;
                    }
                }
            if (waiting[a] == 0) ready.push_back(a);
        }
    size_t reached = 0;
    for (size_t q = 0; q < ready.size(); ++q, ++reached) {
        uint32_t b = ready[q];
        for (uint32_t ri : posBodyOccurrences[b].first(posBodyFront[b])) {
            uint32_t h = headIn(rs[ri], gusComponent[b]);
            if (gusSource[h] == ri && I.values[h] != TV_FALSE && --waiting[h] == 0)
                ready.push_back(h);
        }
    }
    if (reached == expected) return false;
    std::cerr << "counter check: sources run in a circle" << std::endl;
    return true;
}

} // namespace kex
