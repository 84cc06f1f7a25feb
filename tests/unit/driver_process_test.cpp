// Runs of the kex executable that a case file cannot express.
#include "driver_test_util.h"

#include <gtest/gtest.h>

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
