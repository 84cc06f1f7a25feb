// The grounder's two body walks through the kex executable: backjumping (the default) and the
// chronological walk it is measured against (the kex-chronological executable) must give the
// same residual program, line for line, each line at most as often, on every program of the
// corpus and every program file of the end-to-end cases (but those of the termination check,
// which run forever unless the check refuses them).
#include "support/case_file.h"
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

std::map<std::string, int> lineCounts(const std::string &text) {
    std::map<std::string, int> m;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        ++m[line];
    return m;
}

PROCESS_RESULT runWalk(const std::vector<std::string> &args, bool chronological) {
    return chronological ? runKex(args, KEX_CHRONOLOGICAL_BINARY) : runKex(args);
}

// Runs the file with each walk, in its own folder so that relative names resolve.
void expectSameResidualProgram(const fs::path &file) {
    std::vector<std::string> args{"-silent", "-instantiate", file.string()};
    PROCESS_RESULT bj = runWalk(args, false);
    PROCESS_RESULT chrono = runWalk(args, true);
    EXPECT_EQ(bj.status, chrono.status) << file;
    EXPECT_EQ(bj.err, chrono.err) << file;
    auto b = lineCounts(bj.out), c = lineCounts(chrono.out);
    for (const auto &[line, n] : c)
        EXPECT_TRUE(b.count(line)) << file << ": only the chronological walk has " << line;
    for (const auto &[line, n] : b) {
        EXPECT_TRUE(c.count(line)) << file << ": only backjumping has " << line;
        EXPECT_LE(n, c[line]) << file << ": " << line;
    }
}

// The program files ("=== file NAME") of every case file, written into a scratch folder.
struct CASE_PROGRAMS {
    TEMP_FOLDER folder{"walks"};
    std::vector<fs::path> files;

    CASE_PROGRAMS() {
        unsigned count = 0;
        for (const auto &entry : fs::recursive_directory_iterator(testsDir() / "e2e" / "cases")) {
            if (entry.path().extension() != ".case") continue;
            std::string whole = readFile(entry.path());
            // The programs of the termination check's cases would never end without it.
            if (whole.find("-finitecheck") != std::string::npos) continue;
            std::vector<std::pair<std::string, CASE>> runs;
            std::string error;
            EXPECT_TRUE(parseCase(whole, runs, error)) << entry.path() << ": " << error;
            for (const auto &[name, text] : caseFiles(runs)) {
                std::string ext = fs::path(name).extension().string();
                if (ext != ".dl" && ext != ".kex") continue;
                files.push_back(folder.write(std::to_string(count++) + "/" + name, text));
            }
        }
    }
};

} // namespace

TEST(GroundingWalks, DecidedCorpus) {
    std::vector<fs::path> files = corpusPrograms(corpusDir() / "decided");
    ASSERT_FALSE(files.empty());
    for (const fs::path &f : sampled(files))
        expectSameResidualProgram(f);
}

// The search corpus by kind of program, to keep each test short.
class GroundingWalksSearch : public ::testing::TestWithParam<const char *> {};

TEST_P(GroundingWalksSearch, Corpus) {
    std::vector<fs::path> files = corpusPrograms(corpusDir() / "search", GetParam());
    ASSERT_FALSE(files.empty());
    for (const fs::path &f : sampled(files))
        expectSameResidualProgram(f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GroundingWalksSearch,
                         ::testing::Values("agg-", "ground-", "prop-", "weak-"));

// The case programs in shards that run as tests of their own, in parallel.
constexpr unsigned CASE_SHARDS = 4;

class GroundingWalksCases : public ::testing::TestWithParam<unsigned> {};

TEST_P(GroundingWalksCases, EndToEndCasePrograms) {
    CASE_PROGRAMS programs;
    ASSERT_FALSE(programs.files.empty());
    for (const fs::path &f : sampled(shard(programs.files, GetParam(), CASE_SHARDS)))
        expectSameResidualProgram(f);
}

INSTANTIATE_TEST_SUITE_P(Shards, GroundingWalksCases, ::testing::Range(0u, CASE_SHARDS));
