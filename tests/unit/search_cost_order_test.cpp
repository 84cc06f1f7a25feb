// The search keeps the order of its cost against the best cost up to date instead of comparing
// the two costs whole, and passes over the weak constraints that cannot reach the best cost:
// a faster form that must not change a single step. On the weak-constraint programs of the
// corpus and on random programs whose weak constraints spread over many, sparse and shared
// levels, a run with the plain comparisons (PlainCostComparisons) and a run with the kept order
// assume the same values in the same order and print the same output, statistics counters
// included, under the look-ahead, the rule walk, "-wctrace", "-costbound=" and "-n=1". The
// kept-order run also checks, after every propagation and every undo, the order and every weak
// constraint's inference against the whole comparison (the counter check mode).
//
// The look-ahead records keep their costs only at the levels where they differ from the cost
// their fill started from: on the same programs, and on random ones whose weak constraints use
// many more levels than a record holds inline, a run whose records hold every level
// (DenseHeuristicCosts) and a run with the sparse records make the same choices.
#include "search/generate.h"
#include "search/heuristic.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// The two forms a comparison runs: the plain cost comparisons against the kept order, or the
// look-ahead records with every level against the sparse records.
enum PAIR { COST_ORDER, COST_RECORDS };

PROCESS_RESULT runSearch(std::vector<std::string> args, PAIR pair, bool plain) {
    return runMainInChild(std::move(args), 60, [pair, plain] {
        if (pair == COST_ORDER) {
            PlainCostComparisons = plain;
            SearchCounterChecks = !plain;
        } else {
            DenseHeuristicCosts = plain;
        }
        ChoiceTrace = stderr; // every literal offered, and the counts at the end
    });
}

// A random program over the atoms p0, p1, ...: disjunctive rules, constraints and weak
// constraints on levels drawn from a few, some far apart, with weights that often tie. With
// many levels: more atoms and weak constraints, over up to forty levels, now and then sparse,
// and atoms that failed look-aheads make true.
std::string randomProgram(RANDOM &random, bool manyLevels = false) {
    unsigned atoms = manyLevels ? 6 + random.below(8) : 4 + random.below(6);
    auto atom = [&] { return std::string("p").append(std::to_string(random.below(atoms))); };
    auto literal = [&] {
        std::string s = random.chance(30) ? "not " : "";
        return s.append(atom());
    };
    auto body = [&](unsigned most) {
        std::string s;
        for (unsigned k = 1 + random.below(most); k > 0; --k)
            s += (s.empty() ? "" : ", ") + literal();
        return s;
    };
    static const unsigned spreads[][6] = {
        {1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6}, {1, 2, 2, 9, 9, 40}, {3, 7, 7, 12, 25, 25}};
    const unsigned *levels = spreads[random.below(4)];
    unsigned highest = manyLevels ? 9 + random.below(32) : 0;
    unsigned stride = manyLevels && random.chance(25) ? 1000 : 1;
    auto level = [&] {
        return manyLevels ? (1 + random.below(highest)) * stride : levels[random.below(6)];
    };
    std::string text;
    unsigned forcing = 0;
    for (unsigned k = 2 + random.below(atoms); k > 0; --k) {
        // A look-ahead on qN fails, and the value it forces makes a random atom true at the
        // level of the fill, with the weak constraints that atom violates. Between the rules,
        // so that candidates come both before and after qN.
        if (manyLevels && random.chance(30)) {
            std::string q = "q" + std::to_string(forcing), r = "r" + std::to_string(forcing++);
            text += atom() + " v " + q + ".\n" + r + " :- " + q + ".\n:- " + q + ", " + r + ".\n";
        }
        std::string head = atom();
        for (unsigned h = random.below(3); h > 0; --h)
            head += " v " + atom();
        text += head + (random.chance(60) ? " :- " + body(2) : "") + ".\n";
    }
    for (unsigned k = random.below(3); k > 0; --k)
        text += ":- " + body(3) + ".\n";

    for (unsigned k = manyLevels ? 10 + random.below(30) : 3 + random.below(8); k > 0; --k)
        text += ":~ " + body(2) + ". [" + std::to_string(1 + random.below(3)) + ":" +
                std::to_string(level()) + "]\n";
    return text;
}

// A cost bound for the program: a few levels bounded, the others not.
std::string costBound(RANDOM &random) {
    std::string s = "-costbound=";
    for (unsigned l = 0; l < 6; ++l) {
        if (l) s += ',';
        s += random.chance(50) ? std::string("_") : std::to_string(random.below(4));
    }
    return s;
}

unsigned searched = 0; // runs that reached the search (and wrote its counts)
unsigned forced = 0;   // of these, runs where failed look-aheads forced values

void expectSameSearch(const fs::path &program, const std::vector<std::string> &options,
                      PAIR pair = COST_ORDER) {
    std::vector<std::string> args{"kex", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    std::string shown = program.filename().string();
    for (const std::string &o : options)
        shown += " " + o;
    PROCESS_RESULT plain = runSearch(args, pair, true);
    PROCESS_RESULT kept = runSearch(args, pair, false);
    // Status 1: the weak constraints violated in every model exceed the cost bound.
    ASSERT_TRUE(plain.status == 0 || plain.status == 1) << shown << "\n" << plain.err;
    EXPECT_EQ(kept.status, plain.status) << shown << "\n" << kept.err;
    EXPECT_EQ(kept.err.find("counter check"), std::string::npos) << shown << "\n" << kept.err;
    EXPECT_EQ(kept.out, plain.out) << shown;
    EXPECT_EQ(timeless(kept.err), timeless(plain.err)) << shown;
    searched += plain.err.find("choice points ") != std::string::npos;
    static const std::regex failed("inconsistent [1-9]");
    forced += std::regex_search(plain.err, failed);
}

TEST(SearchCostOrder, CorpusWeakProgramsSearchAlike) {
    std::vector<fs::path> programs = sampled(corpusPrograms(corpusDir() / "search", "weak-"));
    ASSERT_GE(programs.size() * sampleStride(), 30u);
    for (size_t k = 0; k < programs.size(); ++k) {
        // Statistics of both searches on every program, and one other setting in turn.
        expectSameSearch(programs[k], {"-stats++"});
        static const std::vector<std::string> others[] = {
            {"-OH-", "-wctrace"}, {"-wctrace"}, {"-n=1"}, {"-OH-", "-n=0"}};
        expectSameSearch(programs[k], others[k % 4]);
    }
}

TEST(SearchCostOrder, RandomLevelsSearchAlike) {
    TEMP_FOLDER folder("cost-order");
    searched = 0;
    RANDOM random(shiftedSeed(2030));
    const unsigned rounds = scaledRounds(60);
    for (unsigned k = 0; k < rounds; ++k) {
        fs::path program =
            folder.write("random" + std::to_string(k) + ".kex", randomProgram(random));
        expectSameSearch(program, {"-stats++", "-wctrace"});
        expectSameSearch(program, {"-OH-", "-wctrace"});
        expectSameSearch(program, {costBound(random)});
        if (HasFailure()) {
            ADD_FAILURE() << "program:\n" << readFile(program);
            return;
        }
    }
    // Some programs are inconsistent or decided by the instantiation alone.
    EXPECT_GT(searched, rounds * 5 / 3) << "of " << 3 * rounds << " runs";
}

// The criteria and combinations that read the costs: the defaults (7 and 8 after the
// must-be-true counts), the costs first, the hard-wired order, and the combination types
// whose costs are sums, products and both.
const std::vector<std::string> COST_RANKINGS[] = {
    {"-stats++", "-wctrace"},
    {"--heuristic=7,8,0", "--combinecomplpt=1"},
    {"--heuristic=12", "--combinecomplpt=2"},
    {"--heuristic=8,7", "--combinecomplpt=7"},
    {"--heuristic=1007,0", "--combinecomplpt=3", "-n=1"},
    {"--nocomplpt", "--heuristic=8,7,0"},
    {"--heuristic=7,8", "--combinecomplpt=5"},
};

TEST(SearchCostRecords, CorpusWeakProgramsRankAlike) {
    std::vector<fs::path> programs = sampled(corpusPrograms(corpusDir() / "search", "weak-"));
    ASSERT_GE(programs.size() * sampleStride(), 30u);
    for (size_t k = 0; k < programs.size(); ++k) {
        expectSameSearch(programs[k], COST_RANKINGS[0], COST_RECORDS);
        expectSameSearch(programs[k], COST_RANKINGS[1 + k % 6], COST_RECORDS);
    }
}

TEST(SearchCostRecords, ManyLevelsRankAlike) {
    TEMP_FOLDER folder("cost-records");
    searched = forced = 0;
    RANDOM random(shiftedSeed(3030));
    const unsigned rounds = scaledRounds(70);
    for (unsigned k = 0; k < rounds; ++k) {
        fs::path program =
            folder.write("random" + std::to_string(k) + ".kex", randomProgram(random, true));
        expectSameSearch(program, COST_RANKINGS[0], COST_RECORDS);
        expectSameSearch(program, COST_RANKINGS[1 + k % 6], COST_RECORDS);
        expectSameSearch(program, COST_RANKINGS[1], COST_RECORDS);
        if (HasFailure()) {
            ADD_FAILURE() << "program:\n" << readFile(program);
            return;
        }
    }
    EXPECT_GT(searched, rounds * 10 / 7) << "of " << 3 * rounds << " runs";
    // The records made after a failed look-ahead start from a cost that moved.
    EXPECT_GT(forced, rounds * 2 / 7) << "of " << searched << " searches";
}

} // namespace
