// The examples the README runs print what the README shows.
#include "support/corpus_util.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kex::test;

namespace {

// One README example: the options that go after -silent, the file's name under the examples folder
// beside the tests folder, and the exact standard output expected.
struct ROW {
    std::vector<std::string> options;
    const char *file;
    const char *out;
};

const ROW ROWS[] = {
    {{},
     "chores.kex",
     "Best model: {person(ann), person(bob), cooks(ann), washes(bob)}\n"
     "Cost ([Weight:Level]): <[1:1]>\n"},
    {{"-brave"}, "colours.kex", "a, d\nb, e\nc, e\n"},
    {{"-cautious"}, "colours.kex", "a, d\n"},
};

// Each example runs the kex executable with -silent first, then its own options, then the file's
// path; a status other than 0 or any text on standard error fails the row, which is named by its
// file.
TEST(Examples, PrintWhatTheReadmeShows) {
    for (const ROW &row : ROWS) {
        std::vector<std::string> args{"-silent"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back((testsDir().parent_path() / "examples" / row.file).string());
        PROCESS_RESULT r = runKex(args);
        EXPECT_EQ(r.status, 0) << row.file << "\n" << r.err;
        EXPECT_EQ(r.err, "") << row.file;
        EXPECT_EQ(r.out, row.out) << row.file;
    }
}

} // namespace
