// Runs of the kex executable that a case file cannot express.
#include "support/driver_test_util.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace kex::test;

TEST(Process, NoProgramNameAtAll) {
    // A caller may start the program with an empty argument vector: no crash, the usage names
    // the program "kex".
    char *const argv[] = {nullptr};
    PROCESS_RESULT r = runKex(argv);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "usage: kex {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n");
    EXPECT_NE(r.out.find("Specify -help for more detailed usage information."), std::string::npos);
}

TEST(Process, ProgramNameAsInvoked) {
    std::string name = "some/other/name";
    std::string option = "-silent";
    char *const argv[] = {name.data(), option.data(), nullptr};
    PROCESS_RESULT r = runKex(argv);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "usage: some/other/name {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n");
}

// A program file in a scratch folder of its own, removed at the end.
struct PROGRAM_FILE {
    TEMP_FOLDER folder;
    std::string path;
    PROGRAM_FILE(const std::string &name, const std::string &text)
        : folder("process-" + name), path(folder.write(name, text)) {}
};

TEST(Process, MemoryFollowsTheWeakConstraintLevelsInUse) {
    if (!MEMORY_LIMITS_WORK) GTEST_SKIP() << "no memory limit under the sanitizers";
    // Never violated: the cost bound and the violated cost still span every level up to it.
    PROGRAM_FILE never("never.kex", "a. :~ b. [1:999999999]");
    PROCESS_RESULT r = runKexAfter(limitMemory, {"-silent", "-costbound=_,1", never.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Best model: {a}\nCost ([Weight:Level]): <0>\n");
    // Violated in every model at the highest level the reader takes (the residual program only:
    // the cost line would list every level below it).
    PROGRAM_FILE top("top.kex", "a. :~ a. [1.5:999999999]");
    r = runKexAfter(limitMemory, {"-silent", "-instantiate", "-costbound=1", top.path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Process, DirectoryOnStandardInput) {
    PROCESS_RESULT r = runKexAfter([] { dup2(open("/", O_RDONLY), 0); }, {"-silent", "--"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Fatal error: the input could not be read.\n");
}

TEST(Process, OutOfMemoryEndsWithOneLine) {
    if (!MEMORY_LIMITS_WORK) GTEST_SKIP() << "no memory limit under the sanitizers";
    PROGRAM_FILE range("range.kex", "p(0..99999999).");
    PROGRAM_FILE ints("ints.kex", "q(X) :- #int(X).");
    PROGRAM_FILE banner("banner.kex", "a. p(0..99999999).");
    struct ROW {
        std::vector<std::string> args;
        const char *out;
    } rows[] = {
        {{"-silent", range.path}, ""},
        {{"-silent", "-N=99999999", ints.path}, ""},
        // What was printed before is flushed first.
        {{banner.path}, "KEX [build"},
    };
    for (const ROW &row : rows) {
        PROCESS_RESULT r = runKexAfter(limitMemory, row.args);
        EXPECT_EQ(r.status, 2) << row.args.back();
        EXPECT_EQ(r.err, "Fatal error: out of memory.\n");
        EXPECT_EQ(r.out.substr(0, std::strlen(row.out)), row.out);
    }
}

TEST(Process, OutputThatCannotBeWrittenIsAnError) {
    PROGRAM_FILE facts("facts.kex", "a. b.");
    PROGRAM_FILE none("none.kex", "a. :- a.");
    auto full = [] { dup2(open("/dev/full", O_WRONLY), 1); };
    auto closed = [] { close(1); };
    struct ROW {
        std::function<void()> setup;
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {full, {"-silent", facts.path}, 2},
        {closed, {"-silent", facts.path}, 2},
        {full, {facts.path}, 2}, // the banner and the model
        {full, {"-silent", "-instantiate", facts.path}, 2},
        {full, {"-silent", "missing.kex", facts.path}, 1}, // a reading error: no output at all
        {full, {"-help"}, 2},
        {full, {"-silent", none.path}, 0}, // nothing to write: nothing failed
    };
    for (const ROW &row : rows) {
        PROCESS_RESULT r = runKexAfter(row.setup, row.args);
        EXPECT_EQ(r.status, row.status) << row.args.front() << " " << row.args.back();
        if (row.status == 2) {
            EXPECT_NE(r.err.find("Fatal error: the output could not be written.\n"),
                      std::string::npos)
                << r.err;
        }
    }
}
