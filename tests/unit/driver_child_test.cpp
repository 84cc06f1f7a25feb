// The child run that computes the resumption level: the answers must not depend on how kex was
// started or on what its working folder holds, and a failing child must never lose a run.
#include "driver/child.h"
#include "model/failure.h"
#include "support/driver_test_util.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace kex;
using namespace kex::test;
namespace fs = std::filesystem;

namespace {

// The query needs level 1, which only the child can tell: at level 0 it has no answer.
const char *const CHASE = "person(a).\n"
                          "#exists{F} father(X,F) :- person(X).\n"
                          "person(F) :- father(X,F).\n"
                          "#exists{F} father(X,F), person(F)?\n";
const char *const TEMPORARY = "inpt____KEX____RSMP____OK.txt";

// A working folder of its own, holding the program, removed with everything in it.
struct FOLDER : TEMP_FOLDER {
    explicit FOLDER(const std::string &name) : TEMP_FOLDER("child-" + name) {
        write("prog.kex", CHASE);
    }
    // A test may leave the folder read-only, which would keep its files from going.
    ~FOLDER() { fs::permissions(path, fs::perms::owner_all, fs::perm_options::add); }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(path))
            names.insert(e.path().filename().string());
        return names;
    }
};

// kex with the given arguments in the folder, started by the given name: a path, or a bare
// name that execvp finds through PATH, which then names only kex's own folder.
PROCESS_RESULT runIn(const fs::path &folder, const std::string &name,
                     std::vector<std::string> args) {
    std::vector<char *> argv;
    std::string program = name;
    argv.push_back(program.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string dir = folder.string();
    std::string path = fs::path(KEX_BINARY).parent_path().string();
    return runCaptured([&] {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("PATH", path.c_str(), 1);
        execvp(program.c_str(), argv.data());
    });
}

void expectAnswer(const PROCESS_RESULT &r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a\n");
    EXPECT_EQ(r.err, "");
}

} // namespace

TEST(ChildRun, BareNameThroughPathFromAnotherFolder) {
    FOLDER folder("bare");
    PROCESS_RESULT r = runIn(folder.path, "kex", {"-silent", "-brave", "prog.kex"});
    expectAnswer(r);
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"prog.kex"}));
}

TEST(ChildRun, ReadOnlyFolder) {
    FOLDER folder("readonly");
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
    expectAnswer(runIn(folder.path, KEX_BINARY, {"-silent", "-brave", "prog.kex"}));
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"prog.kex"}));
}

TEST(ChildRun, TwoRunsAtOnceInOneFolder) {
    FOLDER folder("twice");
    // Both start before either is waited for.
    std::string dir = folder.path.string();
    auto start = [&](const std::string &outName) {
        std::string out = (folder.path.parent_path() / outName).string();
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            if (fd < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(126);
            dup2(in, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(KEX_BINARY, KEX_BINARY, "-silent", "-brave", "prog.kex", nullptr);
            _exit(127);
        }
        return std::make_pair(pid, out);
    };
    std::string tag = std::to_string(getpid());
    auto first = start("kex-child-" + tag + "-first.txt");
    auto second = start("kex-child-" + tag + "-second.txt");
    for (const auto &[pid, out] : {first, second}) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(readFile(out), "a\n");
        fs::remove(out);
    }
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"prog.kex"}));
}

TEST(ChildRun, PlantedFileAndLinkAreLeftAlone) {
    FOLDER withFile("planted-file");
    withFile.write(TEMPORARY, "keep me\n");
    expectAnswer(runIn(withFile.path, KEX_BINARY, {"-silent", "-brave", "prog.kex"}));
    EXPECT_EQ(readFile(withFile.path / TEMPORARY), "keep me\n");

    FOLDER withLink("planted-link");
    withLink.write("victim.txt", "precious\n");
    fs::create_symlink("victim.txt", withLink.path / TEMPORARY);
    expectAnswer(runIn(withLink.path, KEX_BINARY, {"-silent", "-brave", "prog.kex"}));
    EXPECT_TRUE(fs::is_symlink(withLink.path / TEMPORARY));
    EXPECT_EQ(fs::read_symlink(withLink.path / TEMPORARY), fs::path("victim.txt"));
    EXPECT_EQ(readFile(withLink.path / "victim.txt"), "precious\n");
    EXPECT_EQ(withLink.entries(), (std::set<std::string>{"prog.kex", "victim.txt", TEMPORARY}));
}

TEST(ChildRun, TheLevelComesBackThroughThePipe) {
    // A text far beyond a pipe's capacity: the parent writes it all before it reads.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "filler_RSMP(" + std::to_string(i) + ").\n";
    text += "rsmp_RSMP(7).\nrsmp_RSMP(X)?\n";
    testing::internal::CaptureStderr();
    std::optional<int> level = childResumptionLevel(KEX_BINARY, text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(level, 7);
}

// The caller warns, naming the level it uses in place of the child's.
TEST(ChildRun, FailingChildGivesNoLevel) {
    struct ROW {
        const char *name;
        const char *path;
        std::string text;
        std::string childErr; // what reaches standard error
    };
    const ROW rows[] = {
        {"no executable", "/nonexistent/kex", "rsmp_RSMP(1).\nrsmp_RSMP(X)?\n",
         "/nonexistent/kex: No such file or directory\nAn error has occurred\n"},
        // The reader's complaint names a line of the generated text, not of the user's input:
        // it is not shown.
        {"text rejected", KEX_BINARY, "rsmp_RSMP(1 :- .\nrsmp_RSMP(X)?\n", ""},
        {"internal error", KEX_BINARY, "p(X) :- X = #max{Y : q(Y)}.\nq(a).\nrsmp_RSMP(X)?\n", ""},
        {"no number", KEX_BINARY, "rsmp_RSMP(a).\nrsmp_RSMP(X)?\n", ""},
        {"no answer", KEX_BINARY, "r.\nrsmp_RSMP(X)?\n", ""},
    };
    for (const ROW &row : rows) {
        testing::internal::CaptureStderr();
        std::optional<int> level = childResumptionLevel(row.path, row.text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(level, std::nullopt) << row.name;
        EXPECT_EQ(err, row.childErr) << row.name;
    }
}

TEST(ChildRun, ChildThatCannotStartEndsWithTheChildStatus) {
    char answer[64] = "stale";
    testing::internal::CaptureStderr();
    int status = systemCallTo("/nonexistent/kex", "p.\n", answer, sizeof answer);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EXIT_STATUS_CHILD_FAILED);
    EXPECT_STREQ(answer, "") << "no output: nothing of the buffer's old text is left";
}
