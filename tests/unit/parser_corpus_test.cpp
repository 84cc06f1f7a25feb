// Every program of the answer-set corpus reads without a single message.
//
// The corpus programs reuse predicate names with different arities, which ends the process
// inside the reader; each program is therefore read in a child process of its own.
#include "parser_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

fs::path corpusDir() { return fs::path(__FILE__).parent_path().parent_path() / "corpus"; }

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Corpus : public ParserTest {};

TEST_F(Corpus, EveryProgramReadsCleanly) {
    std::vector<fs::path> programs;
    for (const auto &entry : fs::recursive_directory_iterator(corpusDir()))
        if (entry.path().extension() == ".kex") programs.push_back(entry.path());
    ASSERT_GT(programs.size(), 100u);
    std::sort(programs.begin(), programs.end());
    for (const fs::path &p : programs) {
        std::string text = readFile(p);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            clearProgram();
            bool clean = parseStringStream(text);
            bool stored = !IDB.empty() || !EDB.empty() || !Constraints.empty();
            std::fflush(nullptr);
            _exit(clean && stored ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p;
    }
}

} // namespace
