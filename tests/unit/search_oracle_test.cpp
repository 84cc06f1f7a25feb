// Random small ground programs solved by kex and by the brute-force enumerator of
// support/brute_force.h, checked by support/search_oracle.h: each program runs for all its
// answer sets under the default options and under one of the options that must not change
// them in turn, and in one more mode.
//
// The shapes: normal, disjunctive and strongly negated programs; weak constraints with levels
// and with ties; programs with head cycles; programs that instantiation decides alone, with
// constraints and weak constraints over facts and atoms no rule derives; and aggregates over
// element atoms e(V) that head cycles and positive loops with outside support feed, occurring
// positively, only negated, in constraints and in weak constraints.
//
// Seeded and deterministic. KEX_RANDOM_SCALE and KEX_RANDOM_SHIFT (support/sample.h) run more
// rounds on other seeds. A failing program is shrunk (rules, literals and head atoms dropped
// while the same kind of failure stays) and printed.
#include "support/random.h"
#include "support/search_oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;
using namespace kex::test::oracle;

namespace {

// What kind of programs a generator makes.
struct SHAPE {
    unsigned maxAtoms = 6;
    unsigned maxRules = 8;
    unsigned maxHead = 1;       // above 1: disjunctive heads
    unsigned strongPercent = 0; // share of atoms that are the strong negation of another
    unsigned maxConstraints = 2;
    unsigned maxWeak = 0;
    bool equalWeights = false;    // every weight 1: ties, several optimal answer sets
    bool headCycles = false;      // keep programs whose heads depend on each other positively
    bool aggregates = false;      // aggregate literals over a lower stratum of atoms e(V)
    bool decided = false;         // facts, rules that never fire, constraints and weak constraints
    bool cycleComponents = false; // components whose head cycles run along guessed edges
};

// A lower guard, an upper one or both, each strict or not, below the bounds given.
void drawGuards(RANDOM &random, AGGREGATE_TEXT &g, unsigned lowers, unsigned uppers) {
    unsigned guards = random.below(3); // lower, upper, both
    if (guards != 1) g.lower = static_cast<int>(random.below(lowers));
    g.lowerStrict = random.chance(30);
    g.upperStrict = random.chance(30);
    // A strict upper guard of 0 is refused by the reader.
    if (guards != 0) g.upper = static_cast<int>(random.below(uppers)) + (g.upperStrict ? 1 : 0);
}

// Three strata: base atoms c0, c1, ... with a guess among them, maybe a head cycle
// ("c0 v c1 :- c0. c0 :- c1. c1 v c2.") and a positive loop with outside support; element atoms
// e(V) defined from the base atoms and from each other, maybe through a positive loop with
// outside support ("e(1) :- e(1). e(1) :- c0."); and atoms a0, a1, ... above, whose rules,
// constraints and weak constraints may hold aggregate literals over the e(V). Aggregates are
// not recursive through their rule's head. In a fourth of the programs every aggregate literal
// is negated.
PROGRAM generateWithAggregates(RANDOM &random, const SHAPE &shape) {
    static const char *const functions[] = {"#count", "#sum", "#times", "#min", "#max"};
    for (;;) {
        PROGRAM p;
        // A head cycle fed from outside needs three base atoms; fewer elements and element rules
        // leave the cycle's element the only one more often.
        unsigned base = shape.headCycles ? 3 : 1 + random.below(3);
        for (unsigned i = 0; i < base; ++i)
            p.names.push_back(std::string("c").append(std::to_string(i)));
        unsigned elements = 1 + random.below(shape.headCycles ? 2 : 3);
        std::vector<unsigned> values{0, 1, 2, 3, 4};
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[random.below(static_cast<unsigned>(i))]);
        unsigned firstElement = base;
        for (unsigned i = 0; i < elements; ++i)
            p.names.push_back("e(" + std::to_string(values[i]) + ")");
        unsigned firstUpper = base + elements;
        unsigned upper = 1 + random.below(shape.maxAtoms);
        // Appended, not "a" + ...: g++ 12 warns falsely about the inlined insert.
        for (unsigned i = 0; i < upper; ++i)
            p.names.push_back(std::string("a").append(std::to_string(i)));
        unsigned atoms = firstUpper + upper;
        auto pick = [&](unsigned from, unsigned to) { return from + random.below(to - from); };
        auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg, unsigned most,
                            unsigned from, unsigned to) {
            unsigned n = random.below(most + 1);
            for (unsigned k = 0; k < n; ++k)
                addOnce(random.chance(40) ? neg : pos, pick(from, to));
        };
        bool negatedOnly = random.chance(25);
        auto aggregate = [&] {
            AGGREGATE_TEXT g;
            g.function = functions[random.below(5)];
            drawGuards(random, g, 7, 9);
            g.negative = negatedOnly || random.chance(35);
            return g;
        };

        // An aggregate that holds while the element is false and fails once it holds alone.
        auto threshold = [&](unsigned element) {
            int v = std::stoi(p.names[element].substr(2));
            AGGREGATE_TEXT g{"#count"};
            switch (random.below(v > 0 ? 5 : 3)) {
            case 0: // #count{X : e(X)} < 1
                g.upper = 1, g.upperStrict = true;
                break;
            case 1: // not 1 <= #count{X : e(X)}
                g.lower = 1, g.negative = true;
                break;
            case 2: // not #min{X : e(X)} <= v
                g.function = "#min", g.upper = v, g.negative = true;
                break;
            case 3: // #sum{X : e(X)} < v
                g.function = "#sum", g.upper = v, g.upperStrict = true;
                break;
            default: // not v <= #max{X : e(X)}
                g.function = "#max", g.lower = v, g.negative = true;
                break;
            }
            return g;
        };
        unsigned fed = 0; // the element below the head cycle, if any

        // Base: a guess, a head cycle, a positive loop with outside support, a few more rules.
        // A head cycle is guessed into from outside, and feeds an element: once the guess goes
        // the other way, only the model check can make the cycle false.
        if (shape.headCycles && random.chance(70)) {
            unsigned x = random.below(base), y = (x + 1) % base;
            p.rules.push_back({{x, y}, {x}, {}});
            p.rules.push_back({{x}, {y}, {}});
            unsigned z = (y + 1) % base;
            p.rules.push_back({{y, z}, {}, {}});
            fed = pick(firstElement, firstUpper);
            p.rules.push_back({{fed}, {random.chance(50) ? x : y}, {}});
        } else if (base >= 2 && random.chance(50)) {
            p.rules.push_back({{0, 1}, {}, {}});
        } else if (base >= 2) {
            p.rules.push_back({{0}, {}, {1}});
            p.rules.push_back({{1}, {}, {0}});
        } else {
            p.rules.push_back({{0, firstElement}, {}, {}});
        }
        if (base >= 2 && fed == 0 && random.chance(40)) {
            unsigned x = random.below(base), y = (x + 1) % base;
            p.rules.push_back({{x}, {y}, {}});
            p.rules.push_back({{y}, {x}, {}});
        }
        for (unsigned k = fed == 0 ? random.below(2) : 0; k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(0, base));
            literals(r.pos, r.neg, 2, 0, base);
            p.rules.push_back(r);
        }

        // Elements: from the base and from each other; maybe a loop through one of them.
        for (unsigned k = random.below(shape.headCycles ? 2 : 3) + !shape.headCycles; k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(firstElement, firstUpper));
            literals(r.pos, r.neg, 2, 0, firstUpper);
            p.rules.push_back(r);
        }
        if (random.chance(40)) {
            unsigned x = pick(firstElement, firstUpper);
            unsigned y = elements >= 2 && random.chance(50) ? pick(firstElement, firstUpper) : x;
            p.rules.push_back({{x}, {y}, {}});
            if (y != x) p.rules.push_back({{y}, {x}, {}});
            p.rules.push_back({{x}, {pick(0, base)}, {}});
        }

        // Above: rules, constraints and weak constraints with aggregates; below a head cycle,
        // maybe a guess that only the aggregate allows.
        if (fed != 0 && upper >= 2 && random.chance(70))
            p.rules.push_back({{firstUpper, firstUpper + 1}, {}, {}, {threshold(fed)}});
        for (unsigned k = 1 + random.below(shape.maxRules); k > 0; --k) {
            RULE_TEXT r;
            for (unsigned h = 1 + random.below(shape.maxHead); h > 0; --h)
                addOnce(r.head, pick(firstUpper, atoms));
            literals(r.pos, r.neg, 2, 0, atoms);
            if (random.chance(70)) r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        for (unsigned k = random.below(shape.maxConstraints + 1); k > 0; --k) {
            RULE_TEXT r;
            literals(r.pos, r.neg, 1, 0, atoms);
            r.aggregates.push_back(aggregate());
            p.rules.push_back(r);
        }
        for (unsigned k = shape.maxWeak ? random.below(shape.maxWeak + 1) : 0; k > 0; --k) {
            WEAK_TEXT w;
            literals(w.pos, w.neg, 1, 0, atoms);
            w.aggregates.push_back(aggregate());
            w.weight = 1000 * (1 + random.below(3));
            w.level = 1 + random.below(2);
            p.weak.push_back(w);
        }
        // An aggregate or a query over a predicate that no rule defines is an error of its own.
        if ((shape.headCycles || !p.headCycle()) && p.definesElements()) return p;
    }
}

// Programs that instantiation decides alone: facts, rules whose bodies no atom can make true,
// and constraints and weak constraints over facts, atoms derived from facts and atoms that
// nothing derives.
PROGRAM generateDecided(RANDOM &random, const SHAPE &shape) {
    PROGRAM p;
    unsigned atoms = 2 + random.below(shape.maxAtoms - 1);
    for (unsigned i = 0; i < atoms; ++i)
        p.names.push_back(std::string(1, 'a').append(std::to_string(i)));
    std::vector<unsigned> facts, others;
    for (unsigned a = 0; a < atoms; ++a)
        (random.chance(50) ? facts : others).push_back(a);
    for (unsigned a : facts)
        p.rules.push_back({{a}, {}, {}});
    // Derived from a fact; and never fired, through an atom that heads nothing.
    if (!facts.empty() && !others.empty() && random.chance(50)) {
        unsigned a = others.back();
        others.pop_back();
        p.rules.push_back({{a}, {facts[random.below(facts.size())]}, {}});
    }
    if (others.size() >= 2)
        for (unsigned k = random.below(3); k > 0; --k)
            p.rules.push_back({{random.below(atoms)}, {others[0]}, {}});
    auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg) {
        for (unsigned n = 1 + random.below(2); n > 0; --n)
            addOnce(random.chance(50) ? neg : pos, random.below(atoms));
    };
    for (unsigned k = random.below(shape.maxConstraints + 1); k > 0; --k) {
        RULE_TEXT r;
        literals(r.pos, r.neg);
        p.rules.push_back(r);
    }
    for (unsigned k = 1 + random.below(shape.maxWeak); k > 0; --k) {
        WEAK_TEXT w;
        literals(w.pos, w.neg);
        w.weight = 500 * (1 + random.below(4));
        w.level = 1 + random.below(2);
        p.weak.push_back(w);
    }
    return p;
}

// Components that are not head-cycle-free, as users write them: three nodes x with the
// disjunction "p(x) v q(x) :- r(x).", a start "r(s).", guessed edges k from x to y ("in(k) v
// out(k)." or an even loop through negation) and the rules that carry r along them, forwards
// through p and the guess ("r(y) :- p(x), in(k).") and backwards through q, unguarded or not
// ("r(x) :- q(y)."). The start's edge leads into a cycle of the other two nodes, so that p and q
// of one head lie on one positive cycle through several rules, and more edges go anywhere, onto
// their own node too. A constraint mostly asks for r at a node of the cycle, which makes it
// must-be-true; others hold aggregates of every function and guard form, negated or not, over
// in, p, q or r, next to a literal or alone; weak constraints on one to five levels weigh those
// atoms and aggregates. The values of nodes and edges are distinct and may be 0.
PROGRAM generateCycleComponent(RANDOM &random, const SHAPE &shape) {
    static const char *const functions[] = {"#count", "#sum", "#min", "#max", "#times"};
    static const char *const sets[] = {"in", "in", "p", "q", "r"};
    auto shuffled = [&](unsigned n) {
        std::vector<unsigned> v(n);
        for (unsigned i = 0; i < n; ++i)
            v[i] = i;
        for (size_t i = n; i > 1; --i)
            std::swap(v[i - 1], v[random.below(static_cast<unsigned>(i))]);
        return v;
    };
    for (;;) {
        PROGRAM p;
        unsigned nodes = 3, edges = 3 + random.below(2);
        std::vector<unsigned> nodeValue = shuffled(6), edgeValue = shuffled(7);
        auto atom = [&](const std::string &name) {
            p.names.push_back(name);
            return static_cast<unsigned>(p.names.size() - 1);
        };
        std::vector<unsigned> r, pa, qa, in, out;
        for (unsigned x = 0; x < nodes; ++x) {
            std::string v = "(" + std::to_string(nodeValue[x]) + ")";
            r.push_back(atom("r" + v));
            pa.push_back(atom("p" + v));
            qa.push_back(atom("q" + v));
            // The head's two atoms in either order.
            if (random.chance(80))
                p.rules.push_back({{pa[x], qa[x]}, {r[x]}, {}});
            else
                p.rules.push_back({{qa[x], pa[x]}, {r[x]}, {}});
        }
        p.rules.push_back({{r[0]}, {}, {}});
        for (unsigned k = 0; k < edges; ++k) {
            std::string v = "(" + std::to_string(edgeValue[k]) + ")";
            in.push_back(atom("in" + v));
            out.push_back(atom("out" + v));
            if (random.chance(75)) {
                p.rules.push_back({{in[k], out[k]}, {}, {}});
            } else {
                p.rules.push_back({{in[k]}, {}, {out[k]}});
                p.rules.push_back({{out[k]}, {}, {in[k]}});
            }
            // The start leads into the others, which form a cycle; some edges go back.
            unsigned x, y;
            if (k == 0) {
                x = 0, y = 1;
            } else if (k < nodes) {
                x = k, y = k + 1 == nodes ? 1 : k + 1;
            } else {
                x = 1 + random.below(nodes - 1), y = random.below(nodes);
            }
            if (random.chance(85)) p.rules.push_back({{r[y]}, {pa[x], in[k]}, {}});
            switch (random.below(4)) {
            case 0:
                break;
            case 1: // only along an edge taken
                p.rules.push_back({{r[x]}, {qa[y], in[k]}, {}});
                break;
            case 2: // only along one left out
                p.rules.push_back({{r[x]}, {qa[y]}, {in[k]}});
                break;
            default:
                p.rules.push_back({{r[x]}, {qa[y]}, {}});
                break;
            }
        }
        auto anyAtom = [&] { return random.below(static_cast<unsigned>(p.names.size())); };
        auto aggregate = [&] {
            AGGREGATE_TEXT g{functions[random.below(random.chance(85) ? 4 : 5)]};
            g.predicate = sets[random.below(5)];
            drawGuards(random, g, 5, 8);
            g.negative = random.chance(50);
            return g;
        };
        if (random.chance(90)) p.rules.push_back({{}, {}, {r[1 + random.below(nodes - 1)]}});
        for (unsigned k = 1 + random.below(shape.maxConstraints); k > 0; --k) {
            RULE_TEXT c;
            if (random.chance(50)) addOnce(random.chance(70) ? c.pos : c.neg, anyAtom());
            c.aggregates.push_back(aggregate());
            p.rules.push_back(c);
        }
        unsigned levels = 1 + random.below(5);
        for (unsigned k = shape.maxWeak ? random.below(shape.maxWeak + 1) : 0; k > 0; --k) {
            WEAK_TEXT w;
            for (unsigned n = 1 + random.below(2); n > 0; --n)
                addOnce(random.chance(75) ? w.pos : w.neg, anyAtom());
            if (random.chance(25)) w.aggregates.push_back(aggregate());
            w.weight = 1000 * (1 + random.below(3));
            w.level = 1 + random.below(levels);
            p.weak.push_back(w);
        }
        if (p.headCycle()) return p;
    }
}

PROGRAM generate(RANDOM &random, const SHAPE &shape) {
    if (shape.cycleComponents) return generateCycleComponent(random, shape);
    if (shape.aggregates) return generateWithAggregates(random, shape);
    if (shape.decided) return generateDecided(random, shape);
    for (;;) {
        PROGRAM p;
        unsigned atoms = 2 + random.below(shape.maxAtoms - 1);
        for (unsigned i = 0; i < atoms; ++i) {
            if (i > 0 && random.chance(shape.strongPercent)) {
                // The strong negation of an earlier positive atom that has none yet.
                std::vector<unsigned> free;
                for (unsigned j = 0; j < i; ++j)
                    if (p.names[j][0] != '-' && std::find(p.names.begin(), p.names.end(),
                                                          "-" + p.names[j]) == p.names.end())
                        free.push_back(j);
                if (!free.empty()) {
                    p.names.push_back("-" + p.names[free[random.below(free.size())]]);
                    continue;
                }
            }
            p.names.push_back(std::string(1, 'a').append(std::to_string(i)));
        }
        auto literals = [&](std::vector<unsigned> &pos, std::vector<unsigned> &neg, unsigned most) {
            unsigned n = random.below(most + 1);
            for (unsigned k = 0; k < n; ++k)
                addOnce(random.chance(40) ? neg : pos, random.below(atoms));
        };
        unsigned rules = 1 + random.below(shape.maxRules);
        for (unsigned k = 0; k < rules; ++k) {
            RULE_TEXT r;
            unsigned heads = 1 + random.below(shape.maxHead);
            for (unsigned h = 0; h < heads; ++h)
                addOnce(r.head, random.below(atoms));
            literals(r.pos, r.neg, 3);
            p.rules.push_back(r);
        }
        unsigned constraints = random.below(shape.maxConstraints + 1);
        for (unsigned k = 0; k < constraints; ++k) {
            RULE_TEXT r;
            literals(r.pos, r.neg, 2);
            if (r.pos.empty() && r.neg.empty()) r.pos.push_back(random.below(atoms));
            p.rules.push_back(r);
        }
        unsigned weak = shape.maxWeak ? 1 + random.below(shape.maxWeak) : 0;
        static const unsigned weights[] = {1000, 1000, 2000, 3000, 500, 2500, 1050, 0};
        for (unsigned k = 0; k < weak; ++k) {
            WEAK_TEXT w;
            literals(w.pos, w.neg, 2);
            if (w.pos.empty() && w.neg.empty()) w.pos.push_back(random.below(atoms));
            w.weight = shape.equalWeights ? 1000 : weights[random.below(std::size(weights))];
            w.level = 1 + random.below(3);
            p.weak.push_back(w);
        }
        if (p.headCycle() == shape.headCycles) return p;
    }
}

// Drops rules, then body literals, then head atoms, for as long as the program still fails
// with the same kind of fault.
PROGRAM shrink(PROGRAM p, RUN run, const std::string &kind, const TEMP_FOLDER &folder) {
    // An aggregate over a predicate that no rule defines is an error of its own, and so is a
    // query over it.
    bool needsElements = run.mode == MODE::BRAVE_TUPLES || run.mode == MODE::CAUTIOUS_TUPLES;
    auto defined = [&](const PROGRAM &c) {
        return c.definesElements() || (!c.hasAggregates() && !needsElements);
    };
    auto fails = [&](const PROGRAM &candidate) {
        return defined(candidate) && check(candidate, run, folder).kind == kind;
    };
    auto emptyRule = [](const RULE_TEXT &r) {
        return r.head.empty() && r.pos.empty() && r.neg.empty() && r.aggregates.empty();
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = p.rules.size(); i-- > 0;) {
            PROGRAM c = p;
            c.rules.erase(c.rules.begin() + i);
            if (fails(c)) p = c, progress = true;
        }
        for (size_t i = p.weak.size(); i-- > 0;) {
            PROGRAM c = p;
            c.weak.erase(c.weak.begin() + i);
            if (fails(c)) p = c, progress = true;
        }
        for (size_t i = 0; i < p.rules.size(); ++i) {
            for (auto part : {&RULE_TEXT::pos, &RULE_TEXT::neg, &RULE_TEXT::head}) {
                for (size_t k = (p.rules[i].*part).size(); k-- > 0;) {
                    if (part == &RULE_TEXT::head && p.rules[i].head.size() == 1) break;
                    PROGRAM c = p;
                    auto &list = c.rules[i].*part;
                    list.erase(list.begin() + k);
                    if (!emptyRule(c.rules[i]) && fails(c)) p = c, progress = true;
                }
            }
            for (size_t k = p.rules[i].aggregates.size(); k-- > 0;) {
                PROGRAM c = p;
                c.rules[i].aggregates.erase(c.rules[i].aggregates.begin() + k);
                if (!emptyRule(c.rules[i]) && fails(c)) p = c, progress = true;
            }
        }
        for (size_t i = 0; i < p.weak.size(); ++i) {
            for (auto part : {&WEAK_TEXT::pos, &WEAK_TEXT::neg}) {
                for (size_t k = (p.weak[i].*part).size(); k-- > 0;) {
                    PROGRAM c = p;
                    auto &list = c.weak[i].*part;
                    list.erase(list.begin() + k);
                    if (c.weak[i].pos.empty() && c.weak[i].neg.empty() &&
                        c.weak[i].aggregates.empty())
                        continue;
                    if (fails(c)) p = c, progress = true;
                }
            }
        }
    }
    return p;
}

// Runs the programs of the shape: each for all its answer sets under the default options and
// under one other answer-preserving option, or under every one of options when they are given,
// and in one more mode, both taken in turn; reports the first failure of each run kind, shrunk.
void runOracle(const char *tag, uint64_t seed, unsigned count, const SHAPE &shape,
               std::vector<MODE> modes, std::vector<const char *> options = {}) {
    TEMP_FOLDER folder(tag);
    seed = shiftedSeed(seed);
    RANDOM random(seed);
    std::set<std::string> failed;
    count = scaledRounds(count);
    for (unsigned k = 0; k < count; ++k) {
        PROGRAM p = generate(random, shape);
        std::vector<RUN> now{{MODE::ALL, ""}};
        if (options.empty())
            now.push_back({MODE::ALL, ANSWER_PRESERVING[1 + k % (ANSWER_PRESERVING_COUNT - 1)]});
        for (const char *option : options)
            now.push_back({MODE::ALL, option});
        if (modes.size() > 1) now.push_back({modes[1 + k % (modes.size() - 1)], ""});
        for (RUN run : now) {
            if (failed.count(run.name())) continue;
            FAULT fault = check(p, run, folder);
            if (!fault.found()) continue;
            failed.insert(run.name());
            PROGRAM small = shrink(p, run, fault.kind, folder);
            ADD_FAILURE() << tag << " program " << k << " (seed " << seed << "), " << run.name()
                          << ", " << fault.kind << ", shrunk to:\n"
                          << small.text() << "--\n"
                          << check(small, run, folder).text << "-- the program as generated:\n"
                          << p.text();
        }
    }
}

TEST(SearchOracle, NormalPrograms) {
    runOracle("normal", 1301, 40, {.maxAtoms = 7, .maxRules = 9}, EVERY_MODE);
}

TEST(SearchOracle, HeadCycleFreeDisjunctivePrograms) {
    runOracle("disjunctive", 1302, 40, {.maxAtoms = 7, .maxRules = 8, .maxHead = 3}, EVERY_MODE);
}

TEST(SearchOracle, StrongNegation) {
    runOracle("strong", 1303, 30, {.maxAtoms = 7, .maxHead = 2, .strongPercent = 40}, EVERY_MODE);
}

TEST(SearchOracle, WeakConstraintsWithLevels) {
    runOracle("weak", 1304, 50, {.maxAtoms = 6, .maxHead = 2, .strongPercent = 15, .maxWeak = 4},
              WEAK_MODES);
}

// Weights of one unit on several levels: many answer sets share the optimum, and all of them
// must be printed.
TEST(SearchOracle, WeakConstraintTies) {
    runOracle("ties", 1309, 30, {.maxAtoms = 6, .maxHead = 3, .maxWeak = 4, .equalWeights = true},
              WEAK_MODES);
}

// Programs that instantiation decides alone: their cost and their consistency are those of
// their one model.
TEST(SearchOracle, DecidedPrograms) {
    runOracle("decided", 1310, 30, {.maxAtoms = 6, .maxWeak = 3, .decided = true}, WEAK_MODES);
}

// Programs whose disjunctive heads depend on each other: their candidates need the inner check
// of the model checker, and a non-minimal one must be rejected.
TEST(SearchOracle, ProgramsWithHeadCycles) {
    SHAPE shape{.maxAtoms = 6, .maxRules = 8, .maxHead = 3, .headCycles = true};
    runOracle("cycles", 1305, 60, shape, EVERY_MODE);
    shape.maxWeak = 3;
    runOracle("cycles-weak", 1306, 30, shape, {MODE::ALL, MODE::FIRST, MODE::TRACE});
}

// Aggregates of every function and guard form, negated or not, in rules, constraints and weak
// constraints, over element atoms that are guessed below them and fed by positive loops.
TEST(SearchOracle, Aggregates) {
    SHAPE shape{.maxAtoms = 4, .maxRules = 5, .maxHead = 2, .aggregates = true};
    runOracle("aggregates", 1307, 50, shape,
              {MODE::ALL, MODE::FIRST, MODE::TWO, MODE::BRAVE, MODE::CAUTIOUS, MODE::BRAVE_TUPLES,
               MODE::CAUTIOUS_TUPLES, MODE::DET, MODE::WF});
    shape.maxWeak = 2;
    runOracle("aggregates-weak", 1308, 25, shape, {MODE::ALL, MODE::FIRST, MODE::TRACE});
}

// Aggregates over elements that a head cycle feeds, so that only the model check or the
// completion of a candidate makes them false.
TEST(SearchOracle, AggregatesFedByHeadCycles) {
    runOracle("aggregates-cycles", 1311, 40,
              {.maxAtoms = 3,
               .maxRules = 2,
               .maxHead = 2,
               .maxConstraints = 1,
               .maxWeak = 1,
               .headCycles = true,
               .aggregates = true},
              {MODE::ALL, MODE::FIRST, MODE::BRAVE_TUPLES, MODE::CAUTIOUS_TUPLES, MODE::DET});
}

// Components whose head cycles run along guessed edges, with aggregates over their atoms in
// constraints and weak constraints on up to five levels: the branches whose completion fails
// must leave nothing behind for the others.
TEST(SearchOracle, HeadCycleComponents) {
    const std::vector<const char *> options{"--noGUS", "-OH-", "--cannotchoosecomplpt",
                                            "--nocomplpt", "--pospts"};
    SHAPE shape{.maxConstraints = 2, .cycleComponents = true};
    runOracle("cycle-components", 1312, 20, shape, {MODE::ALL, MODE::FIRST, MODE::BRAVE}, options);
    shape.maxWeak = 4;
    runOracle("cycle-components-weak", 1313, 20, shape, {MODE::ALL, MODE::TRACE, MODE::COSTBOUND},
              options);
}

// The oracle itself, on programs whose answer sets are known.
TEST(SearchOracle, EnumeratorKnowsTheDefinition) {
    struct CASE {
        std::string name;
        PROGRAM p;
        std::vector<std::string> answerSets;
        std::string cost;
    };
    auto prog = [](std::vector<std::string> names, std::vector<RULE_TEXT> rules,
                   std::vector<WEAK_TEXT> weak = {}) {
        PROGRAM p;
        p.names = std::move(names);
        p.rules = std::move(rules);
        p.weak = std::move(weak);
        return p;
    };
    std::vector<CASE> cases{
        {"disjunction", prog({"a", "b"}, {{{0, 1}, {}, {}}}), {"{a}", "{b}"}, ""},
        {"odd loop", prog({"a"}, {{{0}, {}, {0}}}), {}, ""},
        {"even loop", prog({"a", "b"}, {{{0}, {}, {1}}, {{1}, {}, {0}}}), {"{a}", "{b}"}, ""},
        {"positive loop unsupported",
         prog({"a", "b"}, {{{0}, {1}, {}}, {{1}, {0}, {}}}),
         {"{}"},
         ""},
        // a v b. a :- b. b :- a. has the one answer set {a, b}: a head cycle.
        {"head cycle",
         prog({"a", "b"}, {{{0, 1}, {}, {}}, {{0}, {1}, {}}, {{1}, {0}, {}}}),
         {"{a, b}"},
         ""},
        {"not minimal", prog({"a", "b"}, {{{0, 1}, {}, {}}, {{0}, {}, {}}}), {"{a}"}, ""},
        {"strong negation", prog({"a", "-a"}, {{{0, 1}, {}, {}}, {{0}, {1}, {}}}), {"{a}"}, ""},
        {"levels",
         prog({"a", "b"}, {{{0, 1}, {}, {}}}, {{{0}, {}, 1000, 2}, {{1}, {}, 3000, 1}}),
         {"{b}"},
         "<[3:1],[0:2]>"},
        {"tie",
         prog({"a", "b"}, {{{0, 1}, {}, {}}}, {{{0}, {}, 1000, 1}, {{1}, {}, 1000, 1}}),
         {"{a}", "{b}"},
         "<[1:1]>"},
        {"fraction", prog({"a"}, {{{0}, {}, {}}}, {{{0}, {}, 1050, 1}}), {"{a}"}, "<[1.050:1]>"},
    };
    for (const CASE &c : cases) {
        ORACLE o = solve(c.p);
        std::vector<std::string> got;
        for (uint32_t m : o.answerSets)
            got.push_back(modelText(c.p, m));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.answerSets) << c.name;
        if (!c.cost.empty()) {
            EXPECT_EQ(costText(o.cost), c.cost) << c.name;
        }
        EXPECT_EQ(c.p.headCycle(), c.name == "head cycle") << c.name;
    }
    // An extreme of nothing does not hold, whatever its guards, so its negation does.
    for (AGGREGATE_TEXT g : {AGGREGATE_TEXT{"#max", 1}, AGGREGATE_TEXT{"#min", -1, 5}}) {
        EXPECT_FALSE(g.holds({})) << g.text();
        EXPECT_TRUE(g.holds({2})) << g.text();
        g.negative = true;
        EXPECT_TRUE(g.holds({})) << g.text();
        EXPECT_FALSE(g.holds({2})) << g.text();
    }
    EXPECT_EQ(prog({"a", "b"}, {{{0, 1}, {}, {1}}}, {{{0}, {1}, 2500, 3}}).text(),
              "a v b :- not b.\n:~ a, not b. [2.5:3]\n");
}

} // namespace
