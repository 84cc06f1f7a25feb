// The tests' one reader of printed models: every comparison of models as sets goes through it,
// so a split inside a quoted string, a function term or a braced set would make different
// models look alike or the same model look different.
#include "support/models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kex::test;

namespace {

struct ROW {
    const char *line;
    std::vector<std::string> atoms; // sorted
};

const ROW ROWS[] = {
    {"{}", {}},
    {"{b, a}", {"a", "b"}},
    {"{p(2,f(a, b)), p(1,3)}", {"p(1,3)", "p(2,f(a, b))"}},
    {"{s(\"x, y\"), s(\"(\"), r}", {"r", "s(\"(\")", "s(\"x, y\")"}},
    {"{#count{X : p(X), q(X)} > 1, a}", {"#count{X : p(X), q(X)} > 1", "a"}},
    {"{-a, a}", {"-a", "a"}},
    {"True: {a}", {}}, // not a model line
    {"{a, b", {}},
};

TEST(ModelLines, AtomsSplitOnlyAtTheTopLevel) {
    for (const ROW &row : ROWS)
        EXPECT_EQ(modelAtoms(row.line), row.atoms) << row.line;
}

TEST(ModelLines, SortedModelKeepsOtherLines) {
    EXPECT_EQ(sortedModel("{p(2), p(1), \"b, a\"}"), "{\"b, a\", p(1), p(2)}");
    EXPECT_EQ(sortedModel("Best model: {b, a}"), "Best model: {b, a}");
    EXPECT_EQ(sortedModel(""), "");
}

} // namespace
