// A fixture for grounder tests: it empties the process-wide program containers around each
// test, reads program text, runs the grounder over IDB, and shows what it produced as sorted
// lines (emission order follows the candidates' order and is no contract).
#pragma once

#include "driver/globals.h"
#include "grounding/grounding.h"
#include "support/builder.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kex::test {

using LINES = std::vector<std::string>;

// An atom of a predicate defined by facts only.
inline ATOM edb(std::string_view pred, std::initializer_list<TERM> args = {}) {
    return ATOM(pred, std::span<const TERM>(args.begin(), args.size()), PREDICATE_NAMES::TYPE_EDB);
}

class GroundingTest : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }

    static void clearAll() {
        clearProgram();
        GroundIDB.clear();
        GroundConstraints.clear();
        GroundWConstraints.clear();
        ViolatedWConstraints.clear();
        MaxWeakConstraintLevel = 0;
    }

    // Reads the program text; every test uses predicate names of its own.
    static void read(std::string_view text) { ASSERT_TRUE(parseStringStream(text)) << text; }

    // Grounds IDB, Constraints and WConstraints; the result of Ground.
    bool ground(bool instantiateOnly = false) {
        PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, instantiateOnly, settings);
        g.init();
        g.status = GROUNDING_OK;
        bool ok = g.Ground(errorOccurred);
        literalTries = g.literalTries;
        candidatesTested = g.candidatesTested;
        return ok;
    }

    // The ground program, one line per rule, constraint and weak constraint, sorted.
    static LINES residual() {
        LINES lines;
        for (const GRULE &r : GroundIDB)
            lines.push_back(text(r));
        for (const GCONSTRAINT &c : GroundConstraints)
            lines.push_back(text(c));
        for (const GWEAKCONSTRAINT &w : GroundWConstraints)
            lines.push_back(text(w));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static LINES atomsOf(const VATOMSET &set) {
        std::set<std::string> sorted = atoms(set);
        return LINES(sorted.begin(), sorted.end());
    }
    static LINES trueAtoms() { return atomsOf(I.positive); }
    static LINES undefinedAtoms() { return atomsOf(I.undefined); }

    GROUNDING_SETTINGS settings; // what ground() tells the grounder
    bool errorOccurred = false;
    uint64_t literalTries = 0;     // literals the last ground() tried
    uint64_t candidatesTested = 0; // candidate atoms it compared
};

} // namespace kex::test
