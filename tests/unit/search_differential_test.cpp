// Every program of the search corpus and every program file of the end-to-end search cases
// gives the same answers under the default options and under each other model-check strategy
// ("-OMm=1", "-OMm=5", "-OMm=9"), the rule walk ("-OH-"), without unfounded-set propagation
// ("--noGUS") and with the partial checks forwards ("-OPf"): the same status, the same
// standard error and the same printed lines taken as a set, models with their atoms sorted.
// Each variant and each shard of the programs is a test of its own, so that the runs spread
// over the test jobs and a suite can pick single variants.
#include "support/search_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> VARIANTS[] = {{"-OMm=1"}, {"-OMm=5"},  {"-OMm=9"},
                                             {"-OH-"},   {"--noGUS"}, {"-OPf"}};
constexpr unsigned VARIANT_COUNT = sizeof VARIANTS / sizeof VARIANTS[0];
constexpr unsigned SHARDS = 3;

// The files of the end-to-end search cases ("=== file NAME" up to the next "=== " line),
// written out once for the whole process.
const std::vector<fs::path> &casePrograms() {
    static std::unique_ptr<TEMP_FOLDER> folder;
    static std::vector<fs::path> files;
    if (folder) return files;
    folder = std::make_unique<TEMP_FOLDER>("differential");
    std::vector<fs::path> cases;
    for (const auto &e : fs::directory_iterator(testsDir() / "e2e" / "cases" / "search"))
        if (e.path().extension() == ".case") cases.push_back(e.path());
    std::sort(cases.begin(), cases.end());
    for (const fs::path &c : cases) {
        std::string name, text;
        auto flush = [&] {
            if (!name.empty()) files.push_back(folder->write(c.stem().string() + "-" + name, text));
            name.clear();
            text.clear();
        };
        for (const std::string &line : splitLines(readFile(c))) {
            if (line.rfind("=== ", 0) == 0) {
                flush();
                if (line.rfind("=== file ", 0) == 0) name = line.substr(9);
            } else if (!name.empty()) {
                text += line + "\n";
            }
        }
        flush();
    }
    return files;
}

// What a run printed, in a form that does not depend on the order of the models.
std::string outcome(const PROCESS_RESULT &r) {
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(r.out)) {
        size_t brace = line.find('{');
        bool model = brace != std::string::npos && line.back() == '}';
        lines.push_back(model ? line.substr(0, brace) + sortedModel(line.substr(brace)) : line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text = "status " + std::to_string(r.status) + "\n" + r.err;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

class SearchDifferential : public ::testing::TestWithParam<std::tuple<unsigned, unsigned>> {};

TEST_P(SearchDifferential, SameAnswersAsTheDefault) {
    auto [variantIndex, shard] = GetParam();
    const std::vector<std::string> &variant = VARIANTS[variantIndex];
    std::vector<fs::path> programs = corpusPrograms(corpusDir() / "search");
    ASSERT_GT(programs.size(), 150u);
    const std::vector<fs::path> &cases = casePrograms();
    ASSERT_GT(cases.size(), 40u);
    programs.insert(programs.end(), cases.begin(), cases.end());
    programs = sampled(programs);
    for (size_t k = shard; k < programs.size(); k += SHARDS) {
        const std::string program = programs[k].string();
        PROCESS_RESULT plain = runKexLimited({"-silent", program});
        // A corpus program has answers to compare (some case programs end in a message).
        if (program.starts_with(corpusDir().string())) {
            EXPECT_EQ(plain.status, 0) << program << "\n" << plain.err;
            EXPECT_EQ(plain.err, "") << program;
        }
        std::string expected = outcome(plain);
        std::vector<std::string> args{"-silent"};
        args.insert(args.end(), variant.begin(), variant.end());
        args.push_back(program);
        EXPECT_EQ(outcome(runKexLimited(args)), expected) << program << " with " << variant[0];
    }
}

// Names such as "noGUS_shard2".
std::string legName(const ::testing::TestParamInfo<std::tuple<unsigned, unsigned>> &info) {
    std::string name;
    for (char c : VARIANTS[std::get<0>(info.param)][0])
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + "_shard" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Legs, SearchDifferential,
                         ::testing::Combine(::testing::Range(0u, VARIANT_COUNT),
                                            ::testing::Range(0u, SHARDS)),
                         legName);

} // namespace
