// The grounder's body walks compared. Backjumping (the default) and the chronological walk it
// is measured against (the kex-chronological executable) must give the same residual program,
// line for line, each line at most as often, on every program of the corpus and every program
// file of the end-to-end cases (but those of the termination check, which run forever unless the
// check refuses them). The walk with the delta filter and the walk without it must be the same
// walk: the same residual program in the same order, the same models in the same order and the
// same statistics, on the corpus, the case programs and random recursive programs.
#include "support/case_file.h"
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/random.h"
#include "support/sample.h"
#include "support/search_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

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

// ---------------------------------------------------------------------------------------------
// The delta filter

namespace {

// A run of the entry point in a child: with the delta filter off (the reference), or on and
// narrowing ranges from the given length on (0: every range, so that small programs take each
// of its paths).
PROCESS_RESULT filterRun(const std::vector<std::string> &options, const fs::path &file, bool filter,
                         unsigned narrowFrom) {
    std::vector<std::string> args{"kex", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file.string());
    return runMainInChild(std::move(args), 60, [filter, narrowFrom] {
        kex::OptionGroundingDeltaFilter = filter;
        kex::OptionGroundingNarrowFrom = narrowFrom;
    });
}

// The first difference between the runs with and without the filter, or nothing.
std::string filterDifference(const std::vector<std::string> &options, const fs::path &file,
                             unsigned narrowFrom = 0) {
    PROCESS_RESULT with = filterRun(options, file, true, narrowFrom);
    PROCESS_RESULT without = filterRun(options, file, false, narrowFrom);
    std::string where = file.string();
    for (const std::string &o : options)
        where += " " + o;
    if (with.status != without.status)
        return where + ": status " + std::to_string(with.status) + " with the filter, " +
               std::to_string(without.status) + " without";
    for (auto [a, b, stream] : {std::tuple{with.out, without.out, "output"},
                                std::tuple{timeless(with.err), timeless(without.err), "errors"}}) {
        if (a == b) continue;
        std::vector<std::string> x = splitLines(a), y = splitLines(b);
        size_t i = 0;
        while (i < x.size() && i < y.size() && x[i] == y[i])
            ++i;
        return where + ": " + stream + " line " + std::to_string(i + 1) + " is \"" +
               (i < x.size() ? x[i] : "") + "\" with the filter, \"" + (i < y.size() ? y[i] : "") +
               "\" without";
    }
    return "";
}

// The residual program; the models in order with the statistics.
const std::vector<std::vector<std::string>> FILTER_RUNS = {{"-instantiate"}, {"-stats++"}};

// Recursive programs as users write them: closures and reachability over deep chains, wide
// random graphs and trees, with several recursive literals, tests (comparisons, negation,
// bound literals) between the literals, any argument order, disjunction, constraints and weak
// constraints. The bodies are shuffled, so that the written order (-OGo0) puts the delta literal
// anywhere. Without builtins when withoutBuiltins is set, so that -OGo0 and -OGo1 accept them.
std::string recursiveProgram(RANDOM &random, unsigned nodes, bool withoutBuiltins) {
    std::string text = "#maxint = " + std::to_string(2 * nodes + 2) + ".\n";
    std::set<std::pair<unsigned, unsigned>> edges;
    switch (random.below(4)) {
    case 0: // a chain
        for (unsigned i = 1; i < nodes; ++i)
            edges.insert({i, i + 1});
        break;
    case 1: // wide: several edges out of every node
        for (unsigned i = 1; i < nodes; ++i)
            for (unsigned k = 1 + random.below(4); k > 0; --k)
                edges.insert({i, 1 + random.below(nodes)});
        break;
    case 2: // a tree
        for (unsigned i = 2; i <= nodes; ++i)
            edges.insert({1 + random.below(i - 1), i});
        break;
    default:
        for (unsigned k = 0; k < 2 * nodes; ++k)
            edges.insert({1 + random.below(nodes), 1 + random.below(nodes)});
    }
    for (auto [a, b] : edges)
        text += "e(" + std::to_string(a) + "," + std::to_string(b) + ").\n";
    text += "d(1.." + std::to_string(nodes) + ").\n";
    unsigned step = 2 + random.below(4);
    for (unsigned i = 1; i <= nodes; i += step)
        text += "m(" + std::to_string(i) + ").\n";
    for (unsigned i = 1; i < nodes; i += 7)
        text += "w(" + std::to_string(i) + "," + std::to_string(i * 3 % nodes + 1) + ").\n";
    text += "k(a). k(b). r(1). v(a,1). v(b,2). q(2).\n";
    if (random.chance(50)) text += "r(" + std::to_string(1 + random.below(nodes)) + ").\n";
    if (random.chance(40)) text += "r(X) v nr(X) :- m(X), e(X,X).\nr(X) v nr(X) :- w(X,1).\n";
    const std::vector<const char *> plain = {
        "r(Y) :- r(X), e(X,Y), d(Y).",
        "r(Y) :- r(X), e(Y,X).",
        "r(Y) :- e(X,Y), r(X), not m(Y).",
        "t(X,Y) :- r(X), e(X,Y).",
        "t(X,Z) :- t(X,Y), e(Y,Z).",
        "t(X,Z) :- t(X,Y), t(Y,Z).",
        "t(X,Z) :- e(Z,Y), t(X,Y), not m(Z).",
        "t(Y,X) :- t(X,Y), d(X), m(Y).",
        "t(X,Y) :- t(Y,X), e(X,Y).",
        "t(Y,Z) :- e(Y,X), t(X,Z), m(Z).",
        "r(Y) :- t(X,Y), r(X).",
        "r(Y) v q(Y) :- r(X), e(X,Y), not m(X).",
        "q(Y) :- q(X), e(X,Y), not r(Y).",
        "q(X) :- d(X), not r(X), m(X).",
        "r(X) :- q(X), e(X,X).",
        "u(X,Y) :- e(X,Y), m(X).",
        "u(Y,Z) :- u(X,Y), e(Y,Z), d(Z).",
        "p(X,Y,Z) :- e(X,Y), e(Y,Z), m(X).",
        "p(Y,Z,W) :- p(X,Y,Z), e(Z,W), d(W).",
        "r(Z) :- p(X,Y,Z), r(X), r(Y).",
        "s(f(X)) :- r(X), m(X).",
        "s(f(Y)) :- s(f(X)), e(X,Y).",
        "r(X) :- s(f(X)), e(X,Y), r(Y).",
        "c(Y) :- r(X), e(X,Y), not c(X).",
        "v(Z,Y) :- k(Z), e(X,Y), v(Z,X).",
        "v(Z,Y) :- v(Z,X), e(Y,X), k(Z), not m(Y).",
        "v(Z,Y) :- k(Z), e(X,Y), m(Y), v(Z,X), not w(X,Y).",
        "v(Z,Y) :- v(Z,X), v(W,X), e(X,Y), k(W).",
        "r(Y) :- e(Y,X), r(X), not m(X).",
        "q(Y) :- k(Z), e(X,Y), q(X), not w(X,Y).",
        "t(X,Z) :- k(W), t(X,Y), v(W,Z), e(Y,Z), not m(Z).",
        "r(Z) :- r(X), e(X,Y), e(Y,Z), m(Y), d(Z).",
    };
    const std::vector<const char *> builtins = {
        "r(Y) :- r(X), e(X,Y), Y > X.",
        "r(Y) :- r(X), e(X,Y), X != Y, d(X).",
        "u(X,Z) :- u(X,Y), u(Y,Z), X < Z.",
        "t(X,Y) :- e(X,Y), Y = X + 1.",
        "r(Y) :- r(X), e(X,Y), #succ(X,Y).",
        "r(Y) :- r(X), e(Y,X), Y < X.",
        "t(X,Z) :- d(Z), t(X,Y), e(Y,Z), X != Z.",
    };
    std::vector<const char *> forms = plain;
    if (!withoutBuiltins) forms.insert(forms.end(), builtins.begin(), builtins.end());
    for (unsigned k = 2 + random.below(7); k > 0; --k) {
        std::string rule = forms[random.below(static_cast<unsigned>(forms.size()))];
        if (random.chance(70)) {
            // The body's literals in another written order.
            size_t neck = rule.find(":-");
            std::vector<std::string> literals;
            std::string literal;
            int depth = 0;
            for (char ch : rule.substr(neck + 2, rule.size() - neck - 3)) {
                depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
                if (ch == ',' && depth == 0) {
                    literals.push_back(literal);
                    literal.clear();
                } else if (ch != ' ' || !literal.empty()) {
                    literal += ch;
                }
            }
            literals.push_back(literal);
            for (size_t i = literals.size(); i > 1; --i)
                std::swap(literals[i - 1], literals[random.below(static_cast<unsigned>(i))]);
            rule = rule.substr(0, neck + 2);
            for (size_t i = 0; i < literals.size(); ++i)
                rule += (i ? ", " : " ") + literals[i];
            rule += ".";
        }
        text += rule + "\n";
    }
    if (random.chance(30)) text += ":- r(X), q(X), m(X).\n";
    if (random.chance(30)) text += ":~ q(X), e(X,Y). [1:1]\n";
    return text;
}

// The orders, the projection off, and the runs of FILTER_RUNS with a few models.
const std::vector<std::vector<std::string>> RANDOM_FILTER_RUNS = {
    {"-instantiate"},
    {"-instantiate", "-OGo0"},
    {"-instantiate", "-OGo1"},
    {"-instantiate", "-ORp-"},
    {"-n=4"},
    {"-stats++", "-n=2", "-OGo0"},
};

} // namespace

// The same walk on every corpus program: residual program, models and statistics.
class DeltaFilterCorpus : public ::testing::TestWithParam<const char *> {};

TEST_P(DeltaFilterCorpus, SameWalk) {
    std::string kind = GetParam();
    std::vector<fs::path> files =
        corpusPrograms(corpusDir() / (kind == "strat-" ? "decided" : "search"), kind);
    ASSERT_FALSE(files.empty());
    for (const fs::path &f : sampled(files))
        for (const std::vector<std::string> &options : FILTER_RUNS) {
            std::string d = filterDifference(options, f);
            EXPECT_TRUE(d.empty()) << d;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeltaFilterCorpus,
                         ::testing::Values("strat-", "agg-", "ground-", "prop-", "weak-"));

// Random recursive programs, small ones with every range narrowed and larger ones with the
// filter's own thresholds.
TEST(DeltaFilterRandom, SameWalk) {
    TEMP_FOLDER folder("delta-filter");
    RANDOM random(shiftedSeed(4471));
    unsigned rounds = scaledRounds(24);
    for (unsigned k = 0; k < rounds; ++k) {
        bool large = k % 4 == 3;
        unsigned nodes = large ? 64 + random.below(100) : 6 + random.below(30);
        std::string text = recursiveProgram(random, nodes, random.chance(50));
        fs::path file = folder.write("p" + std::to_string(k) + ".kex", text);
        for (const std::vector<std::string> &options : RANDOM_FILTER_RUNS) {
            std::string d = filterDifference(options, file, large ? 32 : 0);
            EXPECT_TRUE(d.empty()) << d << "\n" << text;
        }
    }
}
