// Helpers of the driver's unit tests: building small programs by hand and resetting the
// driver's process-wide state between tests.
#pragma once

#include "driver/globals.h"
#include "model/rule.h"
#include "support/print.h"
#include "support/process.h"
#include "support/reset.h"
#include "support/scoped.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kex::test {

inline TERM c(const char *name) {
    return TERM::constant(name);
}
inline TERM v(unsigned number) {
    return TERM::variable(number);
}

inline ATOM atom(const char *pred, std::vector<TERM> args = {},
                 PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::TYPE_UNKNOWN) {
    return ATOM(pred, std::span<const TERM>(args), kind);
}
inline LITERAL pos(ATOM a) {
    return LITERAL(std::move(a), false);
}
inline LITERAL neg(ATOM a) {
    return LITERAL(std::move(a), true);
}

inline CONJUNCTION body(std::vector<LITERAL> literals) {
    CONJUNCTION b;
    for (const LITERAL &l : literals)
        b.add(l);
    return b;
}
inline RULE rule(std::vector<ATOM> head, std::vector<LITERAL> literals) {
    if (literals.empty()) return RULE(DISJUNCTION(std::move(head)));
    return RULE(DISJUNCTION(std::move(head)), body(std::move(literals)));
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
