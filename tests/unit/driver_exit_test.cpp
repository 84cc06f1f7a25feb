// The exit path: what SafeExit still owes a brave or cautious run, and its status.
#include "driver/exit.h"
#include "support/driver_test_util.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

class Exit : public DriverTest {
protected:
    void groundQuery() {
        Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("se_a")), neg(atom("se_b"))}));
    }
};

} // namespace

TEST_F(Exit, PendingVerdictsOfGroundQueries) {
    groundQuery();
    OptionFrontend = FRONTEND_BRAVE;
    PROCESS_RESULT r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "se_a, not se_b is bravely false.\n");
    OptionFrontend = FRONTEND_CAUTIOUS;
    r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.out, "se_a, not se_b is cautiously true.\n");
    // Printed by a callback already: nothing more.
    QueryAnswered = true;
    r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.out, "");
}

TEST_F(Exit, FailedRunsOweNothing) {
    groundQuery();
    OptionFrontend = FRONTEND_BRAVE;
    PROCESS_RESULT r = runInChild([] { SafeExit(1); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    OptionFrontend = FRONTEND_PLAIN; // plain reasoning has no verdict to print
    r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.out, "");
}

TEST_F(Exit, QueryWithVariables) {
    Query = std::make_unique<CONJUNCTION>(conjunction({pos(atom("se_p", {v(0)}))}));
    IsQueryBoolean = false;
    OptionFrontend = FRONTEND_CAUTIOUS;
    // No answer set and no callback ran.
    PROCESS_RESULT r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.out, "No stable model found.\n");
    // The tuples collected, those derived into I first.
    I.positive.add(atom("#query", {c("se_i")}, PREDICATE_NAMES::TYPE_IDB));
    uint32_t q = GATOM(atom("#query", {c("se_g")}, PREDICATE_NAMES::TYPE_IDB)).index;
    GINTERPRET::SIZE = GATOM::table().size();
    QueryI = std::make_unique<GINTERPRET>(0, TV_FALSE);
    QueryI->values[q] = TV_TRUE_FROM_UNDEFINED;
    r = runInChild([] { SafeExit(0); });
    EXPECT_EQ(r.out, "se_i\nse_g\n");
}

TEST_F(Exit, QueryAnsweringTime) {
    PROCESS_RESULT r;
    {
        SCOPED_SETTING stats(OptionStatsLevel, 2);
        r = runInChild([] { SafeExit(0); });
    }
    EXPECT_EQ(r.err.rfind("\nQuery Answering Time: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(" sec\n"));
    EXPECT_EQ(r.err.find("TIMING ERROR"), std::string::npos);
}
