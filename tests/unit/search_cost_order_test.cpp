// The search keeps the order of its cost against the best cost up to date instead of comparing
// the two costs whole, and passes over the weak constraints that cannot reach the best cost:
// a faster form that must not change a single step. On the weak-constraint programs of the
// corpus and on random programs whose weak constraints spread over many, sparse and shared
// levels, a run with the plain comparisons (PlainCostComparisons) and a run with the kept order
// assume the same values in the same order and print the same output, statistics counters
// included, under the look-ahead, the rule walk, "-wctrace", "-costbound=" and "-n=1". The
// kept-order run also checks, after every propagation and every undo, the order and every weak
// constraint's inference against the whole comparison (the counter check mode).
#include "driver/kx.h"
#include "search/generate.h"
#include "support/random.h"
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

PROCESS_RESULT runSearch(std::vector<std::string> args, bool plain) {
    return runCaptured([&] {
        alarm(60); // a run that never ends fails instead of hanging the suite
        PlainCostComparisons = plain;
        SearchCounterChecks = !plain;
        ChoiceTrace = stderr; // every literal offered, and the counts at the end
        std::vector<char *> argv;
        for (std::string &s : args)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::exit(kxMain(static_cast<int>(args.size()), argv.data()));
    });
}

// A random program over the atoms p0, p1, ...: disjunctive rules, constraints and weak
// constraints on levels drawn from a few, some far apart, with weights that often tie.
std::string randomProgram(RANDOM &random) {
    unsigned atoms = 4 + random.below(6);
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
    std::string text;
    for (unsigned k = 2 + random.below(atoms); k > 0; --k) {
        std::string head = atom();
        for (unsigned h = random.below(3); h > 0; --h)
            head += " v " + atom();
        text += head + (random.chance(60) ? " :- " + body(2) : "") + ".\n";
    }
    for (unsigned k = random.below(3); k > 0; --k)
        text += ":- " + body(3) + ".\n";
    for (unsigned k = 3 + random.below(8); k > 0; --k)
        text += ":~ " + body(2) + ". [" + std::to_string(1 + random.below(3)) + ":" +
                std::to_string(levels[random.below(6)]) + "]\n";
    return text;
}

// Standard error with the times made equal.
std::string timeless(const std::string &err) {
    static const std::regex time("[0-9]+\\.[0-9]{6}|(MC time *: )[^\n]*");
    return std::regex_replace(err, time, "T");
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

void expectSameSearch(const fs::path &program, const std::vector<std::string> &options) {
    std::vector<std::string> args{"kex", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(program.string());
    std::string shown = program.filename().string();
    for (const std::string &o : options)
        shown += " " + o;
    PROCESS_RESULT plain = runSearch(args, true);
    PROCESS_RESULT kept = runSearch(args, false);
    // Status 1: the weak constraints violated in every model exceed the cost bound.
    ASSERT_TRUE(plain.status == 0 || plain.status == 1) << shown << "\n" << plain.err;
    EXPECT_EQ(kept.status, plain.status) << shown << "\n" << kept.err;
    EXPECT_EQ(kept.err.find("counter check"), std::string::npos) << shown << "\n" << kept.err;
    EXPECT_EQ(kept.out, plain.out) << shown;
    EXPECT_EQ(timeless(kept.err), timeless(plain.err)) << shown;
    searched += plain.err.find("choice points ") != std::string::npos;
}

TEST(SearchCostOrder, CorpusWeakProgramsSearchAlike) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search", "weak-");
    ASSERT_GE(programs.size(), 30u);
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
    RANDOM random(2030);
    for (unsigned k = 0; k < 60; ++k) {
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
    EXPECT_GT(searched, 100u) << "of 180 runs";
}

} // namespace
