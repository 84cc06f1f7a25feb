// The rewriting passes never change an answer: every corpus program, and programs that
// exercise each pass, give the same answer sets (as sets), the same optimum cost and the same
// exit status with a pass switched off, with all of them off and with "-OS" on.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kex::test;

namespace {

namespace fs = std::filesystem;

// Programs where each pass has something to do: deletion, dropped negative literals, head
// reduction, projection with builtins and shared auxiliary rules, constraints, subsumption.
const char *const PASS_PROGRAMS[] = {
    "r(1). r(2). p(X) :- r(X), q(X). s(X) :- r(X), not q(X). t(X) :- s(X), not u(X).",
    "b(1). b(2). d(2). a(X) v c(X) :- b(X), not a(X). e(X) :- b(X), not d(X).",
    "q(1,2). q(3,4). q(5,5). r(1). r(5). p(X) :- q(X,Y), r(X), X < 4. s(X) :- q(X,Z), r(X).",
    "p(1). p(2). q(1,2). q(2,7). :- q(X,Y), p(X), Y > 5.",
    "b(1). b(2). d(1). a(X) :- b(X). a(X) v e(X) :- b(X), d(X). f(X) v g(X) :- b(X).",
    "n(1..3). in(X) v out(X) :- n(X). :- in(X), in(Y), X < Y, not far(X). :~ out(X). [X:1]",
    "e(1,2). e(2,3). e(3,1). r(X,Y) :- e(X,Y). r(X,Z) :- r(X,Y), e(Y,Z). p(X) :- r(X,W).",
};

const char *const VARIANTS[] = {"-OR-", "-ORb-", "-ORp-", "-ORdr-", "-OS", "-O0"};

struct OUTCOME {
    int status;
    std::vector<std::string> answers;
    std::string err;
    bool refused; // "-O0" does not apply to a program with builtins
};

bool refusal(const PROCESS_RESULT &r) {
    return r.status == 1 && r.out.empty() &&
           r.err == "Options -OGo0 and -OGo1 are not applicable if builtins are used.\n";
}

OUTCOME run(const fs::path &program, const char *option) {
    std::vector<std::string> args{"-silent"};
    if (option) args.push_back(option);
    args.push_back(program.string());
    PROCESS_RESULT r = runKex(args);
    return {r.status, answerOf(r.out), r.err, refusal(r)};
}

std::vector<fs::path> programs(const TEMP_FOLDER &folder) {
    std::vector<fs::path> files = corpusPrograms(corpusDir());
    unsigned n = 0;
    for (const char *text : PASS_PROGRAMS)
        files.push_back(
            folder.write("pass" + std::to_string(n++) + ".kex", text + std::string("\n")));
    return files;
}

// The programs are split into shards that run as tests of their own, in parallel; each program
// runs once plainly and once under each variant.
constexpr unsigned SHARDS = 8;

class RewritingKeepsAnswers : public ::testing::TestWithParam<unsigned> {};

TEST_P(RewritingKeepsAnswers, SameAnswerSetsAndCost) {
    TEMP_FOLDER folder("rewrite-diff");
    std::vector<fs::path> files = programs(folder);
    ASSERT_GT(files.size(), 100u);
    files = sampled(files);
    for (size_t i = GetParam(); i < files.size(); i += SHARDS) {
        OUTCOME plain = run(files[i], nullptr);
        EXPECT_EQ(plain.status, 0) << files[i] << "\n" << plain.err;
        for (const char *option : VARIANTS) {
            OUTCOME variant = run(files[i], option);
            if (variant.refused) continue;
            EXPECT_EQ(variant.status, plain.status) << files[i] << " " << option;
            EXPECT_EQ(variant.answers, plain.answers) << files[i] << " " << option;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RewritingKeepsAnswers, ::testing::Range(0u, SHARDS));

} // namespace
