// The model check on its own: each strategy of "-OMm=" on small programs whose verdict is
// known, and on random programs and interpretations (total and partial) against the
// definition of an unfounded set.
#include "search/checker.h"
#include "search/sat_instance.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

constexpr unsigned MODES[] = {0, 1, 5, 9};
constexpr TruthValue T = TV_TRUE_FROM_UNDEFINED;

class ModelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 8; ++k)
            p.push_back(gatom(atom("mc_p" + std::to_string(k))));
        a = p[0], b = p[1], c = p[2], d = p[3];
        GATOMSET::SIZE = GINTERPRET::SIZE = GATOM::table().size();
    }

    static GATOMSET set(std::initializer_list<GATOM> atoms) {
        GATOMSET s;
        for (GATOM x : atoms)
            s.add(x);
        return s;
    }
    // Every atom false except the ones given.
    static GINTERPRET interpretation(std::initializer_list<std::pair<GATOM, TruthValue>> values) {
        GINTERPRET I(0, TV_FALSE);
        for (auto [x, v] : values)
            I.values[x.index] = v;
        return I;
    }

    struct VERDICT {
        bool stable;
        bool found;
        GATOMSET ufset;
        unsigned innerAtoms; // most atoms handed to an inner check
    };
    static VERDICT check(const GRULES &rules, const GINTERPRET &I, const GATOMSET &chosen,
                         unsigned mode, bool hcf = false) {
        DEPGRAPH<GATOM> graph(rules, GCONSTRAINTS(), 0);
        checkerStatistics = {};
        VERDICT v{false, true, GATOMSET(), 0};
        v.stable = IsStable(I, rules, hcf, graph, chosen, &v.ufset, &v.found, mode);
        v.innerAtoms = checkerStatistics.maxInnerAtoms;
        return v;
    }

    std::vector<GATOM> p;
    GATOM a, b, c, d;
};

} // namespace

TEST_F(ModelCheck, SupportedCandidateNeedsNoInnerCheck) {
    // a v b. c :- a. d :- c, not b. with {a, c, d}: every atom has a rule with a true body and
    // no other holding head atom.
    GRULES rules;
    rules.push_back(grule({a, b}));
    rules.push_back(grule({c}, {gpos(a)}));
    rules.push_back(grule({d}, {gpos(c), gneg(b)}));
    GINTERPRET I = interpretation({{a, T}, {c, T}, {d, T}});
    for (unsigned mode : {0u, 1u, 5u}) {
        VERDICT v = check(rules, I, set({a}), mode);
        EXPECT_TRUE(v.stable) << "mode " << mode;
        EXPECT_FALSE(v.found) << "mode " << mode;
        EXPECT_EQ(v.innerAtoms, 0u) << "mode " << mode;
    }
    // Mode 9 hands every holding atom to the inner check, which finds no unfounded set.
    VERDICT v = check(rules, I, set({a}), 9);
    EXPECT_TRUE(v.stable);
    EXPECT_EQ(v.innerAtoms, 3u);
}

TEST_F(ModelCheck, HeadCycles) {
    // a v b. a :- b. b :- a. with {a, b} and a chosen: the clauses (a), (not a or not b),
    // (b or not a), (a or not b) are unsatisfiable, so the candidate is stable.
    GRULES rules;
    rules.push_back(grule({a, b}));
    rules.push_back(grule({a}, {gpos(b)}));
    rules.push_back(grule({b}, {gpos(a)}));
    GINTERPRET I = interpretation({{a, T}, {b, T}});
    for (unsigned mode : MODES) {
        VERDICT v = check(rules, I, set({a}), mode);
        EXPECT_TRUE(v.stable) << "mode " << mode;
        EXPECT_FALSE(v.found) << "mode " << mode;
        EXPECT_EQ(v.innerAtoms, 2u) << "mode " << mode;
    }

    // With a v c. and c chosen, {a, b, c} is not minimal: {c} is unfounded.
    rules.push_back(grule({a, c}));
    I = interpretation({{a, T}, {b, T}, {c, T}});
    for (unsigned mode : MODES) {
        VERDICT v = check(rules, I, set({c}), mode);
        EXPECT_FALSE(v.stable) << "mode " << mode;
        // Modes 1 and 5 find c alone in a component without a head cycle: decided by the
        // support step, with no set to report.
        EXPECT_EQ(v.found, mode == 0 || mode == 9) << "mode " << mode;
        if (v.found) {
            EXPECT_EQ(v.ufset, set({c})) << "mode " << mode;
        }
    }
}

TEST_F(ModelCheck, PositiveLoopWithoutHeadCycle) {
    // a :- b. b :- a. with {a, b}: the support step leaves both, and on a head-cycle-free
    // program that decides without an inner check and without reporting a set.
    GRULES rules;
    rules.push_back(grule({a}, {gpos(b)}));
    rules.push_back(grule({b}, {gpos(a)}));
    GINTERPRET I = interpretation({{a, T}, {b, T}});
    for (unsigned mode : {0u, 1u, 5u}) {
        VERDICT v = check(rules, I, set({a}), mode);
        EXPECT_FALSE(v.stable) << "mode " << mode;
        EXPECT_FALSE(v.found) << "mode " << mode;
        EXPECT_EQ(v.innerAtoms, 0u) << "mode " << mode;
    }
    VERDICT v = check(rules, I, set({a}), 9);
    EXPECT_FALSE(v.stable);
    EXPECT_TRUE(v.found);
    EXPECT_TRUE(v.ufset.contains(a));
}

TEST_F(ModelCheck, AtomsLeftInNoRelevantRule) {
    // a v b :- b. b v a :- a. with a must-be-true and b chosen: a and b form one component with
    // a head cycle, neither is supported, and no rule is relevant (each has a body atom in its
    // own head). The lowest-indexed atom left that is chosen or must-be-true is reported alone.
    GRULES rules;
    rules.push_back(grule({a, b}, {gpos(b)}));
    rules.push_back(grule({b, a}, {gpos(a)}));
    rules.push_back(grule({c}));
    GINTERPRET I = interpretation({{a, TV_MUST_BE_TRUE}, {b, T}, {c, T}});
    for (unsigned mode : {0u, 1u}) {
        VERDICT v = check(rules, I, set({b}), mode);
        EXPECT_FALSE(v.stable) << "mode " << mode;
        EXPECT_TRUE(v.found) << "mode " << mode;
        EXPECT_EQ(v.ufset, set({a})) << "mode " << mode;
    }
    // Mode 5 keeps no relevant rule for them and so rejects without a set.
    VERDICT v = check(rules, I, set({b}), 5);
    EXPECT_FALSE(v.stable);
    EXPECT_FALSE(v.found);
}

TEST_F(ModelCheck, PartialInterpretations) {
    // a v b. a :- b. b :- a. a :- c. with c undefined: the rule a :- c. still supports a, so
    // the atoms that hold so far can be supported.
    GRULES rules;
    rules.push_back(grule({a, b}));
    rules.push_back(grule({a}, {gpos(b)}));
    rules.push_back(grule({b}, {gpos(a)}));
    rules.push_back(grule({a}, {gpos(c)}));
    rules.push_back(grule({b, d}, {gpos(c)}));
    GINTERPRET I = interpretation({{a, T}, {b, TV_MUST_BE_TRUE}, {c, TV_UNDEFINED}});
    for (unsigned mode : MODES)
        EXPECT_TRUE(check(rules, I, set({a}), mode).stable) << "mode " << mode;

    // A backtracking check passes no outputs: a satisfiable inner check writes nothing.
    rules.push_back(grule({a, c}));
    I = interpretation({{a, T}, {b, T}, {c, T}});
    DEPGRAPH<GATOM> graph(rules, GCONSTRAINTS(), 0);
    for (unsigned mode : MODES)
        EXPECT_FALSE(IsStable(I, rules, false, graph, set({c}), nullptr, nullptr, mode))
            << "mode " << mode;
}

TEST_F(ModelCheck, AggregateAtomsNeverEnterTheCandidateSet) {
    // a :- g. with the aggregate atom g true and nothing else for g: g is not asked for
    // support, a is supported by it.
    GATOM g = gatom(groundAggregate(AGGREGATE_COUNT, atom("mc_q", {v(0)}), {}, i(1), i(2)));
    GATOMSET::SIZE = GINTERPRET::SIZE = GATOM::table().size();
    ASSERT_TRUE(g.getAtom().isAggregate());
    GRULES rules;
    rules.push_back(grule({a}, {gpos(g)}));
    GINTERPRET I = interpretation({{a, T}, {g, T}});
    for (unsigned mode : MODES) {
        VERDICT v = check(rules, I, set({a}), mode);
        EXPECT_TRUE(v.stable) << "mode " << mode;
        EXPECT_LE(v.innerAtoms, 1u) << "mode " << mode;
    }
}

// The support step is the greatest fixpoint however long the chain: a chain of 20,000 atoms
// listed against the order of support is decided in one step, and a chain that starts on a
// cycle keeps all its atoms.
TEST_F(ModelCheck, SupportStepOnLongChains) {
    const int n = 20000;
    std::vector<GATOM> chain;
    for (int k = 0; k < n; ++k)
        chain.push_back(gatom(atom("mc_chain", {i(k)})));
    GATOMSET::SIZE = GINTERPRET::SIZE = GATOM::table().size();
    GRULES rules;
    for (int k = n - 1; k >= 1; --k)
        rules.push_back(grule({chain[k]}, {gpos(chain[k - 1])}));
    rules.push_back(grule({chain[0]}));
    GINTERPRET I(0, TV_FALSE);
    for (GATOM x : chain)
        I.values[x.index] = T;
    GATOMSET S;
    unsigned count = 0;
    for (GATOM x : chain) {
        S.add(x);
        ++count;
    }
    EXPECT_TRUE(R(rules, I, S, count));
    EXPECT_EQ(count, 0u);

    rules.back() = grule({chain[0]}, {gpos(chain[n - 1])});
    for (GATOM x : chain)
        S.add(x);
    count = n;
    EXPECT_FALSE(R(rules, I, S, count));
    EXPECT_EQ(count, unsigned(n));
}

// Random programs and interpretations, some partial. With every holding atom chosen, each
// strategy rejects when some non-empty set of holding atoms is unfounded, and on a total
// interpretation only then; on a partial one it may also reject a set that stays unfounded
// whatever values the undefined atoms get (a rule whose undefined body atom is also in its
// head cannot support). A set it reports is such a set, with fewer atoms chosen as well.
TEST_F(ModelCheck, StrategiesAgainstEnumeration) {
    std::mt19937 rng(1405);
    const int n = 6;
    int verdicts[2] = {0, 0};
    for (int round = 0; round < 4000; ++round) {
        bool partial = round % 3 == 0;
        GINTERPRET I = interpretation({});
        for (int k = 0; k < n; ++k) {
            unsigned r = rng() % 6;
            TruthValue value = r < 2 ? TV_FALSE : T;
            if (partial && r == 2) value = TV_UNDEFINED;
            if (partial && r == 3) value = TV_MUST_BE_TRUE;
            I.values[p[k].index] = value;
        }
        GRULES rules;
        for (int count = 1 + static_cast<int>(rng() % 8); count > 0; --count) {
            std::vector<GATOM> head;
            for (int h = 1 + static_cast<int>(rng() % 3); h > 0; --h) {
                GATOM x = p[rng() % n];
                if (std::find(head.begin(), head.end(), x) == head.end()) head.push_back(x);
            }
            GCONJUNCTION body;
            for (int l = static_cast<int>(rng() % 3); l > 0; --l)
                body.add(rng() % 4 ? gpos(p[rng() % n]) : gneg(p[rng() % n]));
            if (body.empty())
                rules.push_back(GRULE(GDISJUNCTION(head)));
            else
                rules.push_back(GRULE(GDISJUNCTION(head), std::move(body)));
        }

        auto holds = [&](GATOM x) { return holdsIn(I, x.index); };
        // The search makes an atom hold only through a rule that has it in its head; mode 1
        // looks at the atoms of the graph's components alone.
        bool headless = false;
        for (int k = 0; k < n; ++k) {
            bool inHead = false;
            for (const GRULE &r : rules)
                inHead = inHead || std::find(r.head->begin(), r.head->end(), p[k]) != r.head->end();
            headless = headless || (holds(p[k]) && !inHead);
        }
        if (headless) continue;
        // X is unfounded in the values when every rule with a head atom in X and no holding
        // head atom outside X has a false body or a positive body atom in X; an undefined
        // atom neither holds nor is false.
        auto unfoundedIn = [&](const GATOMSET &X, const std::vector<TruthValue> &values) {
            auto on = [&](GATOM x) { return kex::holds(values[x.index]); };
            for (const GRULE &r : rules) {
                bool touches = false, external = false;
                for (GATOM h : *r.head) {
                    touches = touches || X.contains(h);
                    external = external || (!X.contains(h) && on(h));
                }
                if (!touches || external) continue;
                bool fails = false;
                if (r.body)
                    for (const GLITERAL &l : *r.body)
                        fails = fails || (l.negative ? on(l.atom)
                                                     : values[l.atom.index] == TV_FALSE ||
                                                           X.contains(l.atom));
                if (!fails) return false;
            }
            return true;
        };
        // A check may cut a partial interpretation where X stays unfounded whatever values the
        // undefined atoms get.
        std::vector<int> open;
        for (int k = 0; k < n; ++k)
            if (I.values[p[k].index] == TV_UNDEFINED) open.push_back(k);
        auto unfoundedEverywhere = [&](const GATOMSET &X) {
            std::vector<TruthValue> values = I.values;
            for (unsigned m = 0; m < (1u << open.size()); ++m) {
                for (size_t j = 0; j < open.size(); ++j)
                    values[p[open[j]].index] = m >> j & 1 ? T : TV_FALSE;
                if (!unfoundedIn(X, values)) return false;
            }
            return true;
        };
        auto subsets = [&](auto test) {
            for (int m = 1; m < (1 << n); ++m) {
                GATOMSET X;
                bool inside = true;
                for (int k = 0; k < n; ++k)
                    if (m >> k & 1) {
                        X.add(p[k]);
                        inside = inside && holds(p[k]);
                    }
                if (inside && test(X)) return true;
            }
            return false;
        };
        GATOMSET all;
        for (int k = 0; k < n; ++k)
            if (holds(p[k])) all.add(p[k]);
        bool exists = subsets([&](const GATOMSET &X) { return unfoundedIn(X, I.values); });
        bool cuttable = exists || (partial && subsets(unfoundedEverywhere));
        auto validReport = [&](const VERDICT &v) {
            if (!v.found) return true;
            bool nonEmpty = false;
            for (int k = 0; k < n; ++k) {
                if (v.ufset.contains(p[k]) && !holds(p[k])) return false;
                nonEmpty = nonEmpty || v.ufset.contains(p[k]);
            }
            return nonEmpty && unfoundedEverywhere(v.ufset);
        };

        GATOMSET some;
        for (int k = 0; k < n; ++k)
            if (I.values[p[k].index] == T && rng() % 2) some.add(p[k]);
        for (unsigned mode : MODES) {
            VERDICT v = check(rules, I, all, mode);
            if (exists) {
                ASSERT_FALSE(v.stable) << "round " << round << " mode " << mode;
            }
            if (!cuttable) {
                ASSERT_TRUE(v.stable) << "round " << round << " mode " << mode;
            }
            ASSERT_TRUE(!v.found || !v.stable) << "round " << round << " mode " << mode;
            ASSERT_TRUE(validReport(v)) << "round " << round << " mode " << mode;
            VERDICT w = check(rules, I, some, mode);
            ASSERT_TRUE(validReport(w)) << "round " << round << " mode " << mode;
            if (!cuttable) {
                ASSERT_TRUE(w.stable) << "round " << round << " mode " << mode;
            }
        }
        ++verdicts[!exists];
    }
    EXPECT_GT(verdicts[0], 200);
    EXPECT_GT(verdicts[1], 200);
}

// The inner check's clause set is the flipped transformation of the relevant rules: solving
// that transformation as rules and constraints gives the same verdict as the clauses built
// directly.
TEST_F(ModelCheck, FlippedTransformationAgreesWithTheInnerCheck) {
    std::mt19937 rng(1406);
    const int n = 6;
    for (int round = 0; round < 800; ++round) {
        GINTERPRET I = interpretation({});
        GATOMSET S, chosen;
        for (int k = 0; k < n; ++k) {
            bool holding = rng() % 4 != 0;
            I.values[p[k].index] = holding ? T : TV_FALSE;
            if (holding && rng() % 4) S.add(p[k]);
            if (S.contains(p[k]) && rng() % 2) chosen.add(p[k]);
        }
        GRULES rules;
        for (int count = 1 + static_cast<int>(rng() % 7); count > 0; --count) {
            std::vector<GATOM> head{p[rng() % n]};
            if (rng() % 2 && head[0] != p[1]) head.push_back(p[1]);
            GCONJUNCTION body;
            for (int l = static_cast<int>(rng() % 3); l > 0; --l)
                body.add(rng() % 4 ? gpos(p[rng() % n]) : gneg(p[rng() % n]));
            rules.push_back(body.empty() ? GRULE(GDISJUNCTION(head))
                                         : GRULE(GDISJUNCTION(head), std::move(body)));
        }
        GRULES flipped;
        GCONSTRAINTS constraints;
        GDISJUNCTION first;
        for (int k = 0; k < n; ++k)
            if (S.contains(p[k]) && chosen.contains(p[k])) first.add(p[k]);
        flipped.push_back(GRULE(std::move(first)));
        unsigned relevant = 0;
        for (const GRULE &r : rules)
            if (isRuleRelevantForTransformation(r, I, S)) {
                addTransformedRule(r, I, S, true, flipped, constraints);
                ++relevant;
            }
        if (chosen == GATOMSET() || relevant == 0) continue;
        bool stable = satInnerCheck(rules, I, chosen, S, nullptr, nullptr);
        EXPECT_EQ(stable, !run_satz(flipped, constraints, S, nullptr)) << "round " << round;
    }
}
