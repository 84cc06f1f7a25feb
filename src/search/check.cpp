// The model check of a candidate, and the recomputation of the counters that tests use to check
// propagation and undo.
//
// A candidate is stable when no non-empty set of its holding atoms is unfounded. The support
// step removes every atom that has a rule with a body true outside the candidate set and no
// other holding head atom; what is left has no support. It is computed as the least set of
// supported atoms by a work list with one count per rule of its positive body atoms still in
// the set, so one check is linear in the program. On a head-cycle-free ground graph an atom
// left means an unfounded set; head cycles need an inner check this build does not have, and
// such programs are refused before the search.
#include "search/checker.h"
#include "search/generate.h"

#include "model/failure.h"

#include <iostream>
#include <sys/time.h>

namespace kex {

CHECKER_STATISTICS checkerStatistics;

namespace {

double wallClock() {
    timeval now;
    if (gettimeofday(&now, nullptr) != 0) {
        std::cerr << "Warning: gettimeofday failed, timing results will be wrong" << std::endl;
        return 0;
    }
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

} // namespace

void ModelCheckerStats(std::ostream &out) {
    out << "Worst single MC time      : " << checkerStatistics.worstTime << "s" << std::endl;
    out << "Worst single inner MC time: " << checkerStatistics.worstInnerTime << "s" << std::endl;
    out << "Max. atoms for inner MC   : " << checkerStatistics.maxInnerAtoms << std::endl;
}

bool MODEL_GENERATOR::checkModel(GINTERPRET &I, GATOMSET *, bool *found) {
    if (found != nullptr) *found = false;
    unsigned mode = options.modelCheckMode;
    // Modes 1, 5 and 9 differ from mode 0 only in how they split the inner check; on the
    // head-cycle-free programs searched here each decides by the support step alone.
    if (mode != 0 && mode != 1 && mode != 5 && mode != 9) InternalError("model check");
    bool trailing = I.trailing;
    I.trailing = false;
    double start = wallClock();
    bool stable = supportStep(I);
    if (!stable && !groundGraph->isHCF()) InternalError("model check");
    double elapsed = wallClock() - start;
    if (elapsed > checkerStatistics.worstTime) checkerStatistics.worstTime = elapsed;
    I.trailing = trailing;
    return stable;
}

bool MODEL_GENERATOR::supportStep(const GINTERPRET &I) {
    const GRULES &rs = *rules;
    size_t atoms = I.values.size();
    size_t count = 0;
    for (size_t a = 0; a < atoms; ++a) {
        bool in = holds(I.values[a]) && !aggregateAtom[a];
        supportSet[a] = in ? 1 : 0;
        count += in;
    }
    if (count == 0) return true;

    supportWork.clear();
    auto remove = [&](uint32_t h) {
        if (!supportSet[h]) return;
        supportSet[h] = 0;
        --count;
        supportWork.push_back(h);
    };
    // The one holding head atom a rule can support, or NONE when its body is false or another
    // head atom holds.
    constexpr uint32_t NONE = ~0u;
    auto supported = [&](const GRULE &r) -> uint32_t {
        uint32_t atom = NONE;
        for (const GATOM &h : headOf(r)) {
            if (!holds(I.values[h.index])) continue;
            if (atom != NONE) return NONE;
            atom = h.index;
        }
        if (atom == NONE || !r.body) return atom;
        for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
            if (I.values[l->atom.index] == TV_FALSE) return NONE;
        for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l)
            if (holds(I.values[l->atom.index])) return NONE;
        return atom;
    };
    for (uint32_t r = 0; r < rs.size(); ++r) {
        uint32_t n = 0;
        if (rs[r].body)
            for (auto l = rs[r].body->pos_begin(); l != rs[r].body->pos_end(); ++l)
                n += supportSet[l->atom.index];
        supportBodyCount[r] = n;
    }
    for (uint32_t r = 0; r < rs.size(); ++r) {
        if (supportBodyCount[r] != 0) continue;
        uint32_t h = supported(rs[r]);
        if (h != NONE) remove(h);
    }
    while (!supportWork.empty()) {
        uint32_t b = supportWork.back();
        supportWork.pop_back();
        for (uint32_t r : posBodyOccurrences[b]) {
            assert(supportBodyCount[r] > 0);
            if (--supportBodyCount[r] != 0) continue;
            uint32_t h = supported(rs[r]);
            if (h != NONE) remove(h);
        }
    }
    return count == 0;
}

// ---------------------------------------------------------------------------------------------
// Counter check mode

bool MODEL_GENERATOR::countersDiffer(const GINTERPRET &I) const {
    const GRULES &rs = *rules;
    std::vector<uint32_t> support(potentiallySupportingRules.size(), 0);
    bool differ = false;
    auto report = [&](const char *what, size_t index) {
        if (!differ) std::cerr << "counter check: " << what << ' ' << index << std::endl;
        differ = true;
    };
    for (size_t ri = 0; ri < rs.size(); ++ri) {
        const GRULE &r = rs[ri];
        std::span<const GATOM> head = headOf(r);
        uint32_t satisfied = 0, undefHead = 0, mbtHead = 0, trueHead = 0, trueCount = 0;
        uint32_t undefPos = 0, mbtPos = 0, undefNeg = 0;
        for (uint32_t k = 0; k < head.size(); ++k) {
            TruthValue v = I.values[head[k].index];
            if (v == TV_UNDEFINED) ++undefHead;
            if (v == TV_MUST_BE_TRUE) ++undefHead, ++mbtHead;
            if (v > 3) {
                ++trueCount;
                trueHead = k + 1;
            }
        }
        bool bodyFalse = false;
        if (r.body) {
            for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
                TruthValue v = I.values[l->atom.index];
                if (v == TV_UNDEFINED) ++undefPos;
                if (v == TV_MUST_BE_TRUE) ++undefPos, ++mbtPos;
                if (v == TV_FALSE) bodyFalse = true;
            }
            for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l) {
                TruthValue v = I.values[l->atom.index];
                if (v == TV_UNDEFINED) ++undefNeg;
                if (holds(v)) bodyFalse = true;
            }
        }
        satisfied = (bodyFalse ? 1u : 0u) | (trueCount > 0 ? 2u : 0u);
        bool satisfiedOk = r.satisfied == satisfied;
        if (!satisfiedOk) report("satisfied flag of rule", ri);
        if (r.satisfied == 0) {
            if (r.undefHead != undefHead || r.mbtHead != mbtHead) report("head of rule", ri);
        }
        if (r.satisfied == 0 || r.satisfied == 2) {
            if (r.undefPosBody != undefPos || r.undefNegBody != undefNeg)
                report("body of rule", ri);
        }
        if (r.satisfied == 0 && r.mbtPosBody != mbtPos) report("must-be-true body of rule", ri);
        uint32_t expectedTrueHead = (!bodyFalse && trueCount == 1) ? trueHead : 0;
        if (r.trueHeadPos != expectedTrueHead) report("true head of rule", ri);
        if (r.trueHeadPos != 0)
            ++support[head[r.trueHeadPos - 1].index];
        else if (r.satisfied == 0)
            for (const GATOM &h : head)
                ++support[h.index];
    }
    int mbt = 0;
    for (TruthValue v : I.values)
        mbt += v == TV_MUST_BE_TRUE;
    if (mbt != I.mbtCount) report("must-be-true count", static_cast<size_t>(mbt));
    for (size_t a = 0; a < support.size(); ++a)
        if (support[a] != potentiallySupportingRules[a]) report("support count of atom", a);
    auto checkConstraint = [&](const GCONSTRAINT &c, size_t index, const char *what) {
        uint32_t undefPos = 0, undefNeg = 0;
        bool isFalse = false;
        for (const GLITERAL &l : c) {
            TruthValue v = I.values[l.atom.index];
            if (v == TV_UNDEFINED) ++(l.negative ? undefNeg : undefPos);
            if (I.isFalse(l)) isFalse = true;
        }
        if (c.satisfied != (isFalse ? 1u : 0u)) report(what, index);
        if (c.satisfied == 0 && (c.undefPosBody != undefPos || c.undefNegBody != undefNeg))
            report(what, index);
    };
    for (size_t c = 0; c < constraints->size(); ++c)
        checkConstraint((*constraints)[c], c, "constraint");
    for (size_t w = 0; w < weakConstraints->size(); ++w)
        checkConstraint((*weakConstraints)[w], w, "weak constraint");
    return differ;
}

} // namespace kex
