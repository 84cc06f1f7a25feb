// Ranking the candidates of a fill by keys changes nothing the search does.
//
// Keys against the comparisons they stand for: on random records, with and without costs, in
// the item and the counter form, every criterion (reversed now and then, the hard-wired one, the
// exceptions of 1, 3 and 5 that look at both candidates) and every combination type, each pair
// of candidates compares as GreaterEqualHeuristic compares it. The ranked items of a fill against
// the plain insertion, comparison by comparison with combined records: the same items in the same
// order after every insertion, for caches of one item up to more than the walk before halving.
//
// Whole runs: with the plain form (PlainCandidateOrder) and with keys, the search offers the same
// literal at every level and tries the same value of it first, prints the same models in the same
// order and the same -stats++ counters, on the search corpus and on random programs with ties,
// aggregates and weak constraints over many levels.
#include "search/cache.h"
#include "search/heuristic.h"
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
using INT = HeuristicCounters::INT;

// The criteria the comparisons know.
const unsigned VALID[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          12, 13, 14, 15, 16, 21, 29, 30, 31, 33, 34, 37};

// The fill the records of a test come from: the cost it started from, per slot, when the program
// has weak constraints.
struct FILL {
    bool costs = false;
    std::vector<uint64_t> base;
};

FILL randomFill(RANDOM &random) {
    FILL fill;
    fill.costs = random.chance(50);
    if (fill.costs)
        for (unsigned s = 1 + random.below(6); s > 0; --s)
            fill.base.push_back(random.chance(30)  ? 0
                                : random.chance(5) ? HEURISTIC_COST::MAX - random.below(2)
                                                   : random.below(4));
    return fill;
}

// A look-ahead's record: counts mostly small, so that candidates tie, and now and then near the
// limit, where sums and products saturate; costs only at the slots the look-ahead raised, and
// the weights it eliminated.
HeuristicCounters randomRecord(RANDOM &random, const FILL &fill) {
    HeuristicCounters h;
    auto value = [&]() -> INT {
        if (random.chance(4)) return INT64_MAX - random.below(3);
        if (random.chance(8)) return random.below(3000); // where 1024 a b meets a + b
        return random.below(3);
    };
    for (INT *v : {&h.mbtEliminated, &h.mbt2Eliminated, &h.mbt3Eliminated, &h.mbtIntroduced,
                   &h.mbt2Introduced, &h.mbt3Introduced, &h.satisfiedRules, &h.satisfiedRulesStrict,
                   &h.bodiesTrue, &h.atomsAssigned, &h.nonHCFRulesTrueBody, &h.nonHCFAtomsTrue})
        *v = random.chance(60) ? 0 : value();
    if (!fill.costs) return h;
    h.setCosts(true);
    for (uint32_t s = static_cast<uint32_t>(fill.base.size()); s-- > 0;) {
        if (random.chance(35))
            h.heuristicCost->push(
                {s, fill.base[s], HEURISTIC_COST::sum(fill.base[s], random.below(3))});
        if (random.chance(35)) h.eliminatedWCCost->push({s, 0, 1 + random.below(2)});
    }
    return h;
}

// A random sequence of criteria and combination types: a few positions, reversed now and then,
// the types list sometimes shorter (the missing ones are 0).
void randomCriteria(RANDOM &random, std::vector<unsigned> &criteria, std::vector<unsigned> &types) {
    criteria.clear();
    types.clear();
    for (unsigned k = 1 + random.below(5); k > 0; --k) {
        unsigned c = VALID[random.below(sizeof VALID / sizeof VALID[0])];
        criteria.push_back(c + 1000 * (random.chance(25) ? 1 + random.below(2) : 0));
        types.push_back(random.below(GreaterEqualHeuristic::MAX_COMBINATION + 1));
    }
    if (random.chance(15)) types.pop_back();
}

std::string shown(const std::vector<unsigned> &criteria, const std::vector<unsigned> &types,
                  const FILL &fill, bool itemForm) {
    return testing::PrintToString(criteria) + " " + testing::PrintToString(types) +
           (fill.costs ? " with costs" : "") + (itemForm ? " item form" : " counter form");
}

TEST(CandidateKeys, CompareAsTheCriteria) {
    RANDOM random(shiftedSeed(3610));
    for (unsigned round = 0, rounds = scaledRounds(600); round < rounds; ++round) {
        std::vector<unsigned> criteria, types;
        randomCriteria(random, criteria, types);
        FILL fill = randomFill(random);
        bool itemForm = random.chance(70);
        std::vector<HeuristicItem> items(7);
        for (size_t i = 0; i < items.size(); ++i) {
            HeuristicItem &item = items[i];
            if (i > 0 && random.chance(20)) {
                item = items[random.below(static_cast<unsigned>(i))]; // equal keys
            } else if (i > 0 && random.chance(15)) {
                item = items[i - 1]; // the records the other way round
                std::swap(item.literal, item.complement);
            } else {
                item.literal = randomRecord(random, fill);
                item.complement = randomRecord(random, fill);
            }
            item.hasComplement = itemForm;
        }
        CANDIDATE_KEYS keys;
        ASSERT_TRUE(keys.layout(criteria, types, itemForm, fill.costs));
        bool pairwise = false;
        for (unsigned c : criteria) {
            int sign = 1;
            unsigned index = GreaterEqualHeuristic::reduce(c, sign);
            if (index == 12) break;
            pairwise = pairwise || index == 1 || index == 3 || index == 5;
        }
        EXPECT_EQ(keys.ranked(), !pairwise);
        for (uint32_t i = 0; i < items.size(); ++i)
            keys.bind(i, &items[i].literal, itemForm ? &items[i].complement : nullptr);
        GreaterEqualHeuristic order(criteria, types);
        for (uint32_t x = 0; x < items.size(); ++x)
            for (uint32_t y = 0; y < items.size(); ++y) {
                if (x == y) continue;
                bool expected = itemForm ? order(items[x], items[y])
                                         : order(items[x].literal, items[y].literal);
                ASSERT_EQ(keys.atLeastAsGood(x, y), expected)
                    << "round " << round << ", " << x << " against " << y << ": "
                    << shown(criteria, types, fill, itemForm);
                ASSERT_EQ(keys.compare(x, y), -keys.compare(y, x)) << "round " << round;
            }
    }
}

TEST(CandidateKeys, InvalidIndicesLeaveTheComparisons) {
    const std::vector<unsigned> none;
    for (const std::vector<unsigned> &criteria :
         std::vector<std::vector<unsigned>>{{17}, {0, 1032}, {2, 4, 2020}, {999}}) {
        CANDIDATE_KEYS keys;
        EXPECT_FALSE(keys.layout(criteria, none, true, false)) << testing::PrintToString(criteria);
    }
    // The hard-wired criterion decides every comparison: an index after it is never reached.
    CANDIDATE_KEYS keys;
    std::vector<unsigned> decided = {0, 12, 17};
    EXPECT_TRUE(keys.layout(decided, none, true, true));
}

// Two orders of one fill's items: by keys and by the plain comparisons.
std::string items(const RANKED_ITEMS &r) {
    std::string s;
    for (size_t k = 0; k < r.size(); ++k)
        s += std::to_string(r[k].atom) + (r[k].negative ? "- " : " ");
    return s;
}

TEST(RankedItems, SameOrderAsComparisons) {
    RANDOM random(shiftedSeed(3611));
    const unsigned capacities[] = {1, 2, 5, 8, 9, 30, 200};
    for (unsigned round = 0, rounds = scaledRounds(400); round < rounds; ++round) {
        std::vector<unsigned> criteria, types;
        randomCriteria(random, criteria, types);
        // Types that all criteria share now and then, as with the default "--combinecomplpt".
        if (random.chance(40)) types.assign(criteria.size(), random.below(9));
        FILL fill = randomFill(random);
        bool itemForm = random.chance(70);
        unsigned capacity = capacities[random.below(7)];
        RANKED_ITEMS keyed, plain;
        keyed.start(criteria, types, itemForm, fill.costs, capacity, false);
        plain.start(criteria, types, itemForm, fill.costs, capacity, true);
        ASSERT_TRUE(keyed.byKeys());
        ASSERT_FALSE(plain.byKeys());
        // A few records, used again and again: runs of equal candidates.
        std::vector<HeuristicCounters> pool(2 + random.below(6));
        for (HeuristicCounters &h : pool)
            h = randomRecord(random, fill);
        for (unsigned fills = 1 + random.below(3); fills > 0; --fills) {
            keyed.clear();
            plain.clear();
            for (uint32_t a = 0, n = random.below(80); a < n; ++a) {
                const HeuristicCounters &L = pool[random.below(static_cast<unsigned>(pool.size()))];
                const HeuristicCounters &R = pool[random.below(static_cast<unsigned>(pool.size()))];
                bool negative = random.chance(30);
                keyed.insert(a, negative, L, itemForm ? &R : nullptr);
                plain.insert(a, negative, L, itemForm ? &R : nullptr);
                ASSERT_EQ(items(keyed), items(plain))
                    << "round " << round << ", capacity " << capacity << ", after " << a << ": "
                    << shown(criteria, types, fill, itemForm);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole runs

// A run in a child process: its models on standard output; the literals offered, the counts and
// the statistics on standard error.
PROCESS_RESULT tracedRun(const std::vector<std::string> &options, const fs::path &program,
                         bool plain) {
    std::vector<std::string> args = {"kex", "-silent", "-stats++"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    return runMainInChild(std::move(args), 60, [plain] {
        ChoiceTrace = stderr;
        PlainCandidateOrder = plain;
    });
}

unsigned searched = 0; // runs that reached the search and offered literals

// The first difference of the two runs of the program, or nothing.
std::string differences(const std::vector<std::string> &options, const fs::path &program) {
    PROCESS_RESULT keys = tracedRun(options, program, false);
    PROCESS_RESULT plain = tracedRun(options, program, true);
    std::string where = program.filename().string();
    for (const std::string &o : options)
        where += " " + o;
    if (keys.status != plain.status)
        return where + ": status " + std::to_string(keys.status) + " by keys, " +
               std::to_string(plain.status) + " by comparisons: " + keys.err.substr(0, 400);
    if (keys.out != plain.out) return where + ": the models differ";
    std::vector<std::string> a = splitLines(timeless(keys.err)),
                             b = splitLines(timeless(plain.err));
    if (a != b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return where + ": trace line " + std::to_string(i + 1) + " is \"" +
               (i < a.size() ? a[i] : "") + "\" by keys, \"" + (i < b.size() ? b[i] : "") +
               "\" by comparisons";
    }
    searched += plain.err.find("choice points ") != std::string::npos;
    return "";
}

// Settings that rank otherwise: criteria that look at both candidates, the hard-wired order
// plain and reversed, every combination type, the costs first, caches of one item and of more
// than the walk before halving, no complements, positive literals only.
const std::vector<std::vector<std::string>> RANKINGS = {
    {},
    {"--heuristic=1,3,5,7,8", "--combinecomplpt=1"},
    {"--heuristic=12", "--combinecomplpt=2"},
    {"--heuristic=6,1012", "--combinecomplpt=4"},
    {"--heuristic=14,37,6,21,1013", "--combineheuristic=5,6,7,8,3"},
    {"--heuristic=8,7,1000", "--combinecomplpt=7", "--ptcache=1"},
    {"--heuristic=16,29,30,31,33,34", "--ptcache=20"},
    {"--nocomplpt", "--heuristic=1005,7,8,12"},
    {"--pospts", "--cannotchoosecomplpt", "--heuristic=9,10,11,15,2021"},
};

TEST(CandidateOrderRuns, SameChoicesOnTheCorpus) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search", "");
    ASSERT_GT(programs.size(), 150u);
    searched = 0;
    size_t k = 0;
    for (const fs::path &program : sampled(programs)) {
        // The default settings on every program, another ranking in turn.
        for (const auto *options : {&RANKINGS[0], &RANKINGS[1 + k++ % (RANKINGS.size() - 1)]}) {
            std::string d = differences(*options, program);
            EXPECT_TRUE(d.empty()) << d;
        }
    }
    EXPECT_GT(searched, k) << "runs that searched, of " << 2 * k;
}

// A random program of the shapes users write: groups of symmetric choices (candidates that tie
// under every criterion), a count over a group, weak constraints on levels from one to a few
// hundred, some far apart and shared, with weights that tie; propositional rules whose atoms
// meet themselves or their strong negation, disjunctions, constraints, and now and then an empty
// group.
std::string randomProgram(RANDOM &random) {
    std::string text;
    unsigned groups = random.below(4), size = random.below(5);
    text += "g(1.." + std::to_string(groups) + "). m(1.." + std::to_string(size) + ").\n";
    text += "pick(G,M) v skip(G,M) :- g(G), m(M).\n";
    if (random.chance(50))
        text += ":- g(G), #count{M : pick(G,M)} > " + std::to_string(random.below(3)) + ".\n";
    if (random.chance(30)) text += ":- g(G), not #count{M : pick(G,M)} >= 1.\n";
    if (random.chance(60)) {
        // A level per member: the same for many, consecutive, or far apart.
        for (unsigned m = 1; m <= size; ++m) {
            unsigned l = random.chance(30) ? 1 : random.chance(50) ? m : 100 * m + random.below(9);
            text += "lev(" + std::to_string(m) + "," + std::to_string(l) + "). ";
        }
        text += "\n:~ pick(G,M), lev(M,L). [" + std::to_string(1 + random.below(2)) + ":L]\n";
        if (random.chance(40)) text += ":~ pick(G,M). [1:G]\n";
    }
    unsigned atoms = 3 + random.below(6);
    auto atom = [&] {
        std::string a = random.chance(10) ? "-p" : "p";
        return a.append(std::to_string(random.below(atoms)));
    };
    auto literal = [&] {
        std::string l = random.chance(35) ? "not " : "";
        return l.append(atom());
    };
    for (unsigned r = random.below(2 * atoms); r > 0; --r) {
        std::string head = atom(), first = head;
        for (unsigned h = random.below(3); h > 0; --h)
            head += " v " + (random.chance(15) ? first : atom());
        std::string body;
        for (unsigned l = random.below(3); l > 0; --l)
            body += (body.empty() ? "" : ", ") + (random.chance(15) ? first : literal());
        text += head + (body.empty() ? "" : " :- " + body) + ".\n";
    }
    for (unsigned c = random.below(3); c > 0; --c)
        text += ":- " + literal() + (random.chance(60) ? ", " + literal() : "") + ".\n";
    for (unsigned w = random.below(6); w > 0; --w)
        text += ":~ " + literal() + ". [" + std::to_string(1 + random.below(3)) + ":" +
                std::to_string(random.chance(20) ? 100 + random.below(300) : 1 + random.below(9)) +
                "]\n";
    return text;
}

TEST(CandidateOrderRuns, SameChoicesOnRandomPrograms) {
    TEMP_FOLDER folder("candidate-order");
    RANDOM random(shiftedSeed(3612));
    searched = 0;
    unsigned rounds = scaledRounds(150);
    for (unsigned k = 0; k < rounds; ++k) {
        std::string text = randomProgram(random);
        fs::path program = folder.write("random" + std::to_string(k) + ".kex", text);
        // The default first, then another ranking, with all models or the first.
        for (const auto *options : {&RANKINGS[0], &RANKINGS[1 + k % (RANKINGS.size() - 1)]}) {
            std::vector<std::string> args = *options;
            args.push_back(k % 3 == 0 ? "-n=1" : "-n=0");
            if (k % 4 == 1) args.push_back("-wctrace");
            std::string d = differences(args, program);
            ASSERT_TRUE(d.empty()) << d << "\n" << text;
        }
    }
    EXPECT_GT(searched, rounds) << "runs that searched, of " << 2 * rounds;
}

} // namespace
