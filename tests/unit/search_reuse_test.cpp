// Keeping look-ahead results from one fill of the candidate cache to the next changes nothing
// the search does: on the search corpus, on random programs and on the families the kept
// results are meant for, a run with them and a run that looks ahead afresh at every fill offer
// the same literal at every level (and try the same value of it first), print the same models
// in the same order and count the same choice points and look-aheads. The runs with kept
// results also recompute every record they reuse and every kept count, and stop at the first
// difference.
//
// The kept items are ranked by one key per candidate; the first test checks that comparing
// keys is the order of the criteria, pair by pair, for every criterion that has such a key.
#include "search/heuristic.h"
#include "search/reuse.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/search_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

using KEY = GreaterEqualHeuristic::KEY;

HeuristicCounters randomRecord(RANDOM &random) {
    HeuristicCounters h;
    auto value = [&]() -> HeuristicCounters::INT {
        // Counts: mostly small, so that candidates tie, and now and then one near the limit,
        // where the sums and products saturate.
        if (random.chance(5)) return INT64_MAX - random.below(3);
        return random.below(4);
    };
    for (HeuristicCounters::INT *v :
         {&h.mbtEliminated, &h.mbt2Eliminated, &h.mbt3Eliminated, &h.mbtIntroduced,
          &h.mbt2Introduced, &h.mbt3Introduced, &h.satisfiedRules, &h.satisfiedRulesStrict,
          &h.bodiesTrue, &h.atomsAssigned, &h.nonHCFRulesTrueBody, &h.nonHCFAtomsTrue})
        *v = value();
    return h;
}

bool keyAtLeast(const GreaterEqualHeuristic &order, const std::vector<KEY> &x,
                const std::vector<KEY> &y) {
    if (x == y) return order.equalKeysAtLeastAsGood();
    return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
}

TEST(LookaheadReuseRanking, KeysOrderCandidatesAsTheCriteria) {
    const std::vector<unsigned> keyed = {0,  2,  4,  6,  7,  8,  9,  10, 11, 12, 13,
                                         14, 15, 16, 21, 29, 30, 31, 33, 34, 37};
    RANDOM random(3011);
    for (unsigned round = 0; round < 300; ++round) {
        std::vector<unsigned> criteria, combinations;
        unsigned length = 1 + random.below(5);
        for (unsigned i = 0; i < length; ++i) {
            unsigned c = keyed[random.below(static_cast<unsigned>(keyed.size()))];
            criteria.push_back(c + 1000 * random.below(3)); // reversed now and then
            combinations.push_back(random.below(9));
        }
        if (random.chance(20)) combinations.pop_back(); // a missing type is 0
        GreaterEqualHeuristic order(criteria, combinations);
        ASSERT_TRUE(order.ranksByKey());
        std::vector<HeuristicItem> items(8);
        std::vector<std::vector<KEY>> itemKeys(items.size()), counterKeys(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].literal = randomRecord(random);
            items[i].complement = randomRecord(random);
            items[i].hasComplement = true;
            // Equal records now and then, so that whole keys tie.
            if (i > 0 && random.chance(25)) items[i] = items[i - 1];
            order.appendKey(items[i], true, itemKeys[i]);
            order.appendKey(items[i], false, counterKeys[i]);
        }
        for (size_t x = 0; x < items.size(); ++x)
            for (size_t y = 0; y < items.size(); ++y) {
                ASSERT_EQ(order(items[x], items[y]), keyAtLeast(order, itemKeys[x], itemKeys[y]))
                    << "round " << round << ", item form, " << x << " against " << y << ", "
                    << testing::PrintToString(criteria) << " "
                    << testing::PrintToString(combinations);
                ASSERT_EQ(order(items[x].literal, items[y].literal),
                          keyAtLeast(order, counterKeys[x], counterKeys[y]))
                    << "round " << round << ", counter form, " << x << " against " << y;
            }
    }
}

// Records with costs rebased to 0, as kept results hold them: a few levels each, often equal,
// and cost criteria under the combinations that add records up.
TEST(LookaheadReuseRanking, CostKeysOrderCandidatesAsTheCriteria) {
    const std::vector<unsigned> keyed = {0, 2, 7, 8, 9, 12, 15, 21, 37};
    const std::vector<unsigned> sums = {0, 4, 5, 6, 7, 8};
    RANDOM random(3015);
    auto cost = [&](HEURISTIC_COST &c) {
        c.clear();
        for (uint32_t slot = 0; slot < 6; ++slot)
            if (random.chance(35)) c.push({slot, 0, random.below(3)});
        c.sortBySlot();
    };
    for (unsigned round = 0; round < 300; ++round) {
        std::vector<unsigned> criteria, combinations;
        unsigned length = 1 + random.below(4);
        for (unsigned i = 0; i < length; ++i) {
            criteria.push_back(keyed[random.below(static_cast<unsigned>(keyed.size()))] +
                               1000 * random.below(2));
            combinations.push_back(sums[random.below(static_cast<unsigned>(sums.size()))]);
        }
        GreaterEqualHeuristic order(criteria, combinations);
        std::vector<HeuristicItem> items(8);
        std::vector<std::vector<KEY>> itemKeys(items.size()), counterKeys(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            for (HeuristicCounters *h : {&items[i].literal, &items[i].complement}) {
                *h = HeuristicCounters();
                h->setCosts(true);
                h->satisfiedRulesStrict = random.below(2);
                cost(*h->heuristicCost);
                cost(*h->eliminatedWCCost);
            }
            items[i].hasComplement = true;
            if (i > 0 && random.chance(25)) items[i] = items[i - 1];
            order.appendKey(items[i], true, itemKeys[i]);
            order.appendKey(items[i], false, counterKeys[i]);
        }
        for (size_t x = 0; x < items.size(); ++x)
            for (size_t y = 0; y < items.size(); ++y) {
                ASSERT_EQ(order(items[x], items[y]), keyAtLeast(order, itemKeys[x], itemKeys[y]))
                    << "round " << round << ", item form, " << x << " against " << y << ", "
                    << testing::PrintToString(criteria) << " "
                    << testing::PrintToString(combinations);
                ASSERT_EQ(order(items[x].literal, items[y].literal),
                          keyAtLeast(order, counterKeys[x], counterKeys[y]))
                    << "round " << round << ", counter form, " << x << " against " << y;
            }
    }
}

TEST(LookaheadReuseRanking, CriteriaThatLookAtBothCandidatesHaveNoKey) {
    std::vector<unsigned> none;
    for (unsigned c : {1u, 3u, 5u, 1001u, 17u, 2005u}) {
        std::vector<unsigned> criteria = {0, c, 2};
        EXPECT_FALSE(GreaterEqualHeuristic(criteria, none).ranksByKey()) << c;
    }
    std::vector<unsigned> plain = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    EXPECT_TRUE(GreaterEqualHeuristic(plain, none).ranksByKey());
}

// ---------------------------------------------------------------------------------------------
// Whole runs with and without kept results

// A run in a child process: its models on standard output, the literals offered and the counts
// on standard error. Steady, the kept results stay on where keeping them saves little, as in
// most small programs.
PROCESS_RESULT tracedRun(const std::vector<std::string> &options, const fs::path &program,
                         bool keep, bool steady = false) {
    std::vector<std::string> args = {"kex", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    return runMainInChild(std::move(args), 60, [keep, steady] {
        ChoiceTrace = stderr;
        LookaheadReuse = keep;
        LookaheadReuseChecks = keep;
        LookaheadReuseSteady = steady;
    });
}

// The first difference of two runs of the program, or nothing.
std::string differences(const std::vector<std::string> &options, const fs::path &program,
                        bool steady = false) {
    PROCESS_RESULT kept = tracedRun(options, program, true, steady);
    PROCESS_RESULT fresh = tracedRun(options, program, false);
    std::string where = program.string();
    for (const std::string &o : options)
        where += " " + o;
    if (kept.status != fresh.status)
        return where + ": status " + std::to_string(kept.status) + " with kept results, " +
               std::to_string(fresh.status) + " without: " + kept.err.substr(0, 400);
    if (kept.out != fresh.out) return where + ": the models differ";
    if (kept.err != fresh.err) {
        std::vector<std::string> a = splitLines(kept.err), b = splitLines(fresh.err);
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return where + ": trace line " + std::to_string(i + 1) + " is \"" +
               (i < a.size() ? a[i] : "") + "\" with kept results, \"" +
               (i < b.size() ? b[i] : "") + "\" without";
    }
    return "";
}

// Settings that change what a fill looks ahead on and how it ranks.
const std::vector<std::vector<std::string>> OPTION_SETS = {
    {},
    {"--pospts"},
    {"--nocomplpt", "--ptcache=1"},
    {"--heuristic=14,37,6,21,1013", "--combineheuristic=5,6,7,8,2", "--ptcache=3"},
    {"--cannotchoosecomplpt", "--heuristic=12,1000", "--combineheuristic=1,4"},
};

TEST(LookaheadReuseRuns, SameChoicesOnTheCorpus) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search", "");
    ASSERT_GT(programs.size(), 150u);
    size_t k = 0;
    for (const fs::path &program : sampled(programs)) {
        // The default settings on every program, one other setting in turn.
        for (const auto *options : {&OPTION_SETS[0], &OPTION_SETS[1 + k++ % 4]}) {
            std::string d = differences(*options, program);
            EXPECT_TRUE(d.empty()) << d;
        }
    }
}

// Random programs of up to 60 atoms: disjunctive rules with negation, constraints of up to
// three literals. Half of them have positive bodies only over lower atoms, so that no
// unfounded-set propagation is needed and results are kept; the rest may be recursive.
std::string randomProgram(RANDOM &random) {
    unsigned atoms = 8 + random.below(53);
    bool layered = random.chance(50);
    auto atom = [](unsigned a) { return "a" + std::to_string(a); };
    std::string text;
    unsigned rules = atoms / 2 + random.below(atoms);
    for (unsigned r = 0; r < rules; ++r) {
        unsigned heads = 1 + random.below(3);
        std::vector<unsigned> head;
        for (unsigned h = 0; h < heads; ++h)
            head.push_back(random.below(atoms));
        unsigned low = *std::min_element(head.begin(), head.end());
        for (size_t h = 0; h < head.size(); ++h)
            text += (h ? " v " : "") + atom(head[h]);
        std::vector<std::string> body;
        unsigned literals = random.below(4);
        for (unsigned l = 0; l < literals; ++l) {
            bool negative = random.chance(45);
            if (!negative && layered && low == 0) continue;
            unsigned a = !negative && layered ? random.below(low) : random.below(atoms);
            body.push_back((negative ? "not " : "") + atom(a));
        }
        for (size_t l = 0; l < body.size(); ++l)
            text += (l ? ", " : " :- ") + body[l];
        text += ".\n";
    }
    unsigned constraints = random.below(atoms / 2 + 1);
    for (unsigned c = 0; c < constraints; ++c) {
        unsigned literals = 1 + random.below(3);
        text += ":- ";
        for (unsigned l = 0; l < literals; ++l)
            text += (l ? ", " : "") + std::string(random.chance(30) ? "not " : "") +
                    atom(random.below(atoms));
        text += ".\n";
    }
    return text;
}

TEST(LookaheadReuseRuns, SameChoicesOnRandomPrograms) {
    TEMP_FOLDER folder("reuse-random");
    RANDOM random(3012);
    unsigned count = sampledCount(120);
    for (unsigned k = 0; k < count; ++k) {
        fs::path program =
            folder.write("random" + std::to_string(k) + ".kex", randomProgram(random));
        std::vector<std::string> options = OPTION_SETS[k % OPTION_SETS.size()];
        options.push_back(k % 3 == 0 ? "-n=1" : "-n=40");
        std::string d = differences(options, program, k % 2 == 1);
        EXPECT_TRUE(d.empty()) << d << "\n" << readFile(program);
    }
}

// Random programs over a domain of up to 12 values in the shapes users write with recursion
// and aggregates: a choice per value or per edge, reachability through the chosen edges (an
// atom that meets itself in its own rule), #count, #sum, #min and #max in rule bodies and
// constraints, in either guard and over sets that may be empty, and constraints that read the
// aggregates back; weak constraints on one or several levels, with ties, over choices, reached
// atoms and aggregates. Each kind alone or mixed.
std::string randomGroundedProgram(RANDOM &random, bool recursive, bool withAggregates, bool weak) {
    unsigned n = 2 + random.below(11);
    auto num = [](unsigned v) { return std::to_string(v); };
    std::string text = "d(1.." + num(n) + ").\n";
    for (unsigned x = 1; x <= n; ++x)
        for (unsigned k = 0; k < 3; ++k)
            if (random.chance(40)) text += "m(" + num(x) + "," + num(k) + ").\n";
    text += random.chance(50) ? "p(X) v q(X) :- d(X).\n" : "p(X) v q(X) :- d(X), not r(X).\n";
    if (recursive) {
        for (unsigned x = 1; x <= n; ++x)
            for (unsigned e = random.below(3); e > 0; --e)
                text += "edge(" + num(x) + "," + num(1 + random.below(n)) + ").\n";
        text += "in(X,Y) v out(X,Y) :- edge(X,Y).\nr(1).\nr(Y) :- r(X), in(X,Y).\n";
        if (random.chance(50)) text += "r(Y) :- r(X), p(Y), edge(Y,X).\n";
        if (random.chance(60)) text += ":- d(X), not r(X), p(X).\n";
        if (random.chance(30)) text += ":- in(X,Y), in(Y,X), X < Y.\n";
    }
    if (withAggregates) {
        const char *functions[] = {"#count", "#sum", "#min", "#max"};
        for (unsigned k = 0; k < 3; ++k) {
            std::string f = functions[random.below(4)];
            std::string set = "{X : p(X), m(X," + num(k) + ")}";
            std::string guard = num(1 + random.below(n / 2 + 1));
            std::string head = "a" + num(k);
            switch (random.below(4)) {
            case 0:
                text += head + " :- " + f + set + " >= " + guard + ".\n";
                break;
            case 1:
                text += head + " :- not " + f + set + " < " + guard + ".\n";
                break;
            case 2:
                text += ":- " + f + set + " > " + guard + ".\n";
                break;
            default:
                text += head + " :- " + guard + " <= " + f + set + " <= " + num(n) + ".\n";
            }
        }
        if (random.chance(50)) text += ":- d(G), #count{X : p(X), m(X,G)} > 1.\n";
        if (random.chance(40)) text += ":- not a0, not a1.\n";
        if (recursive && random.chance(50))
            text += "big :- #count{X : r(X)} > " + num(n / 2) + ".\n";
        if (recursive && random.chance(40)) text += "r(X) :- d(X), #sum{Y : in(Y,X)} > 2.\n";
    }
    if (weak) {
        unsigned levels = 1 + random.below(4);
        auto level = [&] { return num(1 + random.below(levels)); };
        text += ":~ p(X), m(X,K). [1:" + level() + "]\n";
        text += ":~ q(X). [" + num(random.below(3)) + ":" + level() + "]\n";
        if (random.chance(50)) text += ":~ p(X), not q(X), d(X), X < 3. [2:" + level() + "]\n";
        if (recursive) text += ":~ r(X), in(X,Y). [1:" + level() + "]\n";
        if (withAggregates) text += ":~ a0. [3:" + level() + "]\n:~ not a1. [1:1]\n";
    }
    return text;
}

TEST(LookaheadReuseRuns, SameChoicesOnRecursiveAggregateAndWeakPrograms) {
    TEMP_FOLDER folder("reuse-grounded");
    RANDOM random(shiftedSeed(3014));
    unsigned count = scaledRounds(120);
    for (unsigned k = 0; k < count; ++k) {
        // Recursive, aggregates, weak constraints, each alone, and all mixed.
        unsigned kind = k % 4;
        bool recursive = kind == 0 || kind == 3, aggregates = kind == 1 || kind == 3;
        bool weak = kind == 2 || kind == 3 || random.chance(20);
        fs::path program = folder.write("grounded" + std::to_string(k) + ".kex",
                                        randomGroundedProgram(random, recursive, aggregates, weak));
        ASSERT_EQ(tracedRun({"-n=1"}, program, false).status, 0) << readFile(program);
        // The default settings first, then the others in turn.
        for (const auto *options : {&OPTION_SETS[0], &OPTION_SETS[1 + k % 4]}) {
            std::vector<std::string> o = *options;
            o.push_back(k % 2 == 0 ? "-n=1" : "-n=30");
            std::string d = differences(o, program, k % 3 == 1);
            EXPECT_TRUE(d.empty()) << d << "\n" << readFile(program);
        }
    }
}

// A failed look-ahead that raises the cost starts an epoch: the steps after it rank against the
// raised cost, measured from the fill's starting cost, and the next fill, which starts from the
// raised cost, ranks them all again. Two faults once showed here, at the listing of the optimal
// models: a step whose items came only after the epoch began was left ranked against an epoch
// the next fill no longer had (a crash), and the fill's starting cost was kept without its
// levels, so that the raise counted from 0 and ranked those steps too low (other choices).
TEST(LookaheadReuseRuns, StepsRankedAfterAnEpochRankAgainAtTheNextFill) {
    TEMP_FOLDER folder("reuse-epoch");
    const char *programs[] = {
        "d(1..12).\n"
        "m(2,1). m(4,0). m(6,0). m(7,1). m(10,1). m(11,1).\n"
        "p(X) v q(X) :- d(X).\n"
        "edge(1,11). edge(10,11).\n"
        "in(X,Y) v out(X,Y) :- edge(X,Y).\n"
        "r(1).\n"
        "r(Y) :- r(X), in(X,Y).\n"
        "a0 :- 3 <= #sum{X : p(X), m(X,0)} <= 12.\n"
        "a1 :- not #count{X : p(X), m(X,1)} < 4.\n"
        ":~ p(X), m(X,K). [1:3]\n"
        ":~ r(X), in(X,Y). [1:1]\n"
        ":~ not a1. [1:1]\n",
        "d(1..9).\n"
        "m(1,0). m(2,1). m(3,0). m(3,1). m(4,0). m(6,0). m(6,2). m(9,2).\n"
        "p(X) v q(X) :- d(X).\n"
        "edge(4,1).\n"
        "r(1).\n"
        "r(Y) :- r(X), p(Y), edge(Y,X).\n"
        "a0 :- 2 <= #min{X : p(X), m(X,0)} <= 9.\n"
        "a2 :- #count{X : p(X), m(X,2)} >= 2.\n"
        ":- d(G), #count{X : p(X), m(X,G)} > 1.\n"
        ":~ p(X), m(X,K). [1:1]\n"
        ":~ q(X). [2:1]\n"
        ":~ p(X), not q(X), d(X), X < 3. [2:1]\n"
        ":~ a0. [3:1]\n",
    };
    for (const char *text : programs) {
        fs::path program = folder.write("epoch.kex", text);
        for (const char *n : {"-n=30", "-n=1"})
            EXPECT_EQ(differences({n}, program), "") << text;
    }
}

// Look-aheads that compared the cost with the best cost, kept while the run's state moves
// beside them, with every record recomputed at every fill. In "bound" x true leaves ":~ x, y."
// with y open, and the cost of a plus its weight passes the bound of 1, so y is made false:
// once a is chosen, the pass's failed look-ahead on m makes t true, after which both values of
// l fail at once; the search goes back to b without another fill, the cost falls to 0 and x
// true leaves y open. In "raised" a(7) true raises the cost, and a look-ahead that raises it
// compares every weak constraint left with one open literal: once y(2) is decided, ":~ x(2),
// y(2)." is one of them, and its weight brings the cost to the best.
TEST(LookaheadReuseRuns, RecordsThatComparedTheCostWithTheBestAreMadeAgain) {
    TEMP_FOLDER folder("reuse-bound");
    const std::pair<const char *, const char *> programs[] = {
        {"bound", "a v b.\n:~ a. [1:1]\nca1 :- a.\nca2 :- a.\nca3 :- a.\nca4 :- a.\ncb :- b.\n"
                  "l v nl.\ncn :- nl.\nm v t.\ng v ng.\n:- m, g, a.\n:- m, ng, a.\n"
                  "u v nu.\nv v nv.\n:- t, l, u.\n:- t, l, nu.\n:- t, nl, v.\n:- t, nl, nv.\n"
                  "x v nx.\ny v ny.\n:~ x, y. [1:1]\np v q.\n:- y, p.\n"},
        {"raised", "a(7) v b(7).\n:~ a(7). [2:1]\na(8) v b(8).\na(9) v b(9).\n:~ a(9). [2:1]\n"
                   ":- b(7), b(8).\n:- b(8), b(9).\nx(2) v nx(2).\ny(2) v ny(2).\n"
                   ":~ x(2), y(2). [3:1]\n:~ nx(2), ny(2). [2:1]\n"},
    };
    const std::vector<std::vector<std::string>> runs = {
        {"-costbound=1"}, {"-costbound=1", "-n=1"}, {"-costbound=2"}, {"-n=1"}, {}};
    for (const auto &[name, text] : programs) {
        fs::path program = folder.write(std::string(name) + ".kex", text);
        for (const auto &options : runs)
            EXPECT_EQ(differences(options, program, true), "");
    }
}

// The shapes the kept results are for, small: reachability through chosen edges, groups under
// a #count bound, independent disjunctions, the colouring of a random tree, a chain of two-atom
// disjunctions, many or few rules for one atom that a constraint needs, queens.
TEST(LookaheadReuseRuns, SameChoicesOnTheFamilies) {
    TEMP_FOLDER folder("reuse-families");
    RANDOM random(3013);
    std::string independent, tree, hub, queens;
    for (int i = 0; i < 40; ++i)
        independent += "sol(" + std::to_string(i) + ") v notsol(" + std::to_string(i) + ").\n";
    tree = "node(0..29).\ncol(red). col(green). col(blue).\n";
    for (unsigned i = 1; i < 30; ++i)
        tree += "e(" + std::to_string(random.below(i)) + "," + std::to_string(i) + ").\n";
    tree += "c(X,red) v c(X,green) v c(X,blue) :- node(X).\n:- e(X,Y), c(X,C), c(Y,C).\n";
    hub = "h(X) v nh(X) :- i(X).\no :- h(X).\n:- not o.\ni(1..25).\n:- h(X), h(Y), X < Y, "
          "Y < X + 3.\n";
    queens = "n(1..6).\nq(X,Y) v nq(X,Y) :- n(X), n(Y).\nrow(X) :- q(X,Y).\n:- n(X), not "
             "row(X).\n:- q(X,Y), q(X,Z), Y < Z.\n:- q(X,Y), q(Z,Y), X < Z.\n:- q(X,Y), q(Z,W), "
             "X < Z, #absdiff(X,Z,D), #absdiff(Y,W,D).\n";
    // Few supporting rules for the atom the constraint needs: a look-ahead's counters change
    // as its support count comes down to three, two, one.
    std::string fewSupports = "h(X) v nh(X) :- i(X).\no :- h(X).\n:- not o.\ni(1..5).\n"
                              "p v q :- nh(1).\n:- p, nh(2).\n";
    // Two-atom disjunctions in a chain: an atom is the partner of both its neighbours, so the
    // shortcut of one neighbour or the other takes it as supports come and go.
    std::string chain;
    for (int i = 1; i <= 14; ++i) {
        std::string a = "a" + std::to_string(i), next = "a" + std::to_string(i + 1);
        std::string b = "b" + std::to_string(i), c = "c" + std::to_string(i);
        chain += a + " v " + next + ".\n" + b + " v " + c + ".\n:- " + b + ", " + a + ", c" +
                 std::to_string(i + 1) + ".\n:- " + a + ", " + next + ", a" +
                 std::to_string(i + 2) + ".\n";
    }
    // Reachability through a choice per edge, every node reached: one large recursive
    // component whose sources move with every choice.
    std::string reach = "node(1..24).\nreached(1).\n";
    for (unsigned i = 1; i < 24; ++i)
        reach += "edge(" + std::to_string(i) + "," + std::to_string(i + 1) + ").\n";
    for (unsigned i = 0; i < 30; ++i)
        reach += "edge(" + std::to_string(1 + random.below(24)) + "," +
                 std::to_string(1 + random.below(24)) + ").\n";
    reach += "in(X,Y) v out(X,Y) :- edge(X,Y).\nreached(Y) :- reached(X), in(X,Y).\n"
             ":- node(X), not reached(X).\n";
    // Independent choices under weak constraints, on one level and on several.
    std::string weakOne, weakLevels;
    for (int i = 1; i <= 30; ++i) {
        std::string n = std::to_string(i);
        weakOne += "a(" + n + ") v b(" + n + ").\n:~ a(" + n + "). [1:1]\n";
        weakLevels += "a(" + n + ") v b(" + n + ").\n:~ a(" + n +
                      "). [1:" + std::to_string(1 + i % 5) + "]\n:~ b(" + n + "), a(" +
                      std::to_string(i % 30 + 1) + "). [" + std::to_string(i % 3) + ":1]\n";
    }
    // Reachability whose rule reads a guessed atom back through an edge: under "--pospts" a
    // failed look-ahead leaves q(15) must-be-true, and the rule for r(22) offers its head.
    std::string mbtBody = "d(22). e(1,15). e(19,5). e(21,8). e(21,19). e(22,8). e(22,15). "
                          "f(22).\nin(X,Y) v out(X,Y) :- e(X,Y).\np(X) v q(X) :- r(X).\nr(1).\n"
                          "r(Y) :- p(X), in(X,Y).\nr(Y) :- q(X), e(Y,X).\n"
                          ":- d(X), f(X), not r(X).\n";
    // Groups of four atoms, at most two chosen in each.
    std::string groups = "g(1..12).\nm(1..4).\npick(G,M) v nopick(G,M) :- g(G), m(M).\n"
                         ":- g(G), #count{M : pick(G,M)} > 2.\n";
    std::vector<std::pair<fs::path, std::vector<std::string>>> runs;
    for (const auto &[name, text] :
         std::vector<std::pair<std::string, std::string>>{{"reach", reach},
                                                          {"groups", groups},
                                                          {"mbt-body", mbtBody},
                                                          {"weak-one", weakOne},
                                                          {"weak-levels", weakLevels},
                                                          {"independent", independent},
                                                          {"chain", chain},
                                                          {"tree", tree},
                                                          {"hub", hub},
                                                          {"few", fewSupports},
                                                          {"queens", queens}}) {
        fs::path program = folder.write(name + ".kex", text);
        for (const auto &set : OPTION_SETS)
            for (const char *models : {"-n=1", "-n=25"}) {
                runs.emplace_back(program, set);
                runs.back().second.push_back(models);
            }
    }
    for (const auto &[program, options] : sampled(runs)) {
        std::string d = differences(options, program);
        EXPECT_TRUE(d.empty()) << d;
    }
}

} // namespace
