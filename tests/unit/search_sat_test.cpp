// The satisfiability procedure alone (small formulas, random formulas against enumeration, one
// large instance) and the instances the model checker builds from ground rules.
#include "search/sat_instance.h"
#include "search/satz.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

// Clauses in the usual signed notation: variable k (1-based) is k, its negation -k.
using CLAUSES = std::vector<std::vector<int>>;

SAT_CNF toCnf(int vars, const CLAUSES &clauses) {
    SAT_CNF cnf(vars);
    for (const auto &clause : clauses) {
        for (int l : clause)
            cnf.add(l > 0 ? cnf.positive(l - 1) : cnf.negative(-l - 1));
        cnf.endClause();
    }
    return cnf;
}

bool satisfiedBy(const CLAUSES &clauses, const SATZ &solver) {
    for (const auto &clause : clauses) {
        bool sat = false;
        for (int l : clause)
            sat = sat || (l > 0 ? solver.value(l - 1) == 1 : solver.value(-l - 1) == 0);
        if (!sat) return false;
    }
    return true;
}

// Exhaustive satisfiability over at most 20 variables, a clause as two bit masks.
bool enumerate(int vars, const CLAUSES &clauses) {
    std::vector<std::pair<uint32_t, uint32_t>> masks;
    for (const auto &clause : clauses) {
        uint32_t pos = 0, neg = 0;
        for (int l : clause)
            (l > 0 ? pos : neg) |= 1u << (std::abs(l) - 1);
        masks.emplace_back(pos, neg);
    }
    for (uint32_t m = 0; m < (1u << vars); ++m) {
        bool all = true;
        for (auto [pos, neg] : masks)
            if (!(m & pos) && !(~m & neg)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

struct FORMULA {
    const char *name;
    int vars;
    CLAUSES clauses;
    bool satisfiable;
    int maxBranches; // -1: any
};

// Pigeons into holes, one pigeon per hole: unsatisfiable when pigeons > holes.
CLAUSES pigeons(int pigeons, int holes) {
    CLAUSES c;
    auto var = [&](int p, int h) { return p * holes + h + 1; };
    for (int p = 0; p < pigeons; ++p) {
        std::vector<int> some;
        for (int h = 0; h < holes; ++h)
            some.push_back(var(p, h));
        c.push_back(some);
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p < pigeons; ++p)
            for (int q = p + 1; q < pigeons; ++q)
                c.push_back({-var(p, h), -var(q, h)});
    return c;
}

CLAUSES allSigns(int vars, int skip = 0) {
    CLAUSES c;
    for (int m = skip; m < (1 << vars); ++m) {
        std::vector<int> clause;
        for (int v = 0; v < vars; ++v)
            clause.push_back(m >> v & 1 ? v + 1 : -(v + 1));
        c.push_back(clause);
    }
    return c;
}

} // namespace

TEST(SatProcedure, SmallFormulas) {
    const std::vector<FORMULA> formulas = {
        {"no clauses", 3, {}, true, 0},
        {"no variables, no clauses", 0, {}, true, 0},
        {"only an empty clause", 2, {{}}, false, 0},
        {"an empty clause among satisfiable ones", 2, {{1, 2}, {}, {-1}}, false, 0},
        {"unit", 1, {{1}}, true, 0},
        {"complementary units", 1, {{1}, {-1}}, false, 0},
        // The propagation at the root sets a true and b false and meets a conflict.
        {"root conflict", 2, {{1}, {-1, -2}, {2, -1}, {1, -2}}, false, 0},
        {"every clause positive: pure literals", 3, {{1, 2}, {1, 3}, {2, 3}, {1, 2, 3}}, true, 0},
        {"pure literals of both signs", 4, {{1, -2}, {1, -3, 4}, {-2, 4}, {-3, 1}}, true, 0},
        // x1 true implies x2 and not x2: x1 is forced false by the look-ahead.
        {"failed literal", 4, {{-1, 2}, {-1, -2}, {1, 3}, {1, -3, 4}, {-4, 3}}, true, -1},
        {"implication chain", 5, {{-1, 2}, {-2, 3}, {-3, 4}, {-4, 5}, {1}}, true, 0},
        {"implication cycle back to a contradiction",
         3,
         {{-1, 2}, {-2, 3}, {-3, -1}, {1, 2}, {1, -2}},
         false,
         -1},
        {"all eight clauses over three variables", 3, allSigns(3), false, -1},
        {"all but one clause over four variables", 4, allSigns(4, 1), true, -1},
        {"three pigeons, two holes", 6, pigeons(3, 2), false, -1},
        {"four pigeons, three holes", 12, pigeons(4, 3), false, -1},
        {"three pigeons, three holes", 9, pigeons(3, 3), true, -1},
        {"tautologies only", 2, {{1, -1}, {2, -2, 1}}, true, -1},
        {"a repeated literal", 2, {{1, 1}, {-1, 2, 2}}, true, -1},
        {"a repeated literal that fails", 2, {{-1, -1}, {1, 2}, {1, -2}}, false, -1},
        {"xor of three, both parities",
         3,
         {{1, 2, 3},
          {1, -2, -3},
          {-1, 2, -3},
          {-1, -2, 3},
          {-1, -2, -3},
          {-1, 2, 3},
          {1, -2, 3},
          {1, 2, -3}},
         false,
         -1},
    };
    for (const FORMULA &f : formulas) {
        SCOPED_TRACE(f.name);
        SATZ solver;
        ASSERT_EQ(enumerate(f.vars, f.clauses), f.satisfiable); // the table itself is right
        EXPECT_EQ(solver.solve(toCnf(f.vars, f.clauses)), f.satisfiable);
        if (f.satisfiable) {
            EXPECT_TRUE(satisfiedBy(f.clauses, solver));
        }
        if (f.maxBranches >= 0) {
            EXPECT_LE(solver.stats.branches, unsigned(f.maxBranches));
        }
    }
}

TEST(SatProcedure, LookAheadForcesValuesThatFail) {
    // x1 = 1 fails (it implies x2 and not x2), so x1 = 0 is forced before any branch and no
    // backtracking ever tries x1 = 1.
    CLAUSES clauses = {{-1, 2}, {-1, -2}, {1, 3}, {1, 4}, {-3, -4, 5}, {-5, 3}};
    SATZ solver;
    ASSERT_TRUE(solver.solve(toCnf(5, clauses)));
    EXPECT_EQ(solver.value(0), 0);
    EXPECT_GE(solver.stats.failedLiterals, 1u);
    EXPECT_EQ(solver.stats.backtracks, 0u);
    EXPECT_TRUE(satisfiedBy(clauses, solver));

    // Pure literals alone satisfy: no branch.
    CLAUSES pure = {{1, -2}, {-2, 3}, {3, 1}};
    ASSERT_TRUE(solver.solve(toCnf(3, pure)));
    EXPECT_EQ(solver.stats.branches, 0u);
    EXPECT_GE(solver.stats.pureLiterals, 1u);
}

// Nothing of one instance leaks into the next: a solver that solved other instances before
// gives the same answer and the same model as a fresh one, and a variable left free reads 0.
TEST(SatProcedure, InstancesAreIndependent) {
    SATZ solver;
    // Every variable forced true; then an instance over the same variables where the first
    // variable alone satisfies every clause.
    ASSERT_TRUE(solver.solve(toCnf(3, {{1}, {2}, {3}})));
    EXPECT_EQ(solver.value(0) + solver.value(1) + solver.value(2), 3);
    ASSERT_FALSE(solver.solve(toCnf(2, {{1}, {-1}})));

    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        int vars = 2 + static_cast<int>(rng() % 10);
        CLAUSES clauses;
        for (int c = static_cast<int>(rng() % (4 * vars)); c > 0; --c) {
            std::vector<int> clause;
            for (int i = 0; i < 2 + static_cast<int>(rng() % 2); ++i) {
                int v = 1 + static_cast<int>(rng() % vars);
                clause.push_back(rng() % 2 ? v : -v);
            }
            clauses.push_back(clause);
        }
        SATZ fresh;
        bool answer = fresh.solve(toCnf(vars, clauses));
        ASSERT_EQ(solver.solve(toCnf(vars, clauses)), answer) << round;
        if (!answer) continue;
        for (int v = 0; v < vars; ++v)
            ASSERT_EQ(solver.value(v), fresh.value(v)) << round << " variable " << v;
    }
}

// Random formulas up to 12 variables, with lengths 1 to 5 and now and then a repeated or a
// complementary literal, against exhaustive enumeration.
TEST(SatProcedure, RandomFormulasAgainstEnumeration) {
    std::mt19937 rng(20261215);
    int counts[2] = {0, 0};
    SATZ solver;
    for (int round = 0; round < 3000; ++round) {
        int vars = 1 + static_cast<int>(rng() % 12);
        int clauseCount = static_cast<int>(rng() % (5 * vars + 2));
        int maxLength = 1 + static_cast<int>(rng() % 5);
        CLAUSES clauses;
        for (int c = 0; c < clauseCount; ++c) {
            int length = 1 + static_cast<int>(rng() % maxLength);
            if (length < 3 && rng() % 3) ++length; // mostly ternary and longer
            std::vector<int> clause;
            for (int i = 0; i < length; ++i) {
                int v = 1 + static_cast<int>(rng() % vars);
                clause.push_back(rng() % 2 ? v : -v);
            }
            clauses.push_back(clause);
        }
        bool expected = enumerate(vars, clauses);
        ++counts[expected];
        bool got = solver.solve(toCnf(vars, clauses));
        ASSERT_EQ(got, expected) << "round " << round;
        if (got) {
            ASSERT_TRUE(satisfiedBy(clauses, solver)) << "round " << round;
        }
    }
    // Both answers are common, so the comparison means something.
    EXPECT_GT(counts[0], 500);
    EXPECT_GT(counts[1], 500);
}

bool satisfiedBy(const SAT_CNF &cnf, const SATZ &solver) {
    for (size_t c = 0; c < cnf.clauseCount(); ++c) {
        bool sat = false;
        for (size_t i = cnf.clauseStart[c]; i < cnf.clauseStart[c + 1] && !sat; ++i) {
            int l = cnf.literals[i];
            sat = l < cnf.nbVar ? solver.value(l) == 1 : solver.value(l - cnf.nbVar) == 0;
        }
        if (!sat) return false;
    }
    return true;
}

// More variables and clauses than a fixed-capacity solver would hold, with more pending unit
// clauses and recorded shortenings than variables and clauses.
TEST(SatProcedure, LargeInstances) {
    const int n = 120000;
    std::mt19937 rng(7);
    SAT_CNF chain(n);
    auto add = [](SAT_CNF &cnf, std::initializer_list<int> clause) {
        for (int l : clause)
            cnf.add(l > 0 ? cnf.positive(l - 1) : cnf.negative(-l - 1));
        cnf.endClause();
    };
    add(chain, {1});
    for (int i = 1; i < n; ++i)
        add(chain, {-i, i + 1}); // every one becomes unit in turn
    for (int i = 1; i + 2 <= n; ++i)
        add(chain, {-i, -(i + 1), i + 2});
    for (int k = 0; k < 200000; ++k) { // ternary clauses shortened twice each
        int a = 1 + static_cast<int>(rng() % n), b = 1 + static_cast<int>(rng() % n);
        int c = 1 + static_cast<int>(rng() % n);
        add(chain, {-a, -b, c});
    }
    ASSERT_GT(chain.clauseCount(), 400000u);
    SATZ solver;
    ASSERT_TRUE(solver.solve(chain));
    EXPECT_TRUE(satisfiedBy(chain, solver));

    add(chain, {-n}); // the end of the chain contradicts its start
    EXPECT_FALSE(solver.solve(chain));

    // Many independent blocks that only the look-ahead decides: in each, x = 1 fails, which
    // forces x = 0, then y and z.
    const int blockCount = 30000;
    SAT_CNF blocks(4 * blockCount);
    for (int k = 0; k < blockCount; ++k) {
        int x = 4 * k + 1, y = x + 1, z = x + 2, w = x + 3;
        for (auto clause : {std::initializer_list<int>{-x, w},
                            {-x, -w},
                            {x, y},
                            {x, z},
                            {-y, -z, w, x},
                            {-w, y},
                            {y, z, w},
                            {-y, z, -w},
                            {-z, w, y},
                            {x, -w, z},
                            {y, -x, -z},
                            {z, -x, -y},
                            {x, y, z, w},
                            {-w, -x, y}})
            add(blocks, clause);
    }
    ASSERT_GT(blocks.clauseCount(), 400000u);
    ASSERT_TRUE(solver.solve(blocks));
    EXPECT_TRUE(satisfiedBy(blocks, solver));
    EXPECT_EQ(solver.stats.failedLiterals, unsigned(blockCount));
    EXPECT_EQ(solver.stats.branches, 0u);
}

// Instances built from ground rules and constraints.
namespace {

class SatInstance : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 12; ++k)
            p.push_back(gatom(atom("sat_p" + std::to_string(k))));
        a = p[0], b = p[1], c = p[2], d = p[3], e = p[4];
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

    std::vector<GATOM> p;
    GATOM a, b, c, d, e;
    static constexpr TruthValue T = TV_TRUE_FROM_UNDEFINED;
};

} // namespace

TEST_F(SatInstance, RulesAndConstraintsAsClauses) {
    // a :- b. and :- a. give (a or not b) and (not a): satisfiable by the empty set, and the
    // atoms outside S are cleared in the model.
    GRULES rules;
    rules.push_back(grule({a}, {gpos(b)}));
    GCONSTRAINTS constraints;
    constraints.push_back(gconstraint({gpos(a)}));
    GATOMSET model = set({c, d});
    EXPECT_TRUE(run_satz(rules, constraints, set({a, b}), &model));
    EXPECT_EQ(model, set({}));

    // A rule without body is a unit clause; a negative body literal still gives "not b", so
    // b. and a :- not b. force a.
    rules.clear();
    rules.push_back(grule({b}));
    rules.push_back(grule({a}, {gneg(b)}));
    EXPECT_TRUE(run_satz(rules, {}, set({a, b}), &model));
    EXPECT_EQ(model, set({a, b}));

    // An empty S with nothing to satisfy: satisfiable, empty model.
    model = set({a});
    EXPECT_TRUE(run_satz({}, {}, set({}), &model));
    EXPECT_EQ(model, set({}));

    // No model pointer: only the answer.
    EXPECT_TRUE(run_satz(rules, {}, set({a, b}), nullptr));
}

TEST_F(SatInstance, UnsatisfiableInstancesLeaveTheModelAlone) {
    GATOMSET model = set({c});
    GRULES fact;
    fact.push_back(grule({a}));
    GCONSTRAINTS denial;
    denial.push_back(gconstraint({gpos(a)}));
    EXPECT_FALSE(run_satz(fact, denial, set({a}), &model));
    EXPECT_EQ(model, set({c}));

    // A rule without head and body, and a constraint without literals, are clauses without
    // literals.
    GRULES empty(1);
    EXPECT_FALSE(run_satz(empty, {}, set({a}), &model));
    GCONSTRAINTS emptyConstraint(1);
    EXPECT_FALSE(run_satz({}, emptyConstraint, set({a}), &model));
    EXPECT_EQ(model, set({c}));
}

TEST_F(SatInstance, Relevance) {
    GINTERPRET I = interpretation({{a, T}, {b, T}, {c, TV_MUST_BE_TRUE}, {e, TV_UNDEFINED}});
    GATOMSET S = set({a, b, c});
    struct CASE {
        const char *name;
        GRULE rule;
        bool relevant;
    };
    CASE cases[] = {
        {"fact over S", grule({a}), true},
        {"disjunction over S", grule({a, b}, {gpos(c)}), true},
        {"a must-be-true head atom holds", grule({c}, {gpos(a)}), true},
        {"false head atoms do not matter", grule({a, d}, {gneg(d)}), true},
        {"an undefined positive body atom supports", grule({a}, {gpos(e)}), true},
        {"negative body atom holds", grule({a}, {gneg(b)}), false},
        {"positive body atom false", grule({a}, {gpos(d)}), false},
        {"positive body atom in its own head", grule({a, b}, {gpos(b)}), false},
        {"no head atom holds", grule({d}, {gpos(a)}), false},
        {"a holding head atom outside S", grule({a}, {}), true},
        {"no head", GRULE(), false},
    };
    for (const CASE &k : cases)
        EXPECT_EQ(isRuleRelevantForTransformation(k.rule, I, S), k.relevant) << k.name;
    EXPECT_FALSE(isRuleRelevantForTransformation(grule({a, b}), I, set({a})))
        << "a holding head atom outside S";
    // A large head with a large positive body is searched through a sorted copy.
    std::vector<GATOM> head(p.begin(), p.begin() + 10);
    GINTERPRET all = interpretation({});
    GATOMSET everything;
    for (GATOM x : p) {
        all.values[x.index] = T;
        everything.add(x);
    }
    GCONJUNCTION outside, inside;
    for (int k = 0; k < 10; ++k) {
        outside.add(gpos(p[10]));
        inside.add(gpos(p[k == 5 ? 9 : 10]));
    }
    EXPECT_TRUE(isRuleRelevantForTransformation(GRULE(GDISJUNCTION(head), std::move(outside)), all,
                                                everything));
    EXPECT_FALSE(isRuleRelevantForTransformation(GRULE(GDISJUNCTION(head), std::move(inside)), all,
                                                 everything));
}

TEST_F(SatInstance, InnerCheckOnHeadCycles) {
    // a v b. a :- b. b :- a. with {a, b} and a chosen: the clauses (a), (b or not a),
    // (a or not b), (not a or not b) are unsatisfiable, so no unfounded set.
    GRULES rules;
    rules.push_back(grule({a, b}));
    rules.push_back(grule({a}, {gpos(b)}));
    rules.push_back(grule({b}, {gpos(a)}));
    GINTERPRET I = interpretation({{a, T}, {b, T}});
    GATOMSET ufset = set({e});
    bool found = false;
    EXPECT_TRUE(satInnerCheck(rules, I, set({a}), set({a, b}), &ufset, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(ufset, set({e}));

    // With a v c. added, the candidate {a, b, c} where c was chosen is not minimal: {c} is
    // unfounded, found through a program of rule pointers as well.
    rules.push_back(grule({a, c}));
    I = interpretation({{a, T}, {b, T}, {c, T}});
    EXPECT_FALSE(satInnerCheck(rules, I, set({c}), set({a, b, c}), &ufset, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(ufset, set({c}));

    GPROGRAM program;
    for (GRULE &r : rules)
        program.addRecursive(&r);
    found = false;
    ufset = set({});
    EXPECT_FALSE(satInnerCheck(program, I, set({c}), set({a, b, c}), &ufset, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(ufset, set({c}));

    // A backtracking check passes no outputs.
    EXPECT_FALSE(satInnerCheck(rules, I, set({c}), set({a, b, c}), nullptr, nullptr));
}

TEST_F(SatInstance, InnerCheckEdgeCases) {
    GRULES rules;
    rules.push_back(grule({a}, {gpos(d)}));
    rules.push_back(grule({b}, {gpos(d)}));
    GATOMSET ufset = set({e});
    bool found = false;

    // No chosen or must-be-true atom in S: no unfounded set that matters, nothing is built
    // and nothing reported.
    GINTERPRET I = interpretation({{a, T}, {b, T}});
    EXPECT_TRUE(satInnerCheck(rules, I, set({}), set({a, b}), &ufset, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(ufset, set({e}));

    // No relevant rule: S is unfounded, and the lowest-indexed atom of S that is chosen or
    // must-be-true is reported alone.
    I = interpretation({{a, TV_MUST_BE_TRUE}, {b, T}});
    EXPECT_FALSE(satInnerCheck(rules, I, set({b}), set({a, b}), &ufset, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(ufset, set({a}));

    // In a partial check an undefined positive body atom still supports: a :- e. with e
    // undefined gives (a) and (not a).
    rules.clear();
    rules.push_back(grule({a}, {gpos(e)}));
    I = interpretation({{a, T}, {e, TV_UNDEFINED}});
    found = false;
    EXPECT_TRUE(satInnerCheck(rules, I, set({a}), set({a}), &ufset, &found));
    EXPECT_FALSE(found);
}

// Random small programs and interpretations: the inner check answers exactly whether some
// subset of S holding a chosen or must-be-true atom is unfounded, and a set it reports is one.
TEST_F(SatInstance, InnerCheckAgainstEnumeration) {
    std::mt19937 rng(4242);
    const int n = 7;
    int verdicts[2] = {0, 0};
    for (int round = 0; round < 2000; ++round) {
        GINTERPRET I = interpretation({});
        GATOMSET S, chosen;
        for (int k = 0; k < n; ++k) {
            unsigned r = rng() % 6;
            I.values[p[k].index] = r < 2 ? TV_FALSE : r == 2 ? TV_MUST_BE_TRUE : T;
            if (r >= 2 && rng() % 5) S.add(p[k]);
            if (r >= 3 && rng() % 3 == 0) chosen.add(p[k]);
        }
        GRULES rules;
        for (int count = static_cast<int>(rng() % 9); count > 0; --count) {
            std::vector<GATOM> head;
            for (int h = 1 + static_cast<int>(rng() % 3); h > 0; --h) {
                GATOM x = p[rng() % n];
                if (std::find(head.begin(), head.end(), x) == head.end()) head.push_back(x);
            }
            GCONJUNCTION body;
            for (int l = static_cast<int>(rng() % 4); l > 0; --l)
                body.add(rng() % 3 ? gpos(p[rng() % n]) : gneg(p[rng() % n]));
            if (body.empty())
                rules.push_back(GRULE(GDISJUNCTION(head)));
            else
                rules.push_back(GRULE(GDISJUNCTION(head), std::move(body)));
        }

        auto holds = [&](GATOM x) { return holdsIn(I, x.index); };
        auto unfounded = [&](const GATOMSET &X) {
            for (const GRULE &r : rules) {
                bool touches = false, external = false;
                for (GATOM h : *r.head) {
                    touches = touches || X.contains(h);
                    external = external || (!X.contains(h) && holds(h));
                }
                if (!touches || external) continue;
                bool fails = false;
                if (r.body)
                    for (const GLITERAL &l : *r.body)
                        fails = fails ||
                                (l.negative ? holds(l.atom) : !holds(l.atom) || X.contains(l.atom));
                if (!fails) return false;
            }
            return true;
        };
        auto matters = [&](const GATOMSET &X) {
            bool any = false;
            for (int k = 0; k < n; ++k) {
                if (X.contains(p[k]) && !S.contains(p[k])) return false;
                any = any || (X.contains(p[k]) &&
                              (chosen.contains(p[k]) || I.values[p[k].index] == TV_MUST_BE_TRUE));
            }
            return any && unfounded(X);
        };
        bool exists = false;
        for (int m = 1; m < (1 << n) && !exists; ++m) {
            GATOMSET X;
            for (int k = 0; k < n; ++k)
                if (m >> k & 1) X.add(p[k]);
            exists = matters(X);
        }

        GATOMSET ufset;
        bool found = false;
        bool stable = satInnerCheck(rules, I, chosen, S, &ufset, &found);
        ++verdicts[stable];
        ASSERT_EQ(stable, !exists) << "round " << round;
        ASSERT_EQ(found, exists) << "round " << round;
        if (found) {
            ASSERT_TRUE(matters(ufset)) << "round " << round;
        }
    }
    EXPECT_GT(verdicts[0], 200);
    EXPECT_GT(verdicts[1], 200);
}
