// Unfounded-set propagation over the recursive head-cycle-free components of the ground graph.
//
// A computation for component k seeds the support from outside k: an atom of k is supported
// by a rule that is not satisfied by its body, cannot be made true by a true head atom outside
// k, and has no positive body atom in k. The support then spreads along the rules that recurse
// through k, each rule counting down the in-component body atoms not yet supported; whatever is
// left unsupported is unfounded and becomes false. Every step walks only the rules of k, so a
// computation is linear in their size. Its working state (the per-atom marks, the queue and the
// per-rule counts) is rebuilt by every computation and never undone.
#include "search/generate.h"

namespace kex {

namespace {

constexpr uint32_t NONE = DG_NO_COMPONENT;

} // namespace

// Queues every recursive head-cycle-free component once, so that the first propagation of the
// first run examines all of them.
void MODEL_GENERATOR::setupUnfoundedSets() {
    if (!(flags & FLAG_GUS) || !groundGraph->isCyclic()) return;
    const DEPGRAPH<GATOM> &g = *groundGraph;
    unsigned components = static_cast<unsigned>(g.getComponentCount());
    for (unsigned c = 0; c < components; ++c) {
        if (!g.isCyclic(c) || !g.isHCF(c)) continue;
        if (!gusEnabled) {
            gusEnabled = true;
            componentQueue.resize(components);
            gusComponent.assign(GINTERPRET::SIZE, NONE);
        }
        for (unsigned a : g.getComponent(c)) {
            assert(a < GINTERPRET::SIZE);
            gusComponent[a] = c;
        }
        componentQueue.push(c);
    }
    if (gusEnabled) gusInterpretation.assign(GINTERPRET::SIZE, TV_UNDEFINED);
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

void MODEL_GENERATOR::pushComponent(uint32_t component) {
    if (component != NONE) componentQueue.push(component);
}

// Examines the queued components, each once; false on an inconsistency.
bool MODEL_GENERATOR::propagateComponents(GINTERPRET &I) {
    while (!componentQueue.empty()) {
        uint32_t k = componentQueue.front();
        bool ok = computeGUS(k, I);
        componentQueue.pop();
        if (!ok) {
            componentQueue.clear();
            return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::trueByExternal(const GRULE &r, uint32_t component,
                                     const GINTERPRET &I) const {
    if ((r.satisfied & 2) == 0 && r.mbtHead == 0) return false;
    for (const GATOM &h : headOf(r))
        if (gusComponent[h.index] != component && holds(I.values[h.index])) return true;
    return false;
}

bool MODEL_GENERATOR::computeGUS(uint32_t k, GINTERPRET &I) {
    const std::vector<unsigned> &atoms = groundGraph->getComponent(k);
    if (atoms.empty()) return true;
    assert(gusQueue.empty());
    GRULES &rs = *rules;
    bool allFalse = true;
    for (unsigned a : atoms) {
        bool settled = I.values[a] == TV_FALSE; // false, or found supported
        gusInterpretation[a] = settled ? TV_FALSE : TV_UNDEFINED;
        if (!settled) allFalse = false;
        for (uint32_t ri : headOccurrences[a]) {
            GRULE &r = rs[ri];
            r.gusPending = false;
            if (settled) continue;
            if (r.body && (r.satisfied & 1)) continue;
            // A true head atom outside k leaves the rule nothing to make true inside it.
            if (trueByExternal(r, k, I)) continue;
            uint32_t inside = 0;
            if (r.body)
                for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
                    if (gusComponent[l->atom.index] == k && !aggregateAtom[l->atom.index]) ++inside;
            r.gusBodyCount = inside;
            if (inside != 0) {
                r.gusPending = true;
                continue;
            }
            gusInterpretation[a] = TV_TRUE_FROM_UNDEFINED;
            gusQueue.push_back(a);
            settled = true;
        }
    }
    if (allFalse) return true;
    return propagateGUS(k, I);
}

bool MODEL_GENERATOR::propagateGUS(uint32_t k, GINTERPRET &I) {
    GRULES &rs = *rules;
    for (size_t q = 0; q < gusQueue.size(); ++q) {
        uint32_t b = gusQueue[q];
        std::span<const uint32_t> recursive = posBodyOccurrences[b].first(posBodyFront[b]);
        for (uint32_t ri : recursive) {
            GRULE &r = rs[ri];
            if (!r.gusPending) continue;
            assert(r.gusBodyCount > 0);
            if (--r.gusBodyCount != 0) continue;
            r.gusPending = false;
            for (const GATOM &h : headOf(r)) {
                if (gusComponent[h.index] != k) continue;
                if (gusInterpretation[h.index] != TV_TRUE_FROM_UNDEFINED) {
                    gusInterpretation[h.index] = TV_TRUE_FROM_UNDEFINED;
                    gusQueue.push_back(h.index);
                }
                break;
            }
        }
    }
    gusQueue.clear();
    for (unsigned a : groundGraph->getComponent(k)) {
        if (gusInterpretation[a] != TV_UNDEFINED || aggregateAtom[a]) continue;
        TruthValue v = I.values[a];
        if (v == TV_UNDEFINED)
            Propagate_Derive_False(a, I);
        else if (v != TV_FALSE)
            return false;
    }
    return true;
}

} // namespace kex
