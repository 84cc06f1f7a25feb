// The counter check mode over the search corpus, through the whole run in a forked child: with
// SearchCounterChecks set every generator recomputes its counters and support counts after
// each propagation and each level close, and a difference ends the run with status 99.
#include "search/generate.h"
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kex;
using namespace kex::test;

namespace {

PROCESS_RESULT runChecked(std::vector<std::string> args) {
    return runMainInChild(std::move(args), 30, [] { SearchCounterChecks = true; });
}

// Four shards, so that the suite runs them side by side.
class SearchCounterCheck : public ::testing::TestWithParam<unsigned> {};

TEST_P(SearchCounterCheck, CorpusRunsWithConsistentCounters) {
    const unsigned shards = 4;
    std::vector<std::filesystem::path> programs = corpusPrograms(corpusDir() / "search");
    ASSERT_GT(programs.size(), 150u);
    programs = sampled(programs);
    for (size_t k = GetParam(); k < programs.size(); k += shards) {
        const std::filesystem::path &program = programs[k];
        // Every model (the whole search and its second run for the optimum), and on every
        // other program the well-founded mode, whose propagation leaves out some inferences.
        std::vector<const char *> modes{"-n=0"};
        if (k / shards % 2 == 0) modes.push_back("-wf");
        for (const char *mode : modes) {
            PROCESS_RESULT r = runChecked({"kex", "-silent", mode, program.string()});
            EXPECT_EQ(r.status, 0) << program << " " << mode << "\n" << r.err;
            EXPECT_EQ(r.err.find("counter check"), std::string::npos)
                << program << " " << mode << "\n"
                << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SearchCounterCheck, ::testing::Range(0u, 4u));

} // namespace
