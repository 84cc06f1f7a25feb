// The model check of a candidate (see search/checker.h), and the recomputation of the counters
// that tests use to check propagation and undo.
//
// The support step is computed as the greatest set of supported atoms by a work list: every
// rule counts its positive body atoms still in the candidate set, and an atom removed from the
// set lowers the counts of the rules it occurs in, so a rule is looked at again only when its
// count reaches zero. One step is therefore linear in the rules it is given, whatever the
// length of the chains of support.
#include "search/checker.h"
#include "search/generate.h"
#include "search/sat_instance.h"

#include "model/cost.h"
#include "model/failure.h"

#include <iostream>

namespace kex {

CHECKER_STATISTICS checkerStatistics;

namespace {

// Where the inner check writes an unfounded set it finds; set by every IsStable call (null in
// backtracking checks).
GATOMSET *global_ufset = nullptr;
bool *global_ufsetInitialized = nullptr;

bool isAggregateAtom(uint32_t a) {
    const GATOM_TABLE &table = GATOM::table();
    return a < table.size() && table[a].isAggregate();
}

// The holding atoms outside aggregate predicates, as the candidate set.
unsigned holdingAtoms(const GINTERPRET &I, GATOMSET &S) {
    unsigned count = 0;
    size_t atoms = I.values.size();
    for (size_t a = 0; a < atoms; ++a) {
        bool in =
            holdsIn(I, static_cast<uint32_t>(a)) && !isAggregateAtom(static_cast<uint32_t>(a));
        S.flags[a] = in ? 1 : 0;
        count += in;
    }
    return count;
}

// Scratch of the support step, kept across calls: per atom the head of its list of positive
// body occurrences (in rules given to the current call), the list entries, per rule position
// its count of positive body atoms in S.
struct SUPPORT_SCRATCH {
    static constexpr uint32_t NONE = ~0u;
    std::vector<uint32_t> firstOccurrence; // by atom; NONE outside a call
    std::vector<uint32_t> nextOccurrence;  // by entry
    std::vector<uint32_t> occurrenceRule;  // by entry: the rule position
    std::vector<uint32_t> touched;         // atoms whose list is set
    std::vector<uint32_t> bodyCount;       // by rule position
    std::vector<uint32_t> work;            // atoms removed, their rules not yet visited
};
SUPPORT_SCRATCH scratch;

const GRULE &ruleAt(const GRULES &rules, size_t p) {
    return rules[p];
}
const GRULE &ruleAt(const GPROGRAM &rules, size_t p) {
    return *rules.rules[p];
}

template <class RULES>
bool supportFixpoint(const RULES &rules, const GINTERPRET &I, GATOMSET &S, unsigned &count) {
    if (count == 0) return false;
    SUPPORT_SCRATCH &x = scratch;
    constexpr uint32_t NONE = SUPPORT_SCRATCH::NONE;
    if (x.firstOccurrence.size() < S.flags.size()) x.firstOccurrence.resize(S.flags.size(), NONE);
    size_t n = rules.size();
    x.bodyCount.assign(n, 0);
    x.nextOccurrence.clear();
    x.occurrenceRule.clear();
    x.touched.clear();
    x.work.clear();
    for (size_t p = 0; p < n; ++p) {
        const GRULE &r = ruleAt(rules, p);
        if (!r.body) continue;
        uint32_t c = 0;
        for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l) {
            uint32_t b = l->atom.index;
            if (!S.flags[b]) continue;
            if (x.firstOccurrence[b] == NONE) x.touched.push_back(b);
            x.nextOccurrence.push_back(x.firstOccurrence[b]);
            x.occurrenceRule.push_back(static_cast<uint32_t>(p));
            x.firstOccurrence[b] = static_cast<uint32_t>(x.nextOccurrence.size() - 1);
            ++c;
        }
        x.bodyCount[p] = c;
    }

    unsigned before = count;
    // A rule whose body has no positive atom left in S supports its head atoms in S when its
    // body is not false and no other head atom holds.
    auto visit = [&](const GRULE &r) {
        if (!r.head) return;
        unsigned holding = 0;
        for (const GATOM &h : *r.head)
            holding += holdsIn(I, h.index);
        if (holding > 1) return;
        if (r.body) {
            for (auto l = r.body->pos_begin(); l != r.body->pos_end(); ++l)
                if (I.getValue(l->atom.index) == TV_FALSE) return;
            for (auto l = r.body->neg_begin(); l != r.body->neg_end(); ++l)
                if (holdsIn(I, l->atom.index)) return;
        }
        for (const GATOM &h : *r.head) {
            if (!S.flags[h.index] || holding - holdsIn(I, h.index) != 0) continue;
            S.flags[h.index] = 0;
            --count;
            x.work.push_back(h.index);
        }
    };
    for (size_t p = 0; p < n; ++p)
        if (x.bodyCount[p] == 0) visit(ruleAt(rules, p));
    while (!x.work.empty() && count > 0) {
        uint32_t b = x.work.back();
        x.work.pop_back();
        for (uint32_t e = x.firstOccurrence[b]; e != NONE; e = x.nextOccurrence[e]) {
            uint32_t p = x.occurrenceRule[e];
            assert(x.bodyCount[p] > 0);
            if (--x.bodyCount[p] == 0) visit(ruleAt(rules, p));
        }
    }
    for (uint32_t b : x.touched)
        x.firstOccurrence[b] = NONE;
    return count != before;
}

// The inner check on S (count atoms) over the rules, with its statistics.
template <class RULES>
bool ExecuteInnerMCAlgorithm(const RULES &rules, const GINTERPRET &I, const GATOMSET &chosen,
                             const GATOMSET &S, unsigned count, unsigned type,
                             const std::vector<uint32_t> *members = nullptr) {
    if (count > checkerStatistics.maxInnerAtoms) checkerStatistics.maxInnerAtoms = count;
    TIMER clock;
    clock.start();
    bool result = true;
    if (count != 0) {
        if (type != MCM_SAT) InternalError("model check");
        result = satInnerCheck(rules, I, chosen, S, global_ufset, global_ufsetInitialized, members);
    }
    clock.stop();
    double elapsed = clock.inSeconds();
    if (elapsed > checkerStatistics.worstInnerTime) checkerStatistics.worstInnerTime = elapsed;
    return result;
}

// Mode 1, and the per-component part of mode 5: every component in order, its candidate set
// the atoms that fill(component, S) puts into S (one set, cleared again after each component,
// so the walk stays linear in the graph).
template <class FILL>
bool componentsUnfoundedFree(const DEPGRAPH<GATOM> &graph, const GINTERPRET &I,
                             const GATOMSET &chosen, GATOMSET &S, FILL fill) {
    std::vector<uint32_t> members;
    for (unsigned k = 0; k < graph.getComponentCount(); ++k) {
        std::span<const unsigned> nodes = graph.getComponent(k);
        unsigned count = fill(nodes, S);
        const GPROGRAM &program = graph.getSubprogram(k);
        R(program, I, S, count);
        bool ok = true;
        if (count != 0 && !graph.isHCF(k)) {
            members.clear();
            for (unsigned node : nodes) // ascending
                if (S.flags[node]) members.push_back(node);
            ok = ExecuteInnerMCAlgorithm(program, I, chosen, S, count, MCM_SAT, &members);
        } else if (count != 0) {
            ok = false;
        }
        for (unsigned node : nodes)
            S.flags[node] = 0;
        if (!ok) return false;
    }
    return true;
}

} // namespace

void ModelCheckerStats(std::ostream &out) {
    out << "Worst single MC time      : " << checkerStatistics.worstTime << "s" << std::endl;
    out << "Worst single inner MC time: " << checkerStatistics.worstInnerTime << "s" << std::endl;
    out << "Max. atoms for inner MC   : " << checkerStatistics.maxInnerAtoms << std::endl;
}

bool R(const GRULES &rules, const GINTERPRET &I, GATOMSET &S, unsigned &count) {
    return supportFixpoint(rules, I, S, count);
}

bool R(const GPROGRAM &rules, const GINTERPRET &I, GATOMSET &S, unsigned &count) {
    return supportFixpoint(rules, I, S, count);
}

void addTransformedRule(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S, bool flip,
                        GRULES &rules, GCONSTRAINTS &constraints) {
    GDISJUNCTION heads;     // the holding head atoms
    GCONJUNCTION bodyAtoms; // the positive body atoms in S, as positive literals
    if (rule.head)
        for (const GATOM &h : *rule.head)
            if (holdsIn(I, h.index)) heads.add(h);
    if (rule.body)
        for (auto l = rule.body->pos_begin(); l != rule.body->pos_end(); ++l)
            if (S.contains(l->atom)) bodyAtoms.add(GLITERAL(l->atom, false));
    GDISJUNCTION head;
    GCONJUNCTION body;
    if (flip) {
        for (const GLITERAL &l : bodyAtoms)
            head.add(l.atom);
        for (const GATOM &h : heads)
            body.add(GLITERAL(h, false));
    } else {
        head = std::move(heads);
        body = std::move(bodyAtoms);
    }
    if (head.empty() && body.empty()) return;
    if (head.empty()) {
        constraints.emplace_back(std::move(body));
        return;
    }
    if (body.empty())
        rules.emplace_back(std::move(head));
    else
        rules.emplace_back(std::move(head), std::move(body));
}

bool IsUnfoundedFree_Monolithic(const DEPGRAPH<GATOM> &graph, const GRULES &rules,
                                const GINTERPRET &I, const GATOMSET &chosen, bool applyR,
                                unsigned type) {
    GATOMSET S;
    unsigned count = holdingAtoms(I, S);
    if (applyR) {
        R(rules, I, S, count);
        if (count == 0) return true;
        // On a head-cycle-free program the atoms left have no support.
        if (graph.isHCF()) return false;
    }
    return ExecuteInnerMCAlgorithm(rules, I, chosen, S, count, type);
}

bool IsUnfoundedFree_R_early(const GRULES &rules, const GINTERPRET &I, const GATOMSET &chosen) {
    GATOMSET S;
    unsigned count = holdingAtoms(I, S);
    R(rules, I, S, count);
    if (rules.empty()) return count == 0;

    GRULES reduced;
    GCONSTRAINTS unused; // a reduced copy always keeps a holding head atom
    for (const GRULE &r : rules)
        if (isRuleRelevantForTransformation(r, I, S))
            addTransformedRule(r, I, S, false, reduced, unused);
    if (reduced.empty()) return count == 0;

    DEPGRAPH<GATOM> graph(reduced, GCONSTRAINTS(), 0);
    if (graph.isHCF()) return false;
    GATOMSET Sj;
    unsigned inComponents = 0;
    bool ok = componentsUnfoundedFree(graph, I, chosen, Sj,
                                      [&](std::span<const unsigned> nodes, GATOMSET &set) {
                                          for (unsigned node : nodes)
                                              set.flags[node] = 1;
                                          inComponents += static_cast<unsigned>(nodes.size());
                                          return static_cast<unsigned>(nodes.size());
                                      });
    // Every atom left must occur in a relevant rule: one that occurs in none is unfounded alone.
    return ok && count <= inComponents;
}

bool IsStable(const GINTERPRET &I, const GRULES &rules, bool hcf, const DEPGRAPH<GATOM> &graph,
              const GATOMSET &chosen, GATOMSET *unfoundedSet, bool *unfoundedSetFound,
              unsigned mode) {
    global_ufset = unfoundedSet;
    global_ufsetInitialized = unfoundedSetFound;
    if (unfoundedSetFound) *unfoundedSetFound = false;
    TIMER clock;
    clock.start();
    bool stable = false;
    switch (mode) {
    case 0:
        stable = IsUnfoundedFree_Monolithic(graph, rules, I, chosen, true,
                                            hcf || graph.isHCF() ? MCM_NONE : MCM_SAT);
        break;
    case 1: {
        GATOMSET S;
        stable = componentsUnfoundedFree(
            graph, I, chosen, S, [&](std::span<const unsigned> nodes, GATOMSET &set) {
                unsigned count = 0;
                for (unsigned node : nodes) {
                    bool in = node < I.values.size() && holdsIn(I, node) && !isAggregateAtom(node);
                    set.flags[node] = in ? 1 : 0;
                    count += in;
                }
                return count;
            });
        break;
    }
    case 5:
        stable = IsUnfoundedFree_R_early(rules, I, chosen);
        break;
    case 9:
        stable = IsUnfoundedFree_Monolithic(graph, rules, I, chosen, false, MCM_SAT);
        break;
    default:
        InternalError("model check");
    }
    clock.stop();
    double elapsed = clock.inSeconds();
    if (elapsed > checkerStatistics.worstTime) checkerStatistics.worstTime = elapsed;
    global_ufset = nullptr;
    global_ufsetInitialized = nullptr;
    return stable;
}

bool MODEL_GENERATOR::checkModel(GINTERPRET &I, GATOMSET *unfounded, bool *found) {
    bool trailing = I.trailing;
    I.trailing = false;
    bool stable = IsStable(I, *rules, (flags & FLAG_HCF) != 0, *groundGraph, *chosenAtoms,
                           unfounded, found, options.modelCheckMode);
    I.trailing = trailing;
    return stable;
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
        uint32_t satisfied = UNSATISFIED, undefHead = 0, mbtHead = 0, trueHead = 0, trueCount = 0;
        uint32_t undefPos = 0, mbtPos = 0, undefNeg = 0;
        for (uint32_t k = 0; k < head.size(); ++k) {
            TruthValue v = I.values[head[k].index];
            if (v == TV_UNDEFINED) ++undefHead;
            if (v == TV_MUST_BE_TRUE) ++undefHead, ++mbtHead;
            if (isTrue(v)) {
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
        satisfied = (bodyFalse ? SATISFIED_BY_BODY : UNSATISFIED) |
                    (trueCount > 0 ? SATISFIED_BY_HEAD : UNSATISFIED);
        bool satisfiedOk = r.satisfied == satisfied;
        if (!satisfiedOk) report("satisfied flag of rule", ri);
        if (r.satisfied == UNSATISFIED) {
            if (r.undefHead != undefHead || r.mbtHead != mbtHead) report("head of rule", ri);
        }
        if ((r.satisfied & SATISFIED_BY_BODY) == 0) {
            if (r.undefPosBody != undefPos || r.undefNegBody != undefNeg)
                report("body of rule", ri);
        }
        if (r.satisfied == UNSATISFIED && r.mbtPosBody != mbtPos)
            report("must-be-true body of rule", ri);
        uint32_t expectedTrueHead = (!bodyFalse && trueCount == 1) ? trueHead : 0;
        if (r.trueHeadPos != expectedTrueHead) report("true head of rule", ri);
        if (r.trueHeadPos != 0)
            ++support[head[r.trueHeadPos - 1].index];
        else if (r.satisfied == UNSATISFIED)
            for (const GATOM &h : head)
                ++support[h.index];
    }
    int mbt = 0;
    for (TruthValue v : I.values)
        mbt += v == TV_MUST_BE_TRUE;
    if (mbt != I.mbtCount) report("must-be-true count", static_cast<size_t>(mbt));
    for (size_t a = 0; a < support.size(); ++a)
        if (support[a] != potentiallySupportingRules[a]) report("support count of atom", a);
    auto checkConstraint = [&](const GCONSTRAINT &c, bool satisfied, size_t index,
                               const char *what) {
        uint32_t undefPos = 0, undefNeg = 0;
        bool isFalse = false;
        for (const GLITERAL &l : c) {
            TruthValue v = I.values[l.atom.index];
            if (v == TV_UNDEFINED) ++(l.negative ? undefNeg : undefPos);
            if (I.isFalse(l)) isFalse = true;
        }
        if (satisfied != isFalse) report(what, index);
        if (!satisfied && (c.undefPosBody != undefPos || c.undefNegBody != undefNeg))
            report(what, index);
    };
    for (uint32_t c = 0; c < constraints->size(); ++c)
        checkConstraint((*constraints)[c], constraintIsSatisfied(c), c, "constraint");
    for (uint32_t w = 0; w < weakConstraints->size(); ++w)
        checkConstraint((*weakConstraints)[w], weakIsSatisfied(w), w, "weak constraint");
    // The sources are judged by the counters, so only once those agree.
    return differ || sourcesDiffer(I);
}

} // namespace kex
