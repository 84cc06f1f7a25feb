// The option pass and the parsers of option values.
#include "driver/globals.h"
#include "driver/options.h"
#include "model/term.h"
#include "support/reset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace kex;

namespace {

// The warning readNumberOption gives when it rejects a value for -N= with the bounds 0 and
// 999999999. The option name inside it follows the call's first argument, as the -plancache= case
// shows.
const char *const NUMBER_WARNING = "Argument to -N=<n> must be an integer between 0 and 999999999 "
                                   "(inclusive) - ignored.\n";

// Runs the option pass over the arguments and returns what it wrote on standard error.
std::string readArgs(std::vector<std::string> args, MAIN_SETTINGS &settings,
                     OPTIONS_RESULT *result = nullptr) {
    // argv[0] is the program name, as in a real start, so the count passed is one more than the
    // list. The program string and the by-value args outlive the call, so the char pointers stay
    // valid.
    std::vector<char *> argv;
    std::string program = "kex";
    argv.push_back(program.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    // Standard error is captured around the option pass alone, so the returned text holds only its
    // warnings.
    testing::internal::CaptureStderr();
    OPTIONS_RESULT r = readOptions(static_cast<int>(argv.size()), argv.data(), settings);
    // result may be null when the caller wants only the warnings.
    if (result) *result = r;
    return testing::internal::GetCapturedStderr();
}

// The option pass and the banner write and read the process-wide settings: each test starts
// from their defaults and leaves them so, whatever it switched on.
class OptionPass : public testing::Test {
protected:
    // Resetting both before and after keeps a failing test from leaving settings such as
    // OptionFrontend or FPlan for the next one.
    void SetUp() override { test::resetDriverLayer(); }
    void TearDown() override { test::resetDriverLayer(); }
};

// The banner tests share that reset because they change OptionVerbosity, which printLogo reads.
class Banner : public OptionPass {};

} // namespace

// Every row starts the destination at 7, so 7 afterwards means the value was rejected. An empty
// value reads as 0 and a leading plus is accepted. Values past the upper bound, too long for an
// int, negative, with trailing text, or a lone blank are all rejected with the warning.
TEST(NumberOptions, AcceptsOnlyNumbersInRange) {
    struct ROW {
        const char *argument;
        int expected; // the value left in the destination, which starts at 7
        bool warns;
    } rows[] = {
        {"-N=42", 42, false},
        {"-N=", 0, false},
        {"-N=+5", 5, false},
        {"-N=999999999", 999999999, false},
        {"-N=1000000000", 7, true},
        {"-N=12345678901", 7, true},
        {"-N=99999999999999999999", 7, true},
        {"-N=-1", 7, true},
        {"-N=5x", 7, true},
        {"-N=x", 7, true},
        {"-N= ", 7, true},
    };
    for (const ROW &row : rows) {
        int destination = 7;
        testing::internal::CaptureStderr();
        // The result is true for every row, including the rejected ones, because each argument
        // carries the option's name.
        EXPECT_TRUE(readNumberOption("-N=", row.argument, destination, 0, 999999999));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(destination, row.expected) << row.argument;
        EXPECT_EQ(err, row.warns ? NUMBER_WARNING : "") << row.argument;
    }
    int destination = 7;
    // An argument under another name gives false and leaves the destination as it was.
    EXPECT_FALSE(readNumberOption("-N=", "-kernel=3", destination, 0, 999999999));
    EXPECT_EQ(destination, 7);
    // The same parser on an unsigned destination: -2 is rejected, not wrapped to a large unsigned
    // value, and 3 stays.
    unsigned plain = 3;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(readNumberOption("-plancache=", "-plancache=-2", plain, 0u, 999999999u));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Argument to -plancache=<n> must be an integer between 0 and 999999999 "
              "(inclusive) - ignored.\n");
    EXPECT_EQ(plain, 3u);
}

// Each row gives the text, the numbers the sequence should end with, and the exact warnings. An
// empty result also brings the empty-specification warning, as the ',' row shows.
TEST(NumberLists, HeuristicSpecifications) {
    struct ROW {
        const char *text;
        std::vector<unsigned> expected;
        const char *warning;
    } rows[] = {
        {"1,2,3", {1, 2, 3}, ""},
        {"1,2,", {1, 2}, "Warning: Heuristic specification terminated by comma.\n"},
        {"", {}, "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {"3;4", {3}, "Warning: Heuristic specification contains a bad delimiter: ';'\n"},
        // After a number only digits are skipped: the blank before 2 becomes the delimiter.
        {"1, 2", {1, 2}, "Warning: Heuristic specification contains a bad delimiter: ' '\n"},
        {"+5,6", {5}, "Warning: Heuristic specification contains a bad delimiter: '+'\n"},
        {"7,x", {7}, "Warning: Heuristic specification is bad: 'x'\n"},
        {",",
         {},
         "Warning: Heuristic specification is bad: ','\n"
         "Warning: Empty heuristic specification. Using default heuristic.\n"},
        {"4294967297", {1}, ""}, // kept modulo 2^32, as the unsigned conversion does
    };
    // A fresh sequence for each row, so the expected list is exactly what that text adds.
    for (const ROW &row : rows) {
        std::vector<unsigned> sequence;
        testing::internal::CaptureStderr();
        ParseHeuristicSpecification(row.text, 0, sequence);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.warning) << row.text;
        EXPECT_EQ(sequence, row.expected) << row.text;
    }
    // Values append to what the sequence holds, from the offset on.
    std::vector<unsigned> sequence{9};
    // 12 is the length of "--heuristic=", so parsing starts at the first digit, and the 9 already
    // there stays in front.
    ParseHeuristicSpecification("--heuristic=1,2", 12, sequence);
    EXPECT_EQ(sequence, (std::vector<unsigned>{9, 1, 2}));
    // Appended after the three entries already held, the default specification adds ten entries to
    // reach 13.
    ParseHeuristicSpecification(heuristicSequenceDefault, 0, sequence);
    EXPECT_EQ(sequence.size(), 13u);
}

// parseCostBound reads comma-separated 64-bit bounds, where _ stands for NO_COST_BOUND. A digit
// straight after _ is reported as a bad delimiter. 2^64 - 2 is kept as it is, but 2^64, one past
// the largest 64-bit value, becomes NO_COST_BOUND without a warning.
TEST(NumberLists, CostBounds) {
    struct ROW {
        const char *text;
        std::vector<uint64_t> expected;
        const char *warning;
    } rows[] = {
        {"5,_,7", {5, NO_COST_BOUND, 7}, ""},
        {"_", {NO_COST_BOUND}, ""},
        {"", {}, "Warning: Empty costbound specification. Using default costbound.\n"},
        {"1,", {1}, "Warning: costbound specification terminated by comma.\n"},
        {"_5", {NO_COST_BOUND}, "Warning: costbound specification contains a bad delimiter: '5'\n"},
        {"2;3", {2}, "Warning: costbound specification contains a bad delimiter: ';'\n"},
        {"x",
         {},
         "Warning: costbound specification is bad: 'x'\n"
         "Warning: Empty costbound specification. Using default costbound.\n"},
        // Entries are 64-bit; one too large even for that is no bound, not a wrapped small one.
        {"4294967296", {4294967296u}, ""},
        {"18446744073709551614", {18446744073709551614u}, ""},
        {"18446744073709551616", {NO_COST_BOUND}, ""},
    };
    // Bounds start empty for each row and standard error is captured only around the parse, so
    // each row checks exactly that text's entries and warnings.
    for (const ROW &row : rows) {
        std::vector<uint64_t> bounds;
        testing::internal::CaptureStderr();
        parseCostBound(row.text, bounds);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.warning) << row.text;
        EXPECT_EQ(bounds, row.expected) << row.text;
    }
}

// The names go into a set, so the repeated p collapses, and the empty piece between two commas is
// kept as the empty name. An empty text adds nothing.
TEST(Filters, CommaListsOfNames) {
    std::set<std::string> names;
    ParseFilteredPredicates("p,,-q,p,", names);
    EXPECT_EQ(names, (std::set<std::string>{"", "-q", "p"}));
    std::set<std::string> none;
    ParseFilteredPredicates("", none);
    EXPECT_TRUE(none.empty());
}

// Options and file names mix freely, and each file argument counts toward inputFiles. A later
// frontend option replaces an earlier one, while values it does not touch, such as FPlan from -FP,
// stay.
TEST_F(OptionPass, LaterOptionsOverrideEarlierOnes) {
    MAIN_SETTINGS settings;
    EXPECT_EQ(readArgs({"-FP", "-brave", "f.dl", "-n=3", "g.dl"}, settings), "");
    EXPECT_EQ(OptionFrontend, FRONTEND_BRAVE);
    EXPECT_EQ(FPlan, 4); // left over from -FP
    EXPECT_EQ(settings.inputFiles, 2u);
    EXPECT_EQ(settings.modelLimit, 3u);

    // settings is reused without a reset, so this pass starts from the values above. -FR comes
    // last and wins, and FDiag is 0 afterwards.
    readArgs({"-brave", "-FDsingle", "-FR"}, settings);
    EXPECT_EQ(OptionFrontend, FRONTEND_REITER_DIAGNOSIS);
    EXPECT_EQ(FDiag, 0);

    // -FPcheck=2 switches to the planning frontend with FPlan 1 and FPcheck 1. A second -FPcheck=3
    // leaves FPcheck at 1.
    readArgs({"-FPcheck=2"}, settings);
    EXPECT_EQ(OptionFrontend, FRONTEND_PLANNING_K);
    EXPECT_EQ(FPlan, 1);
    EXPECT_EQ(FPcheck, 1);
    readArgs({"-FPcheck=3"}, settings);
    EXPECT_EQ(FPcheck, 1); // kept
    readArgs({"-cautious"}, settings);
    EXPECT_EQ(OptionFrontend, FRONTEND_CAUTIOUS);
}

TEST_F(OptionPass, ModelLimitAndSwitches) {
    MAIN_SETTINGS settings;
    // -n=-1 ends as 4294967295, while -n=all and the non-numeric -n=abc both give 0.
    readArgs({"-n=-1"}, settings);
    EXPECT_EQ(settings.modelLimit, 4294967295u);
    readArgs({"-n=all"}, settings);
    EXPECT_EQ(settings.modelLimit, 0u);
    readArgs({"-n=abc"}, settings);
    EXPECT_EQ(settings.modelLimit, 0u);

    // Each switch sets its own flag: -OM- sets noModelChecks, a bare -- sets readStdin, and the
    // two --print options combine their bits in dumps.
    readArgs(
        {"-det", "-instantiate", "--depgraph", "-OM-", "--", "--print-idb", "--print-interpret"},
        settings);
    EXPECT_TRUE(settings.det && settings.instantiate && settings.depgraph &&
                settings.noModelChecks && settings.readStdin);
    EXPECT_EQ(settings.dumps, unsigned(DUMP_IDB | DUMP_INTERPRET));

    // Repeated -costbound options append: "1,_" then "3" give 1, NO_COST_BOUND, 3, and
    // OptionCostBound is switched on.
    readArgs({"-costbound=1,_", "-costbound=3"}, settings);
    EXPECT_TRUE(OptionCostBound);
    EXPECT_EQ(settings.costBound, (std::vector<uint64_t>{1, NO_COST_BOUND, 3}));
}

TEST_F(OptionPass, OptimisationGroups) {
    MAIN_SETTINGS settings;
    // -O0 with -ORb leaves basic rewriting and the delete-rules rewrite on. Projection rewriting,
    // grounding propagation, reordering and disjunctive magic sets are off.
    readArgs({"-O0", "-ORb"}, settings);
    EXPECT_TRUE(OptionBasicRewrite);
    EXPECT_TRUE(OptionRewriteDeleteRules); // -O0 sets it
    EXPECT_FALSE(OptionProjectionRewrite);
    EXPECT_FALSE(OptionGroundingProp);
    EXPECT_EQ(OptionGroundingReorder, 0u);
    EXPECT_FALSE(OptionDisjunctiveMagicSets);

    // After this pass reordering is 2, and the explicit magic-sets flag, disjunctive magic sets
    // and subsumption checking are on. The optimised variant is off.
    readArgs({"-OR", "-OGp", "-OGo2", "-ODMS+", "-OODMS-"}, settings);
    EXPECT_TRUE(OptionBasicRewrite && OptionProjectionRewrite && OptionGroundingProp);
    EXPECT_EQ(OptionGroundingReorder, 2u);
    EXPECT_TRUE(OptionMagicSetsExplicit && OptionDisjunctiveMagicSets &&
                OptionSubsumptionCheckingAfterDMS);
    EXPECT_FALSE(OptionOptimizedDisjunctiveMagicSets);

    // -OMS- clears the three disjunctive magic-set flags.
    readArgs({"-OMS-"}, settings);
    EXPECT_FALSE(OptionDisjunctiveMagicSets || OptionSubsumptionCheckingAfterDMS ||
                 OptionOptimizedDisjunctiveMagicSets);
    EXPECT_TRUE(OptionMagicSetsExplicit); // nothing clears it
}

TEST_F(OptionPass, EndingOptionsStopTheReading) {
    MAIN_SETTINGS settings;
    OPTIONS_RESULT result;
    testing::internal::CaptureStdout();
    // An unknown option ends the pass with OPTIONS_END_BAD, so -wait after it is never read.
    readArgs({"-silent", "-zzz", "-wait"}, settings, &result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, OPTIONS_END_BAD);
    EXPECT_FALSE(OptionWait); // after the bad option

    testing::internal::CaptureStdout();
    // -h ends the pass with OPTIONS_END_OK and prints help that includes the line of default
    // optimisation options.
    readArgs({"-h"}, settings, &result);
    std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, OPTIONS_END_OK);
    EXPECT_NE(help.find("Default options: -OR -ORdr -OGp -OGo2 -OGs -OH\n\n"), std::string::npos);
}

TEST_F(Banner, BuildLineFormat) {
    OptionVerbosity = 0;
    testing::internal::CaptureStdout();
    // At verbosity 0 only the build line and an empty line are printed, and the argument "% "
    // becomes the line's prefix.
    printLogo("% ");
    std::string banner = testing::internal::GetCapturedStdout();
    // "% KEX [build ZUL/", the date as "Mmm dd yyyy" (day padded with a blank), three blanks,
    // the compiler, "]" and an empty line.
    const std::string head = "% KEX [build ZUL/";
    ASSERT_EQ(banner.rfind(head, 0), 0u) << banner;
    // The eleven characters after the head are the date. They are checked by shape, since the
    // value changes with each build.
    std::string date = banner.substr(head.size(), 11);
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(date[0])) &&
                std::islower(static_cast<unsigned char>(date[1])) &&
                std::islower(static_cast<unsigned char>(date[2])) && date[3] == ' ' &&
                (date[4] == ' ' || digit(date[4])) && digit(date[5]) && date[6] == ' ' &&
                digit(date[7]) && digit(date[8]) && digit(date[9]) && digit(date[10]))
        << date;
    std::string rest = banner.substr(head.size() + 11);
    // At least seven characters must remain: three blanks, one compiler character, and "]" with
    // two newlines.
    ASSERT_GE(rest.size(), 7u);
    EXPECT_EQ(rest.substr(0, 3), "   ");
    EXPECT_NE(rest[3], ' '); // exactly three blanks before the compiler
    EXPECT_EQ(rest.substr(rest.size() - 3), "]\n\n");
}

TEST_F(Banner, VerboseExcerptIsTheFirstThreeParagraphs) {
    // At verbosity 1 a licence excerpt follows the build line and its empty line.
    OptionVerbosity = 1;
    testing::internal::CaptureStdout();
    printLogo("");
    std::string banner = testing::internal::GetCapturedStdout();
    OptionVerbosity = 0;
    std::string license = licenseText();
    // Paragraphs of the licence without the empty lines between them.
    std::string excerpt;
    size_t start = 0;
    // Each of the first three paragraphs is cut at the next blank line and ended with a single
    // newline.
    for (int i = 0; i < 3; ++i) {
        size_t end = license.find("\n\n", start);
        excerpt += license.substr(start, end - start) + "\n";
        start = end + 2;
    }
    // Adding 3 skips "]" and the two newlines that close the build line. The rest must be the
    // excerpt plus one more empty line.
    size_t afterBanner = banner.find("]\n\n") + 3;
    EXPECT_EQ(banner.substr(afterBanner), excerpt + "\n");
}

TEST_F(Banner, LicenseIsMitWithTheKexDevelopers) {
    std::string license = licenseText();
    EXPECT_EQ(license.rfind("MIT License\n\nCopyright (c) the KEX developers\n\n", 0), 0u);
    EXPECT_NE(license.back(), '\n');
}
