// The search part of the answer-set corpus through the kex executable: every propositional,
// ground, weak-constraint and aggregate program gives exactly the answer sets the independent
// solver found, each once, and with weak constraints each model comes as "Best model: " with the
// optimum cost, and with "-n=1" exactly one of those.
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// Whether every level of a cost "<[0:1],[0:2]>" is 0.
bool isZeroCost(const std::string &cost) {
    for (size_t open = cost.find('['); open != std::string::npos; open = cost.find('[', open + 1))
        if (cost.substr(open + 1, cost.find(':', open) - open - 1) != "0") return false;
    return true;
}

// The answer sets of a run in the corpus's form (sorted, then the cost line), or what went
// wrong in the way they were printed.
struct RUN_ANSWER {
    std::vector<std::string> answer; // the models, sorted, then the cost line
    std::vector<std::string> models; // the models alone, sorted
    std::string wrong;
};

RUN_ANSWER answerOf(const PROCESS_RESULT &r, bool weak, const std::string &expectedCost) {
    RUN_ANSWER a;
    PRINTED_ANSWERS got = printedAnswers(r.out);
    if (r.status != 0 || !r.err.empty())
        a.wrong += "status " + std::to_string(r.status) + ", standard error: " + r.err + "\n";
    for (const std::string &line : got.unexpected)
        a.wrong += "unexpected line: " + line + "\n";
    if (weak && !got.models.empty()) {
        if (!got.best) a.wrong += "models without \"Best model: \"\n";
        if (got.costs.size() != got.models.size()) a.wrong += "not one cost line per model\n";
    }
    if (!weak && (got.best || !got.costs.empty())) a.wrong += "a cost without weak constraints\n";
    a.models = got.models;
    std::sort(a.models.begin(), a.models.end());
    a.answer = a.models;
    // Every model has the optimum cost; a program that instantiation decides prints "<0>" when
    // nothing is violated.
    bool zero = isZeroCost(expectedCost);
    for (const std::string &c : got.costs)
        if (c != expectedCost && !(zero && c == "<0>"))
            a.wrong += "cost " + c + ", expected " + expectedCost + "\n";
    if (!got.costs.empty()) a.answer.push_back("cost " + expectedCost);
    return a;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const auto &l : lines)
        out += "  " + l + "\n";
    return out;
}

// Programs whose weak constraints have no ground instance at all, so that every answer set
// costs nothing.
bool everyModelOptimal(const fs::path &program) {
    static const char *const names[] = {"weak-003.kex", "weak-005.kex", "weak-007.kex",
                                        "weak-016.kex", "weak-027.kex"};
    std::string name = program.filename().string();
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

TEST(SearchCorpus, ExactAnswerSetsAndCosts) {
    std::vector<fs::path> programs;
    for (const char *prefix : {"prop-", "ground-", "weak-", "agg-"})
        for (const fs::path &p : corpusPrograms(corpusDir() / "search", prefix))
            programs.push_back(p);
    ASSERT_GT(programs.size(), 100u);
    programs = sampled(programs);
    for (const fs::path &program : programs) {
        std::vector<std::string> expected = splitLines(expectedAnswer(program));
        bool weak = program.filename().string().rfind("weak-", 0) == 0;
        std::string cost;
        if (!expected.empty() && expected.back().rfind("cost ", 0) == 0)
            cost = expected.back().substr(5);
        EXPECT_TRUE(weak ? !cost.empty() || expected.empty() : cost.empty())
            << program << ": a cost line belongs to weak constraints";
        PROCESS_RESULT all = runKexLimited({"-silent", program.string()});
        RUN_ANSWER got = answerOf(all, weak, cost);
        EXPECT_EQ(got.wrong, "") << program;
        if (everyModelOptimal(program)) {
            // Every answer set is optimal, but the corpus lists only the one the independent
            // solver stopped at: it must be among those printed.
            ASSERT_EQ(expected.size(), 2u) << program;
            EXPECT_NE(std::find(got.models.begin(), got.models.end(), expected[0]),
                      got.models.end())
                << program;
            continue;
        }
        EXPECT_EQ(got.answer, expected) << program << "\nprinted:\n"
                                        << joined(got.answer) << "expected:\n"
                                        << joined(expected);

        if (!weak) continue; // -n=1 with weak constraints: the best model without a second run
        PROCESS_RESULT first = runKexLimited({"-silent", "-n=1", program.string()});
        RUN_ANSWER one = answerOf(first, weak, cost);
        EXPECT_EQ(one.wrong, "") << program << " with -n=1";
        size_t possible = expected.size() - (cost.empty() ? 0 : 1);
        EXPECT_EQ(one.models.size(), std::min<size_t>(possible, 1)) << program << " with -n=1";
        if (one.models.size() == 1) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), one.models[0]), expected.end())
                << program << " with -n=1 printed " << one.models[0];
        }
    }
}

} // namespace
