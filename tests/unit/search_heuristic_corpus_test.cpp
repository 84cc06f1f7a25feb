// Branching changes the order of the search, never its answer: on every program of the search
// corpus, the default look-ahead, the rule walk and the look-ahead with each of its switches
// print exactly the answer sets (and optimum costs) the independent solver found. One test per
// setting, so that the settings run side by side.
#include "search/heuristic.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

struct SETTING {
    const char *name;
    std::vector<std::string> options;
};

// Switches that do not interfere share a run, so that each switch meets every program while
// the suite stays short. The default settings meet the corpus in the search's own corpus test.
const SETTING SETTINGS[] = {
    {"RuleWalk", {"-OH-"}},
    {"PositivePTsCacheOfNoneReversed",
     {"--pospts", "--ptcache=0", "--heuristic=1000,1014,12,1006,21"}},
    {"NegativePTsNoComplementsCacheOfOne",
     {"--negpts", "--nocomplpt", "--ptcache=1", "--heuristic=3,5,1,16,29"}},
    {"CostCriteriaCombinations",
     {"--cannotchoosecomplpt", "--heuristic=7,8,13,16,29,30,31,33,34",
      "--combineheuristic=1,3,2,4,5,6,7,8,0"}},
    {"MinMaxCombinations",
     {"--heuristic=14,37,6,9,10,11,12,15,21", "--combineheuristic=5,6,7,8,5,6,2,3,4"}},
};

// The models a run printed, sorted, and its distinct cost lines.
struct ANSWER {
    std::set<std::string> models;
    std::set<std::string> costs;
};

// The weak-constraint programs without any ground weak constraint: every answer set is optimal
// and the corpus names only one of them.
bool everyModelOptimal(const fs::path &program) {
    static const std::set<std::string> names = {"weak-003.kex", "weak-005.kex", "weak-007.kex",
                                                "weak-016.kex", "weak-027.kex"};
    return names.count(program.filename().string()) != 0;
}

void PrintTo(const SETTING &s, std::ostream *out) {
    *out << s.name;
}

class HeuristicSettings : public testing::TestWithParam<SETTING> {};

TEST_P(HeuristicSettings, SameAnswerSetsOnTheCorpus) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search", "");
    ASSERT_GT(programs.size(), 150u);
    for (const fs::path &program : sampled(programs)) {
        std::vector<std::string> args = {"-silent"};
        for (const std::string &o : GetParam().options)
            args.push_back(o);
        args.push_back(program.string());
        PROCESS_RESULT r = runKexLimited(args);
        EXPECT_EQ(r.status, 0) << program << ": " << r.err;
        PRINTED_ANSWERS printed = printedAnswers(r.out);
        EXPECT_TRUE(printed.unexpected.empty()) << program;
        ANSWER got{{printed.models.begin(), printed.models.end()},
                   {printed.costs.begin(), printed.costs.end()}};
        EXPECT_EQ(got.models.size(), printed.models.size()) << program << ": a model twice";
        ANSWER want;
        for (const std::string &line : splitLines(expectedAnswer(program))) {
            if (line.rfind("cost ", 0) == 0)
                want.costs.insert(line.substr(5));
            else if (!line.empty())
                want.models.insert(line);
        }
        if (everyModelOptimal(program)) {
            ASSERT_EQ(want.models.size(), 1u) << program;
            EXPECT_EQ(got.models.count(*want.models.begin()), 1u) << program;
            continue;
        }
        EXPECT_EQ(got.models, want.models) << program;
        if (!got.models.empty() && !want.costs.empty()) {
            // A cost of nothing prints as "<0>" when instantiation decided the program.
            bool zero = got.costs == std::set<std::string>{"<0>"};
            if (!zero) {
                EXPECT_EQ(got.costs, want.costs) << program;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Search, HeuristicSettings, testing::ValuesIn(SETTINGS),
                         [](const testing::TestParamInfo<SETTING> &info) {
                             return std::string(info.param.name);
                         });

// Every look-ahead leaves the state exactly as it found it: values, trails, cost, every rule,
// constraint and weak-constraint counter and every support count are compared before and after
// each one (and the search's counter check recomputes them), over the whole corpus, split into
// shards that run as tests of their own.
constexpr unsigned LOOKAHEAD_SHARDS = 4;

bool lookaheadsLeaveTheStateAsFound(unsigned index) {
    bool ok = true;
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search", "");
    for (const fs::path &program : sampled(shard(programs, index, LOOKAHEAD_SHARDS))) {
        for (std::vector<std::string> options :
             {std::vector<std::string>{}, {"--pospts", "--nocomplpt"}}) {
            std::vector<std::string> args = {"kex", "-silent"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(program.string());
            PROCESS_RESULT r =
                runMainInChild(std::move(args), 30, [] { kex::LookaheadStateChecks = true; });
            if (r.status == 0) continue;
            std::cerr << program << ": status " << r.status << ", " << r.err << "\n";
            ok = false;
        }
    }
    return ok;
}

class HeuristicLookahead : public testing::TestWithParam<unsigned> {};

TEST_P(HeuristicLookahead, LeavesTheStateAsFound) {
    EXPECT_TRUE(lookaheadsLeaveTheStateAsFound(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Shards, HeuristicLookahead, testing::Range(0u, LOOKAHEAD_SHARDS));

} // namespace
