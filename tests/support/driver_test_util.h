// Helpers of the driver's unit tests: facts stored in EDB beside the shared builders, and
// resetting the driver's process-wide state between tests.
#pragma once

#include "driver/globals.h"
#include "model/rule.h"
#include "support/builder.h"
#include "support/print.h"
#include "support/process.h"
#include "support/reset.h"
#include "support/scoped.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kex::test {

// The builder's atom, of no kind until something defines its predicate (as the reader leaves
// an atom), so that a test may store it as a fact or read rules for it later.
inline ATOM atom(const char *pred, std::vector<TERM> args = {},
                 PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::TYPE_UNKNOWN) {
    return kex::test::atom(std::string_view(pred), std::move(args), kind);
}

// A fact of a fact-only predicate, stored in EDB.
inline ATOM fact(const char *pred, std::vector<TERM> args = {}) {
    ATOM a = atom(pred, std::move(args), PREDICATE_NAMES::TYPE_EDB);
    EDB.add(a);
    return a;
}

// The process-wide state the driver's stages read, as at start.
inline void resetDriverState() {
    resetDriverLayer();
}

// Runs the check in a fresh process of its own (the test binary started again for this one
// test), for checks whose interning would clash with that of other tests: the predicate table
// is process-wide. The check reports what went wrong on standard error and returns whether all
// was well.
#define EXPECT_IN_CHILD(check)                                                                     \
    do {                                                                                           \
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";                                    \
        EXPECT_EXIT(std::exit((check) ? 0 : 1), ::testing::ExitedWithCode(0), "");                 \
    } while (false)

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { resetDriverState(); }
    void TearDown() override { resetDriverState(); }
};

} // namespace kex::test
