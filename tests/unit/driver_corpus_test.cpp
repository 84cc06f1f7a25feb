// Every program of the answer-set corpus through the kex executable: its answer sets (and
// optimum cost) as the independent solver found them, status 0 and nothing on standard error.
// The programs are split into shards that run as tests of their own, in parallel.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// "<0>" (nothing violated) is the cost of zeros at every level.
std::string zeroCost(const std::string &expectedCost) {
    std::string out;
    bool weight = false;
    for (char ch : expectedCost) {
        if (weight && ch != ':') continue;
        weight = ch == '[';
        out += ch;
        if (weight) out += '0';
    }
    return out;
}

// Programs whose weak constraints have no ground instance at all.
bool everyModelOptimal(const fs::path &program) {
    static const char *const names[] = {"weak-003.kex", "weak-005.kex", "weak-007.kex",
                                        "weak-016.kex", "weak-027.kex"};
    std::string name = program.filename().string();
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

constexpr unsigned SHARDS = 4;

class CorpusAnswers : public ::testing::TestWithParam<unsigned> {};

TEST_P(CorpusAnswers, SameAnswerSetsAsTheIndependentSolver) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir());
    ASSERT_GT(programs.size(), 100u);
    for (const fs::path &program : sampled(shard(programs, GetParam(), SHARDS))) {
        PROCESS_RESULT r = runKex({"-silent", program.string()});
        EXPECT_EQ(r.status, 0) << program << "\n" << r.err;
        EXPECT_EQ(r.err, "") << program;
        std::vector<std::string> expected = splitLines(expectedAnswer(program));
        std::vector<std::string> got = answerOf(r.out);
        if (!got.empty() && got.back() == "cost <0>" && !expected.empty())
            got.back() = zeroCost(expected.back());
        if (everyModelOptimal(program)) {
            // Every answer set is optimal, but the corpus lists only the one the independent
            // solver stopped at: it must be among them, with the same cost.
            ASSERT_EQ(expected.size(), 2u) << program;
            EXPECT_NE(std::find(got.begin(), got.end(), expected[0]), got.end()) << program;
            EXPECT_EQ(got.empty() ? "" : got.back(), expected[1]) << program;
            continue;
        }
        EXPECT_EQ(got, expected) << program;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusAnswers, ::testing::Range(0u, SHARDS));

} // namespace
