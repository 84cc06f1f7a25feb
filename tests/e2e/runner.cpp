// End-to-end cases kept as data.
//
// Each *.case file under the cases folder is one run of kex:
//
//     # comment lines
//     args: -silent prog.kex          the command line after the program name
//     compare: sets                   optional: exact (default) or sets
//     normalize: REGEX                optional, repeatable: matches become "<*>" before comparing
//     readback: no                    optional: the residual program is not read back (why:
//                                     in a comment; see residualReadBack)
//     stdout-to: /dev/full            optional: standard output goes to this file instead (a
//                                     full disk); the captured output is then empty
//     === file prog.kex               a file written into the run's working folder
//     ...
//     === stdin                       optional standard input
//     === stdout                      expected standard output (absent: empty)
//     === stderr                      expected standard error (absent: empty)
//     === status                      expected exit status (absent: 0)
//
// A file may hold a table of runs: each line "=== case NAME" starts one, which inherits
// everything given before the first such line and may then set its own headers ("normalize:"
// adds to the inherited patterns) and sections (a section replaces the inherited one; a file
// of the same name replaces the inherited file). Each run is a test of its own, FILE/NAME.
// One empty line just before an "=== case" line separates the runs and belongs to no section.
//
// With "compare: sets" a line holding a model ("{a, b}", possibly after a label such as
// "Best model: ") has its atoms sorted, and the lines of each stream are compared as a
// multiset: models come in the order instantiation and search meet them. A line
// "Diagnosis: h1 h2" has its hypotheses sorted the same way, and so have the literals of a
// plan's "STATE n: ", "ACTIONS: " and "PLAN...: " lines (each step of a plan line on its own,
// its "  COST: " left as it is).
//
// What a run with "-instantiate" prints must read back as a program: every such run that ends
// with status 0 also reads its standard output back (see residualReadBack).
#include "support/case_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
// g++ 12 with the sanitizers warns falsely inside the standard regex code it inlines here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kex::test;

namespace {

struct RESULT {
    std::string out, err;
    int status = -1;
};

RESULT run(const CASE &c, const TEMP_FOLDER &folder) {
    for (const auto &[name, content] : c.files)
        folder.write(name, content);
    folder.write(".stdin", c.stdinText);
    const fs::path &dir = folder.path;
    std::vector<std::string> args = splitArgs(c.args);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        FILE *in = freopen(".stdin", "r", stdin);
        const char *outName = c.stdoutTo.empty() ? ".stdout" : c.stdoutTo.c_str();
        FILE *out = freopen(outName, "w", stdout);
        FILE *err = freopen(".stderr", "w", stderr);
        if (!in || !out || !err) _exit(127);
        std::vector<char *> argv;
        std::string program = KEX_BINARY;
        argv.push_back(program.data());
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        alarm(120);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RESULT r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = readFile(dir / ".stdout");
    r.err = readFile(dir / ".stderr");
    return r;
}

std::string applyNormalize(std::string s, const std::vector<std::string> &patterns) {
    for (const auto &p : patterns)
        s = std::regex_replace(s, std::regex(p), "<*>");
    return s;
}

// A residual program is program text: what a successful "-instantiate" run printed is read
// back (and instantiated, which needs no search), and any message or failure is returned.
// "-satlike" writes atoms as numbers, and the dumps of "--print-..." are no program text.
std::string residualReadBack(const CASE &c, const RESULT &r, const TEMP_FOLDER &folder) {
    std::vector<std::string> args = splitArgs(c.args);
    auto has = [&](const std::string &a) {
        return std::find(args.begin(), args.end(), a) != args.end();
    };
    bool dump = std::any_of(args.begin(), args.end(),
                            [](const std::string &a) { return a.rfind("--", 0) == 0; });
    if (!c.readBack || r.status != 0 || !has("-instantiate") || has("-satlike") || dump) return "";
    CASE back;
    back.args = "-silent -instantiate .residual.kex";
    back.files.emplace_back(".residual.kex", r.out);
    RESULT again = run(back, folder);
    if (again.status == 0 && again.err.empty()) return "";
    return again.err + "status " + std::to_string(again.status) + "\n" + r.out;
}

class E2E_TEST : public ::testing::Test {
public:
    E2E_TEST(fs::path file, CASE c, std::string runName)
        : file(std::move(file)), c(std::move(c)), runName(std::move(runName)) {}
    void TestBody() override {
        TEMP_FOLDER folder("e2e-" + file.stem().string() + (runName.empty() ? "" : "-" + runName));
        RESULT r = run(c, folder);
        std::string readBack = residualReadBack(c, r, folder);
        std::string out = applyNormalize(r.out, c.normalize);
        std::string err = applyNormalize(r.err, c.normalize);
        std::string wantOut = applyNormalize(c.stdoutText, c.normalize);
        std::string wantErr = applyNormalize(c.stderrText, c.normalize);
        if (c.sets) {
            EXPECT_EQ(canonical(wantOut), canonical(out)) << "stdout of " << file;
            EXPECT_EQ(canonical(wantErr), canonical(err)) << "stderr of " << file;
        } else {
            EXPECT_EQ(wantOut, out) << "stdout of " << file;
            EXPECT_EQ(wantErr, err) << "stderr of " << file;
        }
        EXPECT_EQ(c.status, r.status) << "status of " << file;
        EXPECT_EQ(readBack, "") << "the residual program of " << file << " does not read back";
    }

private:
    fs::path file;
    CASE c;
    std::string runName;
};

// A case file that cannot be read fails as a test of its own.
class BROKEN_CASE : public ::testing::Test {
public:
    explicit BROKEN_CASE(std::string message) : message(std::move(message)) {}
    void TestBody() override { FAIL() << message; }

private:
    std::string message;
};

// The name of the one test that the filter selects, or empty when it may select several.
std::string singleTest() {
    const std::string filter = ::testing::GTEST_FLAG(filter);
    if (filter.empty() || filter.find_first_of("*?:-") != std::string::npos) return {};
    return filter;
}

// Whether a file's tests, FILE or FILE/RUN in the suite, can hold the named test.
bool mayHold(const std::string &test, const std::string &suite, const std::string &stem) {
    const std::string prefix = suite + "." + stem;
    return test.compare(0, prefix.size(), prefix) == 0 &&
           (test.size() == prefix.size() || test[prefix.size()] == '/');
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    fs::path root = KEX_CASES_DIR;
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".case") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // CTest starts the runner once per test, by its full name: only that test's file is read.
    const std::string only = singleTest();
    for (const auto &f : files) {
        std::string suite = fs::relative(f.parent_path(), root).string();
        std::replace(suite.begin(), suite.end(), '/', '_');
        if (suite == ".") suite = "top";
        if (!only.empty() && !mayHold(only, suite, f.stem().string())) continue;
        std::vector<std::pair<std::string, CASE>> runs;
        std::string error;
        if (!parseCase(readFile(f), runs, error)) {
            std::string name = f.stem().string();
            ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__,
                                    __LINE__, [f, error]() -> ::testing::Test * {
                                        return new BROKEN_CASE(f.string() + ": " + error);
                                    });
            continue;
        }
        for (const auto &[runName, c] : runs) {
            std::string name = f.stem().string() + (runName.empty() ? "" : "/" + runName);
            ::testing::RegisterTest(
                suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                [f, c, runName]() -> ::testing::Test * { return new E2E_TEST(f, c, runName); });
        }
    }
    return RUN_ALL_TESTS();
}
