// Every program of the answer-set corpus reads without a single message.
//
// The corpus programs reuse predicate names with different arities, which ends the process
// inside the reader; each program is therefore read in a child process of its own.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"
#include "support/parser_fixture.h"

#include <filesystem>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

class Corpus : public ParserTest {};

TEST_F(Corpus, EveryProgramReadsCleanly) {
    std::vector<fs::path> programs = corpusPrograms(corpusDir());
    ASSERT_GT(programs.size(), 100u);
    for (const fs::path &p : programs) {
        std::string text = readFile(p);
        PROCESS_RESULT r = runInChild([&] {
            clearProgram();
            bool clean = parseStringStream(text);
            bool stored = !IDB.empty() || !EDB.empty() || !Constraints.empty();
            std::fflush(nullptr);
            _exit(clean && stored ? 0 : 3);
        });
        EXPECT_EQ(r.status, 0) << p << "\n" << r.out << r.err;
    }
}

} // namespace
