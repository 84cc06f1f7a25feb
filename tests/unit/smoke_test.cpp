/*
 * Builds an integer term from 3 and checks that getInt reads 3 back.
 */
#include "model/term.h"
#include <gtest/gtest.h>
using namespace kex;
TEST(Smoke, Term) { EXPECT_EQ(TERM::integer(3).getInt(), 3); }
