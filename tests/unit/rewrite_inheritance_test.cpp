// The object rewriting on programs read by the reader: the rules it writes before the driver
// renames hidden predicates, and its failures.
#include "rewrite/inheritance.h"
#include "support/driver_test_util.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kex;
using namespace kex::test;

namespace {

using TEXTS = std::vector<std::string>;
using ATOMS = std::set<std::string>;

class Inheritance : public ParserTest {
protected:
    // Reads the program (with the default object first, as the driver makes it) and runs the
    // pass; returns its result, with its message kept.
    INHERITANCE_RESULT rewrite(const std::string &text) {
        ObjectIDs.push_back(OID{TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr});
        EXPECT_EQ(parse(text), "") << text;
        OBJECT_PROGRAM program{IDB, EDB, I, Constraints, WConstraints};
        return InheritanceRewriting(ObjectIDs, program, message);
    }
    // The rules, constraints and weak constraints after the pass over a fresh program.
    std::vector<std::string> statementsAfter(const std::string &text) {
        clearProgram();
        EXPECT_EQ(rewrite(text), INHERITANCE_DONE) << text;
        std::vector<std::string> all = printed(IDB);
        for (const std::string &c : printed(Constraints))
            all.push_back(c);
        for (const std::string &c : printed(WConstraints))
            all.push_back(c);
        return all;
    }
    std::string message;
};

} // namespace

TEST_F(Inheritance, GuardedRuleAndOverride) {
    const std::string k = std::to_string(RuleID);
    ASSERT_EQ(rewrite("ia { ip(X) :- ir(X). }\nib : ia { -ip(X) :- iq(X). }\n"), INHERITANCE_DONE);
    EXPECT_EQ(printed(IDB), (TEXTS{
                                "__ovrip(ia,_0) :- -ip(_1,_0), __prec(_1,ia).",
                                "__ovr" + k + "(ia,_0) :- __ovrip(ia,_0).",
                                "ip(ia,_0) :- ir(_0), not __ovr" + k + "(ia,_0).",
                                "-ip(ib,_0) :- iq(_0).",
                            }));
    EXPECT_EQ(atoms(EDB), (ATOMS{"__prec(ib,ia)"}));
}

TEST_F(Inheritance, ContradictedFactIsAGuardedRule) {
    // fa's fact fs(2) becomes the guarded rule of its rule form with no body of its own; fs is
    // then rule-defined, so its other facts, of the default object and of fa, move to I.
    const std::string k = std::to_string(RuleID);
    ASSERT_EQ(rewrite("fs(3).\nfa { fs(2). fs(1). }\nfb : fa { -fs(2). }\n"), INHERITANCE_DONE);
    EXPECT_EQ(printed(IDB), (TEXTS{
                                "__ovrfs(fa,_0) :- -fs(_1,_0), __prec(_1,fa).",
                                "__ovr" + k + "(fa,2) :- __ovrfs(fa,2).",
                                "fs(fa,2) :- not __ovr" + k + "(fa,2).",
                            }));
    EXPECT_EQ(atoms(EDB), (ATOMS{"-fs(fb,2)", "__prec(fb,fa)"}));
    EXPECT_EQ(atoms(I.positive), (ATOMS{"fs(#defaultobject,3)", "fs(fa,1)"}));
    EXPECT_EQ(ATOM::Predicates().type[(*IDB[2].head)[0].getIndex()], PREDICATE_NAMES::TYPE_IDB);
}

TEST_F(Inheritance, GuardOverEveryHeadAtom) {
    // Both head atoms are defeasible: the guard holds only when both are overridden.
    const std::string k = std::to_string(RuleID);
    ASSERT_EQ(rewrite("ga { gp(X) v gs(X,Y) :- gr(X,Y). }\n"
                      "gb : ga { -gp(X) :- gq(X). -gs(X,Y) :- gr(X,Y). }\n"),
              INHERITANCE_DONE);
    const std::string guard = "__ovr" + k + "(ga,_0,_0,_1)";
    bool found = false;
    for (const std::string &r : printed(IDB)) {
        if (r == "gp(ga,_0) v gs(ga,_0,_1) :- gr(_0,_1), not " + guard + ".") found = true;
        if (r.rfind(guard, 0) == 0) {
            EXPECT_EQ(r, guard + " :- __ovrgp(ga,_0), __ovrgs(ga,_0,_1).");
        }
    }
    EXPECT_TRUE(found) << testing::PrintToString(printed(IDB));
}

TEST_F(Inheritance, EveryAncestorHoldingTheAtomIsDefeasible) {
    // A child that contradicts an atom marks it in every ancestor that holds it as written,
    // whatever the order of a parent list, however many lines lead to an ancestor, and whether
    // an earlier child marked some of them already.
    struct ROW {
        const char *program;
        ATOMS marked; // "object atom" for every defeasible atom
    };
    const std::string parents = "mx { mp(X) :- mr(X). }\nmz { mp(X) :- mr(X). }\n";
    const ROW rows[] = {
        {"mc : mx { -mp(X) :- mq(X). }\nmd : mx, mz { -mp(X) :- mq(X). }",
         {"mx mp(_0)", "mz mp(_0)"}},
        {"mc : mx { -mp(X) :- mq(X). }\nmd : mz, mx { -mp(X) :- mq(X). }",
         {"mx mp(_0)", "mz mp(_0)"}},
        {"md : mx, mz { -mp(Y) :- mq(Y). }", {"mx mp(_0)", "mz mp(_0)"}},
        // Through a marked grandparent and a diamond: mx is reached along both lines of md.
        {"ma : mx { mt. }\nmb : mx, mz { mu. }\nmc : mx { -mp(X) :- mq(X). }\n"
         "md : ma, mb { -mp(X) :- mq(X). }",
         {"mx mp(_0)", "mz mp(_0)"}},
        // The atom as written: mp(1) is not mp(X).
        {"my { mp(1). }\nmd : my, mz, mx { -mp(1). }", {"my mp(1)"}},
        {"my { mp(1). }\nmd : my, mz, mx { -mp(1). -mp(X) :- mq(X). }",
         {"my mp(1)", "mx mp(_0)", "mz mp(_0)"}},
    };
    for (const ROW &row : rows) {
        clearProgram();
        const std::string program = parents + row.program;
        ASSERT_EQ(parse(program), "") << program;
        ATOMS marked;
        for (const OID &o : ObjectIDs)
            if (o.defeasible)
                for (const ATOM &a : *o.defeasible)
                    marked.insert(show(o.name) + " " + show(a));
        EXPECT_EQ(marked, row.marked) << program;
    }
}

TEST_F(Inheritance, ALadderOfDiamondsIsWalkedOnce) {
    // 2^60 lines lead from the leaf to the root: the walk visits each ancestor once.
    std::string program = "lo0 { lp(X) :- lr(X). }\n";
    const int levels = 60;
    for (int i = 1; i <= levels; ++i) {
        const std::string k = std::to_string(i), below = "lo" + std::to_string(i - 1);
        program += "la" + k + " : " + below + " { la" + k + ". }\n";
        program += "lb" + k + " : " + below + " { lb" + k + ". }\n";
        program += "lo" + k + " : la" + k + ", lb" + k + " { lo" + k + ". }\n";
    }
    program += "leaf : lo" + std::to_string(levels) + " { -lp(X) :- lq(X). }\n";
    ASSERT_EQ(parse(program), "");
    ASSERT_GT(ObjectIDs.size(), 1u);
    EXPECT_EQ(show(ObjectIDs[1].name), "lo0");
    EXPECT_EQ(printed(*ObjectIDs[1].defeasible), (TEXTS{"lp(_0)"}));
}

TEST_F(Inheritance, ObjectVariableAboveEveryVariable) {
    struct ROW {
        const char *program;
        const char *expected; // the rewritten statement
    };
    const ROW rows[] = {
        {"-vp(z). vq(X,Y) :- vp(X), vr(f(Y)). vo { vt. }", "vq(_0,_1) :- vp(_2,_0), vr(f(_1))."},
        {"-wp(z). :- wp(X), ws(g(Y)), X != Y. wo { wt. }", ":- wp(_2,_0), ws(g(_1)), !=(_0,_1)."},
        {"-xp(z). :~ xp(X), xs(W). [W:1] xo { xt. }", ":~ xp(_2,_0), xs(_1). [_1:1]"},
    };
    for (const ROW &row : rows) {
        std::vector<std::string> all = statementsAfter(row.program);
        EXPECT_NE(std::find(all.begin(), all.end(), row.expected), all.end())
            << row.program << "\n"
            << testing::PrintToString(all) << message;
    }
}

TEST_F(Inheritance, QueryBodiesAndAggregatesReadAnyObject) {
    // The query's bodies and the conjunctions of aggregates take an object variable per
    // literal; an atom left inside an aggregate reads every object through the projection. The
    // rule the reader made for a longer conjunction is matched by its body ("aux#" heads carry
    // predicate numbers).
    struct ROW {
        const char *program;
        const char *expected; // a rewritten statement, or the end of an "aux#" rule
    };
    const ROW rows[] = {
        {"-ap(z). agc(N) :- N = #count{Y : ap(Y)}. ao { at. }",
         "agc(_0) :- _0 <= #count{_1 : __projap(_1)} <= _0."},
        {"-ep(z). age(N) :- N = #sum{Y : ep(Y)}. eo { et. }", "__projep(_0) :- ep(_1,_0)."},
        {"-bp(z). :- not #max{Y : bp(Y)} > 3. bo { bt. }",
         ":- not 4 <= #max{_0 : __projbp(_0)} <= 2147483647."},
        {"-cp(z). -cq(z). agh(Z) :- cq(Z), #count{Y : cp(Y), Y > Z} > 0. co { ct. }",
         " :- cq(_2,_0), cp(_3,_1), >(_1,_0)."},
        {"-dp(z). agk(N) :- N = #count{Y : dp(Y), not dp(Y), -dp(Y)}. do { dt. }",
         " :- -dp(_2,_1), dp(_3,_1), not __projdp(_1)."},
    };
    for (const ROW &row : rows) {
        std::vector<std::string> all = statementsAfter(row.program);
        const std::string expected = row.expected;
        bool found = std::any_of(all.begin(), all.end(), [&](const std::string &r) {
            return r == expected || (r.starts_with("aux#") && r.ends_with(expected));
        });
        EXPECT_TRUE(found) << row.program << "\n" << testing::PrintToString(all);
    }
}

TEST(InheritanceFailure, GeneratedAtomWithAnotherArity) {
    // A predicate that the pass makes, known already with another arity, ends the pass.
    PROCESS_RESULT r = runInChild([] {
        std::vector<TERM> five(5, TERM::integer(1));
        ATOM clash("__ovrzp", five, PREDICATE_NAMES::TYPE_IDB);
        ObjectIDs.push_back(OID{TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr});
        parseStringStream("za { zp(X) :- zr(X). }\nzb : za { -zp(X) :- zq(X). }\n");
        OBJECT_PROGRAM program{IDB, EDB, I, Constraints, WConstraints};
        std::string message;
        if (InheritanceRewriting(ObjectIDs, program, message) == INHERITANCE_FAILED)
            std::cout << message << std::endl;
    });
    EXPECT_EQ(r.out, "__ovrzp, first used with arity 5, now seen with arity 2.\n");
    EXPECT_EQ(r.status, 0) << r.err;
}
