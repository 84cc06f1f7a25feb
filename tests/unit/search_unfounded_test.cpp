// Unfounded-set propagation on random small programs built around positive loops, against a
// brute-force enumerator: the default run, "--noGUS" (the loops left to the model check) and
// the rule walk "-OH-" must print exactly the answer sets; the default run again in the counter
// check mode, where after every propagation and level close each atom of a loop that is not
// false must have a valid source and the sources must not run in a circle; and for normal
// programs without constraints "-wf" must print the well-founded model, computed here by the
// alternating fixpoint (with "--noGUS" the loops would stay undefined instead). KEX_RANDOM_SCALE
// and KEX_RANDOM_SHIFT (support/sample.h) run more rounds on other seeds.
#include "search/generate.h"
#include "support/brute_force.h"
#include "support/process.h"
#include "support/random.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

struct RUN {
    int status;
    std::vector<std::string> answer; // the corpus form: sorted models, then the cost line
    std::string err;
};

RUN run(const std::vector<std::string> &options, const fs::path &program) {
    std::vector<std::string> args{"-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    PROCESS_RESULT r = runKexLimited(args);
    return {r.status, answerOf(r.out), r.err};
}

// Every model in a forked child with the counter check mode on.
RUN runChecked(const fs::path &program) {
    std::vector<std::string> args{"kex", "-silent", "-n=0", program.string()};
    PROCESS_RESULT r = runMainInChild(std::move(args), 30, [] { kex::SearchCounterChecks = true; });
    return {r.status, answerOf(r.out), r.err};
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += "  " + l + "\n";
    return out;
}

// ---------------------------------------------------------------------------------------------
// Random programs around positive loops

using kex::test::RANDOM;

struct RULE_TEXT {
    std::vector<unsigned> head; // empty: a constraint
    std::vector<unsigned> pos, neg;
};

struct PROGRAM {
    unsigned atoms = 0;
    std::vector<RULE_TEXT> rules;

    static std::string name(unsigned a) { return std::string("p").append(std::to_string(a)); }
    std::string text() const {
        std::ostringstream s;
        for (const RULE_TEXT &r : rules) {
            for (size_t i = 0; i < r.head.size(); ++i)
                s << (i ? " v " : "") << name(r.head[i]);
            if (!r.pos.empty() || !r.neg.empty()) s << (r.head.empty() ? ":- " : " :- ");
            bool first = true;
            for (unsigned a : r.pos) {
                s << (first ? "" : ", ") << name(a);
                first = false;
            }
            for (unsigned a : r.neg) {
                s << (first ? "" : ", ") << "not " << name(a);
                first = false;
            }
            s << ".\n";
        }
        return s.str();
    }
    bool hasHeadCycle() const {
        std::vector<GROUND_RULE_SHAPE> shapes;
        for (const RULE_TEXT &r : rules)
            shapes.push_back({r.head, r.pos});
        return ::kex::test::hasHeadCycle(atoms, shapes);
    }
};

// Loops first (each atom derived from the next round a ring, sometimes with a chord), then
// exits into the rings guarded by atoms that an even negative loop or a disjunction chooses,
// and a few constraints that ask for loop atoms.
PROGRAM generate(RANDOM &random, bool disjunctive, bool constraints) {
    PROGRAM p;
    p.atoms = 5 + random.below(4);
    unsigned choices = 2;
    unsigned loopStart = choices;
    for (unsigned a = loopStart; a < p.atoms; ++a) {
        unsigned next = a + 1 < p.atoms ? a + 1 : loopStart;
        RULE_TEXT r{{a}, {next}, {}};
        if (random.chance(25)) r.pos.push_back(loopStart + random.below(p.atoms - loopStart));
        if (random.chance(15)) r.neg.push_back(random.below(p.atoms));
        p.rules.push_back(r);
    }
    if (disjunctive) {
        p.rules.push_back({{0, 1}, {}, {}});
    } else {
        p.rules.push_back({{0}, {}, {1}});
        p.rules.push_back({{1}, {}, {0}});
    }
    unsigned exits = 1 + random.below(3);
    for (unsigned e = 0; e < exits; ++e) {
        RULE_TEXT r;
        unsigned target = loopStart + random.below(p.atoms - loopStart);
        r.head.push_back(target);
        if (disjunctive && random.chance(30)) {
            unsigned other = random.below(p.atoms);
            if (other != target) r.head.push_back(other);
        }
        if (random.chance(80)) r.pos.push_back(random.below(choices));
        if (random.chance(30)) r.neg.push_back(random.below(p.atoms));
        p.rules.push_back(r);
    }
    if (random.chance(30)) {
        unsigned a = loopStart + random.below(p.atoms - loopStart);
        p.rules.push_back({{a}, {a}, {}}); // a rule that only supports itself
    }
    if (constraints && random.chance(60))
        p.rules.push_back({{}, {}, {loopStart + random.below(p.atoms - loopStart)}});
    return p;
}

std::string atomSet(uint32_t m, unsigned atoms) {
    std::vector<std::string> names;
    for (unsigned a = 0; a < atoms; ++a)
        if (m >> a & 1) names.push_back(PROGRAM::name(a));
    std::sort(names.begin(), names.end());
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text + "}";
}

std::set<std::string> answerSets(const PROGRAM &p) {
    std::vector<BRUTE_RULE> rules;
    auto mask = [](const std::vector<unsigned> &atoms) {
        uint32_t m = 0;
        for (unsigned a : atoms)
            m |= 1u << a;
        return m;
    };
    for (const RULE_TEXT &r : p.rules)
        rules.push_back({mask(r.head), mask(r.pos), mask(r.neg), {}});
    std::set<std::string> out;
    for (uint32_t m : bruteForceAnswerSets(p.atoms, rules))
        out.insert(atomSet(m, p.atoms));
    return out;
}

// The least model of the reduct of a normal program without constraints by the set m.
uint32_t gamma(const PROGRAM &p, uint32_t m) {
    uint32_t least = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (const RULE_TEXT &r : p.rules) {
            if (least >> r.head[0] & 1) continue;
            bool fires = true;
            for (unsigned a : r.neg)
                if (m >> a & 1) fires = false;
            for (unsigned a : r.pos)
                if (!(least >> a & 1)) fires = false;
            if (fires) {
                least |= 1u << r.head[0];
                changed = true;
            }
        }
    }
    return least;
}

// The well-founded model as printed by "-wf": the true atoms, then the undefined ones.
std::vector<std::string> wellFounded(const PROGRAM &p) {
    uint32_t truth = 0, possible = gamma(p, 0);
    for (;;) {
        uint32_t nextTruth = gamma(p, possible);
        uint32_t nextPossible = gamma(p, nextTruth);
        if (nextTruth == truth && nextPossible == possible) break;
        truth = nextTruth;
        possible = nextPossible;
    }
    return {"True: " + atomSet(truth, p.atoms),
            "Undefined: " + atomSet(possible & ~truth, p.atoms)};
}

std::vector<std::string> wfPrinted(const std::string &out) {
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(out)) {
        size_t brace = line.find('{');
        if (brace == std::string::npos) {
            lines.push_back(line);
            continue;
        }
        lines.push_back(line.substr(0, brace) + sortedModel(line.substr(brace)));
    }
    return lines;
}

std::string checkProgram(const PROGRAM &p, const TEMP_FOLDER &folder, bool normal) {
    fs::path file = folder.write("loops.dl", p.text());
    std::set<std::string> expected = answerSets(p);
    std::vector<std::string> want(expected.begin(), expected.end());
    std::string failures;
    auto judge = [&](const std::string &label, const RUN &r) {
        if (r.status != 0 || !r.err.empty())
            failures += label + ": status " + std::to_string(r.status) + " " + r.err + "\n";
        if (r.answer != want)
            failures += label + " printed:\n" + joined(r.answer) + "expected:\n" + joined(want);
    };
    for (const std::vector<std::string> &options :
         std::vector<std::vector<std::string>>{{}, {"--noGUS"}, {"-OH-"}})
        judge(options.empty() ? "default" : options[0], run(options, file));
    judge("counter check mode", runChecked(file));
    if (normal) {
        PROCESS_RESULT r = runKexLimited({"-silent", "-wf", file.string()});
        std::vector<std::string> wf = wellFounded(p);
        if (wfPrinted(r.out) != wf)
            failures += "-wf printed:\n" + r.out + "expected:\n" + joined(wf);
    }
    return failures;
}

void runRandom(const char *tag, uint64_t seed, unsigned count, bool disjunctive, bool constraints) {
    TEMP_FOLDER folder(tag);
    RANDOM random(shiftedSeed(seed));
    count = scaledRounds(count);
    unsigned checked = 0;
    for (unsigned i = 0; i < count; ++i) {
        PROGRAM p = generate(random, disjunctive, constraints);
        if (p.hasHeadCycle()) continue;
        ++checked;
        std::string failures = checkProgram(p, folder, !disjunctive && !constraints);
        ASSERT_EQ(failures, "") << "program " << i << ":\n" << p.text();
    }
    EXPECT_GE(2 * checked + 1, count) << "too many programs with head cycles";
}

TEST(UnfoundedSets, RandomNormalLoopsAndWellFoundedModel) {
    runRandom("gus-normal", 14, 30, false, false);
}

TEST(UnfoundedSets, RandomLoopsWithConstraints) {
    runRandom("gus-constraints", 1401, 30, false, true);
}

TEST(UnfoundedSets, RandomHeadCycleFreeDisjunctiveLoops) {
    runRandom("gus-disjunctive", 1402, 30, true, true);
}

// ---------------------------------------------------------------------------------------------
// Reachability through chosen edges

// A path through all nodes from node 1 and random further edges, some of them back towards
// node 1, so that a node loses its source to a look-ahead and can be supported again only
// through atoms that rank above it: the search then repairs sources along chains of rules.
struct GRAPH {
    unsigned nodes = 0;
    std::vector<std::pair<unsigned, unsigned>> edges;
    std::string text() const {
        std::ostringstream s;
        for (unsigned v = 1; v <= nodes; ++v)
            s << "node(" << v << ").\n";
        for (auto [x, y] : edges)
            s << "edge(" << x << "," << y << ").\n";
        s << "reached(1).\n"
          << "in(X,Y) v out(X,Y) :- edge(X,Y).\n"
          << "reached(Y) :- reached(X), in(X,Y).\n"
          << ":- node(X), not reached(X).\n";
        return s.str();
    }
    // Every set of chosen edges that reaches each node from node 1, as the sorted in/1 atoms.
    std::set<std::string> answerSets() const {
        std::set<std::string> out;
        for (uint32_t m = 0; m < (uint32_t{1} << edges.size()); ++m) {
            std::vector<bool> seen(nodes + 1, false);
            seen[1] = true;
            for (bool grown = true; grown;) {
                grown = false;
                for (size_t e = 0; e < edges.size(); ++e)
                    if ((m >> e & 1) && seen[edges[e].first] && !seen[edges[e].second])
                        seen[edges[e].second] = grown = true;
            }
            if (std::find(seen.begin() + 1, seen.end(), false) != seen.end()) continue;
            std::set<std::string> chosen;
            for (size_t e = 0; e < edges.size(); ++e)
                if (m >> e & 1)
                    chosen.insert("in(" + std::to_string(edges[e].first) + "," +
                                  std::to_string(edges[e].second) + ")");
            out.insert(joinedAtoms(chosen));
        }
        return out;
    }
    static std::string joinedAtoms(const std::set<std::string> &atoms) {
        std::string s;
        for (const std::string &a : atoms)
            s += (s.empty() ? "" : " ") + a;
        return s;
    }
};

// The edges of a path through the nodes 1..n from node 1, the others in a random order.
std::set<std::pair<unsigned, unsigned>> randomPath(RANDOM &random, unsigned n) {
    std::vector<unsigned> order(n);
    for (unsigned v = 0; v < n; ++v)
        order[v] = v + 1;
    for (unsigned v = n - 1; v > 1; --v)
        std::swap(order[v], order[1 + random.below(v)]);
    std::set<std::pair<unsigned, unsigned>> edges;
    for (unsigned v = 0; v + 1 < n; ++v)
        edges.insert({order[v], order[v + 1]});
    return edges;
}

GRAPH drawGraph(RANDOM &random) {
    GRAPH g;
    g.nodes = 4 + random.below(4);
    std::set<std::pair<unsigned, unsigned>> edges = randomPath(random, g.nodes);
    for (unsigned extra = g.nodes + random.below(4); extra > 0 && edges.size() < 13; --extra) {
        unsigned x = 1 + random.below(g.nodes), y = 2 + random.below(g.nodes - 1);
        if (x != y) edges.insert({x, y});
    }
    g.edges.assign(edges.begin(), edges.end());
    return g;
}

// The in/1 atoms of each printed model.
std::set<std::string> chosenEdges(const std::vector<std::string> &models) {
    std::set<std::string> out;
    for (const std::string &m : models) {
        std::set<std::string> chosen;
        for (size_t at = m.find("in("); at != std::string::npos; at = m.find("in(", at + 1))
            if (at == 0 || m[at - 1] == ' ' || m[at - 1] == '{')
                chosen.insert(m.substr(at, m.find(')', at) + 1 - at));
        out.insert(GRAPH::joinedAtoms(chosen));
    }
    return out;
}

TEST(UnfoundedSets, RandomReachabilityThroughChosenEdges) {
    TEMP_FOLDER folder("gus-reach");
    RANDOM random(shiftedSeed(1403));
    unsigned count = scaledRounds(24);
    for (unsigned i = 0; i < count; ++i) {
        GRAPH g = drawGraph(random);
        fs::path file = folder.write("reach.dl", g.text());
        std::set<std::string> want = g.answerSets();
        auto judge = [&](const std::string &label, const RUN &r) {
            EXPECT_EQ(r.status, 0) << label << ": " << r.err << "\n" << g.text();
            EXPECT_EQ(chosenEdges(r.answer), want) << label << ":\n" << g.text();
        };
        for (const std::vector<std::string> &options :
             std::vector<std::vector<std::string>>{{"-n=0"}, {"-n=0", "--noGUS"}, {"-n=0", "-OH-"}})
            judge(options.back(), run(options, file));
        judge("counter check mode", runChecked(file));
        if (HasFailure()) return;
    }
}

// Bench-sized reachability: a path through all n nodes from node 1 and 2 n random edges.
GRAPH drawReach(RANDOM &random, unsigned n) {
    GRAPH g;
    g.nodes = n;
    std::set<std::pair<unsigned, unsigned>> edges = randomPath(random, n);
    while (edges.size() < 3 * n - 1) {
        unsigned x = 1 + random.below(n), y = 2 + random.below(n - 1);
        if (x != y) edges.insert({x, y});
    }
    g.edges.assign(edges.begin(), edges.end());
    return g;
}

// A run in a forked child with the choice trace on standard error and the repairs along paths
// on or off.
kex::test::PROCESS_RESULT tracedRun(const std::vector<std::string> &options,
                                    const fs::path &program, bool paths) {
    std::vector<std::string> args{"kex", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    return kex::test::runMainInChild(std::move(args), 60, [paths] {
        kex::ChoiceTrace = stderr;
        kex::PathRepairs = paths;
    });
}

// The repairs along paths change how the look-ahead finds sources, never which atoms are
// unfounded: every offered literal, every model and the counters of the choice trace are those
// of the plain repairs, under the look-ahead's variants and the rule walk.
TEST(UnfoundedSets, PathRepairsMakeTheSameChoices) {
    TEMP_FOLDER folder("gus-paths");
    RANDOM random(shiftedSeed(1404));
    unsigned count = scaledRounds(16);
    const std::vector<std::vector<std::string>> variants = {
        {"-n=0"}, {"-n=3", "--pospts"}, {"-n=3", "--nocomplpt"}, {"-n=3", "-OH-"}};
    for (unsigned i = 0; i < count; ++i) {
        GRAPH g = i % 4 == 3 ? drawReach(random, 60 + random.below(200)) : drawGraph(random);
        fs::path file = folder.write("reach.dl", g.text());
        for (const std::vector<std::string> &options : variants) {
            if (g.nodes > 12 && options[0] == "-n=0") continue; // too many answer sets
            kex::test::PROCESS_RESULT with = tracedRun(options, file, true);
            kex::test::PROCESS_RESULT plain = tracedRun(options, file, false);
            EXPECT_EQ(with.status, 0) << options.back() << "\n" << g.text();
            EXPECT_EQ(with.status, plain.status);
            EXPECT_EQ(with.out, plain.out) << options.back() << "\n" << g.text();
            EXPECT_EQ(with.err, plain.err) << options.back() << "\n" << g.text();
            if (HasFailure()) return;
        }
    }
}

} // namespace
