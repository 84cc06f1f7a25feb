// Randomised comparison of kex with a naive bottom-up evaluator on small stratified programs.
//
// Each round generates a program (facts, rules with default negation of lower strata and
// comparisons, now and then a constraint), evaluates it stratum by stratum to a fixpoint by
// plain nested loops, and compares the one model with what "kex -silent" prints, as sets.
// A program on which they differ is shrunk (facts, rules and body literals dropped while the
// difference stays) and printed; with KEX_RANDOM_CASES=DIR it is also written there as an
// end-to-end case with the evaluator's model as the expected output.
//
// KEX_RANDOM_SEED and KEX_RANDOM_ROUNDS change the seed and the number of rounds.
#include "support/case_file.h"
#include "support/process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kex::test;

namespace {

// A term is a constant (the integer itself, >= 0) or a variable (-1 - its number).
using TERM_ID = int;
constexpr int VARIABLES = 3;

bool isVar(TERM_ID t) {
    return t < 0;
}
int varOf(TERM_ID t) {
    return -1 - t;
}
TERM_ID var(int v) {
    return -1 - v;
}

struct R_ATOM {
    int pred = 0;
    std::vector<TERM_ID> args;
};

struct R_LITERAL {
    R_ATOM atom;
    bool negative = false;
};

enum R_OP { OP_LESS, OP_NOT_EQUAL, OP_EQUAL };

struct R_COMPARISON {
    R_OP op;
    TERM_ID left, right;
};

struct R_RULE {
    std::optional<R_ATOM> head; // none: a constraint
    std::vector<R_LITERAL> body;
    std::vector<R_COMPARISON> comparisons;
};

struct R_PREDICATE {
    unsigned arity;
    unsigned stratum;
};

struct R_PROGRAM {
    std::vector<R_PREDICATE> preds;
    std::vector<R_ATOM> facts;
    std::vector<R_RULE> rules;
};

// ---------------------------------------------------------------------------------------------
// Text

std::string termText(TERM_ID t) {
    return isVar(t) ? std::string(1, static_cast<char>('X' + varOf(t))) : std::to_string(t);
}

std::string atomText(const R_ATOM &a) {
    // Appended piece by piece: g++ 12 warns falsely about "p" + std::to_string(...).
    std::string s = std::string("p").append(std::to_string(a.pred));
    if (a.args.empty()) return s;
    s += '(';
    for (size_t i = 0; i < a.args.size(); ++i)
        s.append(i ? "," : "").append(termText(a.args[i]));
    return s + ')';
}

std::string programText(const R_PROGRAM &p) {
    static const char *const ops[] = {"<", "!=", "="};
    std::string s;
    for (const R_ATOM &f : p.facts)
        s += atomText(f) + ".\n";
    for (const R_RULE &r : p.rules) {
        if (r.head) s += atomText(*r.head);
        s += " :- ";
        std::vector<std::string> parts;
        for (const R_LITERAL &l : r.body)
            parts.push_back((l.negative ? "not " : "") + atomText(l.atom));
        for (const R_COMPARISON &c : r.comparisons)
            parts.push_back(termText(c.left) + " " + ops[c.op] + " " + termText(c.right));
        for (size_t i = 0; i < parts.size(); ++i)
            s += (i ? ", " : "") + parts[i];
        s += ".\n";
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Generation

class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : random(seed) {}

    R_PROGRAM program() {
        R_PROGRAM p;
        unsigned predicates = 3 + pick(4);
        unsigned stratum = 0;
        for (unsigned i = 0; i < predicates; ++i) {
            if (i > 0 && pick(3) == 0) ++stratum;
            p.preds.push_back({pick(3), stratum});
        }
        unsigned facts = 2 + pick(8);
        for (unsigned i = 0; i < facts; ++i) {
            // Facts mostly for the lowest stratum, so that the rules have something to join.
            int pred =
                static_cast<int>(pick(2) ? pick(std::min(2u, predicates)) : pick(predicates));
            R_ATOM a{pred, {}};
            for (unsigned k = 0; k < p.preds[pred].arity; ++k)
                a.args.push_back(constant());
            p.facts.push_back(a);
        }
        unsigned rules = 1 + pick(6);
        for (unsigned i = 0; i < rules; ++i)
            p.rules.push_back(rule(p, static_cast<int>(pick(predicates))));
        if (pick(4) == 0) p.rules.push_back(rule(p, -1));
        return p;
    }

private:
    std::mt19937 random;

    unsigned pick(unsigned n) { return static_cast<unsigned>(random() % n); }
    TERM_ID constant() { return static_cast<TERM_ID>(1 + pick(3)); }

    // A rule for the head predicate (-1: a constraint over all strata).
    R_RULE rule(const R_PROGRAM &p, int head) {
        unsigned top = head < 0 ? UINT32_MAX : p.preds[head].stratum;
        std::vector<int> lowerOrSame, lower;
        for (size_t k = 0; k < p.preds.size(); ++k) {
            if (p.preds[k].stratum <= top) lowerOrSame.push_back(static_cast<int>(k));
            if (head < 0 || p.preds[k].stratum < top) lower.push_back(static_cast<int>(k));
        }
        R_RULE r;
        std::vector<int> bound;
        unsigned positives = 1 + pick(3);
        for (unsigned i = 0; i < positives; ++i) {
            R_ATOM a{lowerOrSame[pick(static_cast<unsigned>(lowerOrSame.size()))], {}};
            for (unsigned k = 0; k < p.preds[a.pred].arity; ++k) {
                if (pick(4) == 0) {
                    a.args.push_back(constant());
                } else {
                    int v = static_cast<int>(pick(VARIABLES));
                    a.args.push_back(var(v));
                    bound.push_back(v);
                }
            }
            r.body.push_back({a, false});
        }
        // Later terms use only variables a positive literal binds: the rule is safe.
        auto safeTerm = [&]() -> TERM_ID {
            if (bound.empty() || pick(4) == 0) return constant();
            return var(bound[pick(static_cast<unsigned>(bound.size()))]);
        };
        if (!lower.empty() && pick(2) == 0) {
            R_ATOM a{lower[pick(static_cast<unsigned>(lower.size()))], {}};
            for (unsigned k = 0; k < p.preds[a.pred].arity; ++k)
                a.args.push_back(safeTerm());
            r.body.push_back({a, true});
        }
        if (pick(3) == 0)
            r.comparisons.push_back({static_cast<R_OP>(pick(3)), safeTerm(), safeTerm()});
        if (head >= 0) {
            R_ATOM a{head, {}};
            for (unsigned k = 0; k < p.preds[head].arity; ++k)
                a.args.push_back(safeTerm());
            r.head = a;
        }
        return r;
    }
};

// ---------------------------------------------------------------------------------------------
// The naive evaluator

using FACTS = std::set<std::pair<int, std::vector<int>>>;

class EVALUATOR {
public:
    explicit EVALUATOR(const R_PROGRAM &p) : program(p) {}

    // The one model, or none when a constraint is violated.
    std::optional<FACTS> model() {
        for (const R_ATOM &f : program.facts)
            facts.insert({f.pred, f.args});
        unsigned top = 0;
        for (const R_PREDICATE &pred : program.preds)
            top = std::max(top, pred.stratum);
        for (unsigned s = 0; s <= top; ++s) {
            for (bool changed = true; changed;) {
                changed = false;
                for (const R_RULE &r : program.rules)
                    if (r.head && program.preds[r.head->pred].stratum == s)
                        eachInstance(r, [&](const int *binding) {
                            changed |=
                                facts.insert({r.head->pred, ground(*r.head, binding)}).second;
                            return true;
                        });
            }
        }
        for (const R_RULE &r : program.rules) {
            if (r.head) continue;
            bool violated = false;
            eachInstance(r, [&](const int *) {
                violated = true;
                return false;
            });
            if (violated) return std::nullopt;
        }
        return facts;
    }

private:
    const R_PROGRAM &program;
    FACTS facts;

    static int value(TERM_ID t, const int *binding) { return isVar(t) ? binding[varOf(t)] : t; }
    static std::vector<int> ground(const R_ATOM &a, const int *binding) {
        std::vector<int> g;
        for (TERM_ID t : a.args)
            g.push_back(value(t, binding));
        return g;
    }

    // Calls f for each binding that makes the body true; f returns false to stop.
    void eachInstance(const R_RULE &r, const std::function<bool(const int *)> &f) {
        std::vector<const R_LITERAL *> positives;
        for (const R_LITERAL &l : r.body)
            if (!l.negative) positives.push_back(&l);
        int binding[VARIABLES] = {-1, -1, -1};
        std::function<bool(size_t)> step = [&](size_t i) -> bool {
            if (i == positives.size()) {
                for (const R_LITERAL &l : r.body)
                    if (l.negative && facts.count({l.atom.pred, ground(l.atom, binding)}))
                        return true;
                for (const R_COMPARISON &c : r.comparisons) {
                    int a = value(c.left, binding), b = value(c.right, binding);
                    bool holds = c.op == OP_LESS ? a < b : c.op == OP_EQUAL ? a == b : a != b;
                    if (!holds) return true;
                }
                return f(binding);
            }
            const R_ATOM &a = positives[i]->atom;
            // A copy: the head may add to the facts while they are walked.
            std::vector<std::vector<int>> candidates;
            for (auto it = facts.lower_bound({a.pred, {}});
                 it != facts.end() && it->first == a.pred; ++it)
                candidates.push_back(it->second);
            for (const std::vector<int> &tuple : candidates) {
                int saved[VARIABLES];
                std::copy(binding, binding + VARIABLES, saved);
                bool fits = true;
                for (size_t k = 0; k < a.args.size() && fits; ++k) {
                    TERM_ID t = a.args[k];
                    if (!isVar(t))
                        fits = t == tuple[k];
                    else if (binding[varOf(t)] < 0)
                        binding[varOf(t)] = tuple[k];
                    else
                        fits = binding[varOf(t)] == tuple[k];
                }
                bool go = !fits || step(i + 1);
                std::copy(saved, saved + VARIABLES, binding);
                if (!go) return false;
            }
            return true;
        };
        step(0);
    }
};

// The model as kex prints it with "-silent": one line, its atoms sorted; nothing without one.
std::string expectedOutput(const R_PROGRAM &p) {
    std::optional<FACTS> m = EVALUATOR(p).model();
    if (!m) return "";
    std::vector<std::string> atoms;
    for (const auto &[pred, args] : *m) {
        R_ATOM a{pred, {}};
        a.args.assign(args.begin(), args.end());
        atoms.push_back(atomText(a));
    }
    std::sort(atoms.begin(), atoms.end());
    std::string line = "{";
    for (size_t i = 0; i < atoms.size(); ++i)
        line += (i ? ", " : "") + atoms[i];
    return line + "}\n";
}

// ---------------------------------------------------------------------------------------------
// Running and shrinking

struct HARNESS {
    TEMP_FOLDER dir{"random-stratified"};
    unsigned runs = 0;

    // What kex does with the program, in the form expectedOutput gives: the sorted models, and
    // a line naming an exit status or a message that should not be there.
    std::string kexOutput(const R_PROGRAM &p) {
        ++runs;
        fs::path file = dir.write("prog.kex", programText(p));
        PROCESS_RESULT r = runKex({"-silent", file.string()});
        std::string out = canonical(r.out);
        if (r.status != 0) out += "exit status " + std::to_string(r.status) + "\n";
        if (!r.err.empty()) out += "standard error: " + r.err;
        return out;
    }

    bool differs(const R_PROGRAM &p) { return kexOutput(p) != expectedOutput(p); }
};

bool safe(const R_RULE &r) {
    std::set<int> bound;
    for (const R_LITERAL &l : r.body)
        if (!l.negative)
            for (TERM_ID t : l.atom.args)
                if (isVar(t)) bound.insert(varOf(t));
    auto ok = [&](TERM_ID t) { return !isVar(t) || bound.count(varOf(t)); };
    for (const R_LITERAL &l : r.body)
        if (l.negative && !std::all_of(l.atom.args.begin(), l.atom.args.end(), ok)) return false;
    for (const R_COMPARISON &c : r.comparisons)
        if (!ok(c.left) || !ok(c.right)) return false;
    return !r.head || std::all_of(r.head->args.begin(), r.head->args.end(), ok);
}

// The programs one step smaller: a fact, a rule, a body literal or a comparison less. Each
// stays safe and stratified.
std::vector<R_PROGRAM> smaller(const R_PROGRAM &p) {
    std::vector<R_PROGRAM> out;
    for (size_t i = 0; i < p.facts.size(); ++i) {
        R_PROGRAM q = p;
        q.facts.erase(q.facts.begin() + static_cast<long>(i));
        out.push_back(std::move(q));
    }
    for (size_t i = 0; i < p.rules.size(); ++i) {
        R_PROGRAM q = p;
        q.rules.erase(q.rules.begin() + static_cast<long>(i));
        out.push_back(std::move(q));
        for (size_t k = 0; k < p.rules[i].body.size(); ++k) {
            R_PROGRAM q2 = p;
            R_RULE &r = q2.rules[i];
            r.body.erase(r.body.begin() + static_cast<long>(k));
            if (!r.body.empty() && safe(r)) out.push_back(std::move(q2));
        }
        for (size_t k = 0; k < p.rules[i].comparisons.size(); ++k) {
            R_PROGRAM q2 = p;
            R_RULE &r = q2.rules[i];
            r.comparisons.erase(r.comparisons.begin() + static_cast<long>(k));
            out.push_back(std::move(q2));
        }
    }
    return out;
}

// Drops parts of the program while it still fails; the result fails and loses nothing more.
R_PROGRAM shrink(R_PROGRAM p, const std::function<bool(const R_PROGRAM &)> &fails) {
    for (bool progress = true; progress;) {
        progress = false;
        for (R_PROGRAM &q : smaller(p))
            if (fails(q)) {
                p = std::move(q);
                progress = true;
                break;
            }
    }
    return p;
}

std::string caseText(const R_PROGRAM &p, unsigned seed) {
    return "# A stratified program on which kex and a naive bottom-up evaluation differed "
           "(random seed " +
           std::to_string(seed) +
           ", shrunk).\ncompare: sets\nargs: -silent prog.kex\n=== file prog.kex\n" +
           programText(p) + "=== stdout\n" + expectedOutput(p);
}

unsigned environmentNumber(const char *name, unsigned fallback) {
    const char *s = std::getenv(name);
    return s && *s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fallback;
}

// ---------------------------------------------------------------------------------------------

TEST(RandomStratified, KexAgreesWithNaiveEvaluation) {
    unsigned seed = environmentNumber("KEX_RANDOM_SEED", 20261215);
    unsigned rounds = environmentNumber("KEX_RANDOM_ROUNDS", 150);
    GENERATOR generate(seed);
    HARNESS harness;
    for (unsigned round = 0; round < rounds; ++round) {
        R_PROGRAM p = generate.program();
        if (!harness.differs(p)) continue;
        R_PROGRAM small = shrink(p, [&](const R_PROGRAM &q) { return harness.differs(q); });
        std::string kept;
        if (const char *dir = std::getenv("KEX_RANDOM_CASES")) {
            fs::path file = fs::path(dir) / ("random_stratified_" + std::to_string(seed) + "_" +
                                             std::to_string(round) + ".case");
            std::ofstream(file) << caseText(small, seed);
            kept = "\nkept as " + file.string();
        }
        ADD_FAILURE() << "round " << round << " of seed " << seed << ", shrunk to:\n"
                      << programText(small) << "kex:\n"
                      << harness.kexOutput(small) << "naive evaluation:\n"
                      << expectedOutput(small) << kept;
        return;
    }
}

// The evaluator on programs whose model is known: negation of a lower stratum, recursion, a
// comparison, and a violated constraint.
TEST(RandomStratified, EvaluatorComputesTheStratifiedModel) {
    R_PROGRAM p;
    p.preds = {{2, 0}, {2, 0}, {1, 1}};
    p.facts = {{0, {1, 2}}, {0, {2, 3}}};
    // p1(X,Y) :- p0(X,Y).  p1(X,Z) :- p1(X,Y), p0(Y,Z).  p2(X) :- p0(X,Y), not p1(Y,3), X < 3.
    p.rules.push_back({R_ATOM{1, {var(0), var(1)}}, {{R_ATOM{0, {var(0), var(1)}}, false}}, {}});
    p.rules.push_back({R_ATOM{1, {var(0), var(2)}},
                       {{R_ATOM{1, {var(0), var(1)}}, false}, {R_ATOM{0, {var(1), var(2)}}, false}},
                       {}});
    p.rules.push_back({R_ATOM{2, {var(0)}},
                       {{R_ATOM{0, {var(0), var(1)}}, false}, {R_ATOM{1, {var(1), 3}}, true}},
                       {{OP_LESS, var(0), 3}}});
    EXPECT_EQ(expectedOutput(p), "{p0(1,2), p0(2,3), p1(1,2), p1(1,3), p1(2,3), p2(2)}\n");
    p.rules.push_back({std::nullopt, {{R_ATOM{2, {var(0)}}, false}}, {{OP_EQUAL, var(0), 2}}});
    EXPECT_EQ(expectedOutput(p), "");
}

// The shrinker keeps a failure and drops all that is not needed for it; the kept case reads
// back as a case with the program and the expected model.
TEST(RandomStratified, ShrinkKeepsOnlyWhatTheFailureNeeds) {
    GENERATOR generate(7);
    R_PROGRAM p;
    // A program with a negative literal and more around it.
    auto hasNegation = [](const R_PROGRAM &q) {
        for (const R_RULE &r : q.rules)
            for (const R_LITERAL &l : r.body)
                if (l.negative) return true;
        return false;
    };
    do
        p = generate.program();
    while (!hasNegation(p) || p.rules.size() < 3);
    R_PROGRAM small = shrink(p, hasNegation);
    ASSERT_TRUE(hasNegation(small));
    EXPECT_TRUE(small.facts.empty());
    ASSERT_EQ(small.rules.size(), 1u);
    EXPECT_TRUE(small.rules[0].comparisons.empty());
    // The negative literal is left, and at most one positive literal its variables need.
    EXPECT_LE(small.rules[0].body.size(), 2u);

    std::vector<std::pair<std::string, CASE>> runs;
    std::string error;
    ASSERT_TRUE(parseCase(caseText(small, 7), runs, error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].second.sets);
    EXPECT_EQ(runs[0].second.args, "-silent prog.kex");
    ASSERT_EQ(runs[0].second.files.size(), 1u);
    EXPECT_EQ(runs[0].second.files[0].second, programText(small));
    EXPECT_EQ(canonical(runs[0].second.stdoutText), expectedOutput(small));
}

} // namespace
