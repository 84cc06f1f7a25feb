// A fixture for grounder tests that build their programs through the model API: it clears the
// process-wide program containers around each test and runs the grounder over IDB.
#pragma once

#include "driver/globals.h"
#include "grounding/grounding.h"
#include "program_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kex::test {

// An atom of a predicate defined by facts only.
inline ATOM edb(std::string_view pred, std::initializer_list<TERM> args = {}) {
    return ATOM(pred, std::span<const TERM>(args.begin(), args.size()), PREDICATE_NAMES::TYPE_EDB);
}

class GroundingTest : public ::testing::Test {
protected:
    void SetUp() override { clearProgram(); }
    void TearDown() override { clearProgram(); }

    static void clearProgram() {
        IDB.clear();
        Constraints.clear();
        WConstraints.clear();
        EDB.clear();
        I.positive.clear();
        I.undefined.clear();
        GroundIDB.clear();
        GroundConstraints.clear();
        GroundWConstraints.clear();
        ViolatedWConstraints.clear();
        MaxWeakConstraintLevel = 0;
    }

    // Grounds IDB, Constraints and WConstraints; the result of Ground.
    bool ground(bool instantiateOnly = false) {
        PREDICATE_GRAPH graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        GROUNDING g(graph, instantiateOnly);
        g.init();
        g.status = GROUNDING_OK;
        return g.Ground(errorOccurred);
    }

    // The ground program, one line per rule, constraint and weak constraint, sorted.
    static std::vector<std::string> residual() {
        std::vector<std::string> lines;
        for (const GRULE &r : GroundIDB) lines.push_back(text(r));
        for (const GCONSTRAINT &c : GroundConstraints) lines.push_back(text(c));
        for (const GWEAKCONSTRAINT &w : GroundWConstraints) lines.push_back(text(w));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::vector<std::string> atomsOf(const VATOMSET &set) {
        std::vector<std::string> out;
        set.foreach ([&](const ATOM &a) { out.push_back(text(a)); });
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> trueAtoms() { return atomsOf(I.positive); }
    static std::vector<std::string> undefinedAtoms() { return atomsOf(I.undefined); }

    bool errorOccurred = false;
};

using LINES = std::vector<std::string>;

} // namespace kex::test
