// Where the reader stores what it reads: facts in EDB or I, rules in IDB, predicate kinds,
// heads and bodies, ranges, named constants, strong negation, function terms, equality
// propagation, objects and strict rules.
#include "support/parser_fixture.h"

#include "model/builtin.h"

using namespace kex;
using namespace kex::test;

namespace {

class Storage : public ParserTest {};

using ATOMS = std::set<std::string>;
using TEXTS = std::vector<std::string>;

// No rule defines these predicates, so all their facts stay in EDB. Words like nota, non_x, Not
// and v read as identifiers here, not as keywords.
TEST_F(Storage, FactsOfFactOnlyPredicatesStayInEDB) {
    EXPECT_EQ(parse("p(1). p(2). q(a). nota. non_x. Not. v(1). r(v).\r\n% c\n"), "");
    EXPECT_EQ(atoms(EDB), (ATOMS{"p(1)", "p(2)", "q(a)", "nota", "non_x", "Not", "v(1)", "r(v)"}));
    EXPECT_TRUE(I.positive.empty());
    EXPECT_EQ(kindOf("p"), PREDICATE_NAMES::TYPE_EDB);
}

// Once p heads a rule, its facts move to I.positive, those before the rule as well as after. r,
// which heads no rule, keeps its fact in EDB.
TEST_F(Storage, FirstRuleMovesTheFactsToI) {
    EXPECT_EQ(parse("p(1). p(2). r(1). p(X) :- r(X). p(3)."), "");
    EXPECT_EQ(atoms(EDB), (ATOMS{"r(1)"}));
    EXPECT_EQ(atoms(I.positive), (ATOMS{"p(1)", "p(2)", "p(3)"}));
    EXPECT_EQ(kindOf("p"), PREDICATE_NAMES::TYPE_IDB);
    EXPECT_EQ(kindOf("r"), PREDICATE_NAMES::TYPE_EDB);
    EXPECT_EQ(printed(IDB), (TEXTS{"p(_0) :- r(_0)."}));
    // False because the single rule holds a variable.
    EXPECT_FALSE(IsIDBGround);
}

TEST_F(Storage, HeadsAndBodies) {
    // g :- . has an empty body, so it is stored as a fact in EDB. Everything else is a rule,
    // including the disjunctions.
    EXPECT_EQ(parse("a v b. c | d ; e. f v f. g :- . h :- i, i, not j, i, not j, k. l <- m."), "");
    // A disjunction is a rule, repeated head atoms stay, "g :- ." is a fact, bodies drop
    // repeated literals and keep positive ones first.
    EXPECT_EQ(printed(IDB),
              (TEXTS{"a v b.", "c v d v e.", "f v f.", "h :- i, k, not j.", "l :- m."}));
    EXPECT_EQ(atoms(EDB), (ATOMS{"g"}));
    // True here since none of the rules holds a variable.
    EXPECT_TRUE(IsIDBGround);
    EXPECT_EQ(kindOf("a"), PREDICATE_NAMES::TYPE_IDB);
    // i appears only in bodies, with no fact and no rule, so its kind stays unknown.
    EXPECT_EQ(kindOf("i"), PREDICATE_NAMES::TYPE_UNKNOWN);
}

TEST_F(Storage, RangesAndNamedConstants) {
    // The descending range 2..1 yields no atom, and a range still forms when its dots are spaced
    // apart, as in tt(1. . 2).
    EXPECT_EQ(parse("#const n = 3. #const m = b. q(1..n). -q(2..1). s(m). tt(1. . 2)."), "");
    EXPECT_EQ(atoms(EDB), (ATOMS{"q(1)", "q(2)", "q(3)", "s(b)", "tt(1)", "tt(2)"}));
    EXPECT_EQ(NamedConstants.size(), 2u);
    // Named constants stand for terms only: not for predicates or functors.
    clearProgram();
    // Only the argument is replaced: the predicate nk and the functor nk keep their names, giving
    // nk(5) and fk(nk(5)).
    EXPECT_EQ(parse("#const nk = 5. nk(nk). fk(nk(nk))."), "");
    EXPECT_EQ(atoms(EDB), (ATOMS{"nk(5)", "fk(nk(5))"}));
}

TEST_F(Storage, StrongNegation) {
    // -p heads a rule, so -p(1) moves to I.positive, while -q, written with ~, stays in EDB.
    EXPECT_EQ(parse("-p(1). ~q. p(2). -p(X) :- r(X)."), "");
    EXPECT_EQ(atoms(EDB), (ATOMS{"-q", "p(2)"}));
    EXPECT_EQ(atoms(I.positive), (ATOMS{"-p(1)"}));
    std::set<std::string> negative;
    // NegativeAtoms holds predicate indexes; their names carry the leading minus.
    for (unsigned long p : NegativeAtoms)
        negative.insert(ATOM::Predicates().getName(p));
    EXPECT_EQ(negative, (std::set<std::string>{"-p", "-q"}));
}

TEST_F(Storage, FunctionTermsAreInternedWithTheirGroundFlag) {
    EXPECT_EQ(parse("p(f(a, g(1))). q(X) :- p(f(X, g(1)))."), "");
    // The fact is found by the index of p, taken from the predicate table.
    const ATOM &fact = *EDB.findPredicate(ATOM::Predicates().find("p").first);
    const TERM &ground = fact.getParam(0);
    ASSERT_TRUE(ground.isFunction());
    EXPECT_TRUE(ground.getFunction().ground);
    // A ground function term is registered in the Skolem-level table under its term value.
    EXPECT_TRUE(FUNCTION_TERM::FunctionIndex2SkolemLevel().contains(ground.value));
    const TERM &open = IDB[0].body->begin()->atom.getParam(0);
    EXPECT_FALSE(open.getFunction().ground);
    // Equal function terms are one entry.
    EXPECT_EQ(open.getFunction().getArgs()[1], ground.getFunction().getArgs()[1]);
}

TEST_F(Storage, BuiltinsAndTheirArgumentOrder) {
    EXPECT_EQ(parse("#maxint = 9. rb(X, Y) :- nb(X), nb(Y), X < Y, Z = X + Y, +(X, Y, W), "
                    "#succ(X, V), X != 3, <>(X, Y), #int(U), #maxint = X * Y, X == Y, "
                    "Y >= X, not X = Y + 1."),
              "");
    ASSERT_EQ(IDB.size(), 1u);
    // Arithmetic moves the result last: Z = X + Y becomes +(_0,_1,_2), and with #maxint 9, #maxint
    // = X * Y becomes *(_0,_1,9). The forms <> and != both print as !=.
    EXPECT_EQ(show(IDB[0]), "rb(_0,_1) :- nb(_0), nb(_1), <(_0,_1), +(_0,_1,_2), +(_0,_1,_3), "
                            "#succ(_0,_4), !=(_0,3), !=(_0,_1), #int(_5), *(_0,_1,9), "
                            "==(_0,_1), >=(_1,_0), not +(_1,1,_0).");
    // Every builtin literal must resolve to a registered builtin type.
    for (const LITERAL &l : *IDB[0].body) {
        if (l.atom.isBuiltin()) {
            EXPECT_NE(BUILTIN_TYPE::lookup(l.atom.getIndex()), nullptr);
        }
    }
}

TEST_F(Storage, EqualityPropagation) {
    EXPECT_EQ(parse("p(X) :- X = a.\nq(X) :- s(X), X = 1, not r(X).\nuu(X) :- s(X), not X = a.\n"
                    "w(X) :- s(X), X = Y, s(Y).\n"),
              "");
    // Only a variable set equal to a constant in a positive literal is replaced. not X = a and X =
    // Y between two variables leave the variables in place.
    EXPECT_EQ(printed(IDB),
              (TEXTS{"p(a) :- ==(a,a).", "q(1) :- s(1), ==(1,1), not r(1).",
                     "uu(_0) :- s(_0), not ==(_0,a).", "w(_0) :- s(_0), ==(_0,_1), s(_1)."}));
}

TEST_F(Storage, EqualityPropagationReachesInsideFunctionTerms) {
    // Left behind inside f(X), the variable would make f(b) match X = a.
    EXPECT_EQ(parse("pf(f(X)) :- qf(f(X)), X = a.\n:- qf(g(X, h(X))), X = 2.\n"), "");
    EXPECT_EQ(printed(IDB), (TEXTS{"pf(f(a)) :- qf(f(a)), ==(a,a)."}));
    // The constraint goes to Constraints, and the 2 reaches h(X) nested inside g.
    EXPECT_EQ(printed(Constraints), (TEXTS{":- qf(g(2,h(2))), ==(2,2)."}));
    const TERM &t = IDB[0].head->atoms[0].getParam(0);
    // After substitution f(a) holds no variable and is flagged ground.
    EXPECT_TRUE(t.getFunction().ground);
}

TEST_F(Storage, VariableLimit) {
    std::string vars;
    // Builds X0,X1,...,X59: sixty distinct variables in one head and body.
    for (int i = 0; i < 60; ++i)
        vars += (i ? ",X" : "X") + std::to_string(i);
    EXPECT_EQ(parse("wide(" + vars + ") :- wide(" + vars + ")."), "");
    EXPECT_EQ(IDB.size(), 1u);
}

TEST_F(Storage, ObjectsAndStrictRules) {
    // A rule ending with ! is strict, and d :- c! goes to the default object rather than o2.
    EXPECT_EQ(parse("o1 { a. b :- a. -c. }\no2 : o1 { c. d :- c! e :- d. }\nf.\n"), "");
    ASSERT_EQ(ObjectIDs.size(), 3u);
    // The default object is always entry 0, followed by o1 and o2 in text order.
    EXPECT_EQ(show(ObjectIDs[0].name), "#defaultobject");
    EXPECT_EQ(show(ObjectIDs[1].name), "o1");
    EXPECT_EQ(ObjectIDs[1].parents, nullptr);
    EXPECT_EQ(atoms(*ObjectIDs[1].facts), (ATOMS{"a", "-c"}));
    EXPECT_EQ(printed(*ObjectIDs[1].rules), (TEXTS{"b :- a."}));
    ASSERT_NE(ObjectIDs[2].parents, nullptr);
    EXPECT_EQ(*ObjectIDs[2].parents, (std::vector<unsigned>{1}));
    EXPECT_EQ(atoms(*ObjectIDs[2].facts), (ATOMS{"c"}));
    // The strict rule went to the default object; the rest of o2 stayed in o2.
    EXPECT_EQ(printed(IDB), (TEXTS{"d :- c."}));
    EXPECT_EQ(printed(*ObjectIDs[2].rules), (TEXTS{"e :- d."}));
    EXPECT_TRUE(StrictRulesExist);
    EXPECT_EQ(atoms(EDB), (ATOMS{"f"}));
    // c in o2 overrides -c of its parent o1, which becomes defeasible there.
    std::set<std::string> defeasible;
    for (const ATOM &a : *ObjectIDs[1].defeasible)
        defeasible.insert(show(a));
    EXPECT_EQ(defeasible, (std::set<std::string>{"-c"}));
    // After the object blocks end, the current object is back to the default.
    EXPECT_EQ(CurrentOID, 0u);
}

TEST_F(Storage, ConstraintsAndGroundFlags) {
    EXPECT_EQ(parse(":- a, not b. :- p(X), not q(X)."), "");
    EXPECT_EQ(printed(Constraints), (TEXTS{":- a, not b.", ":- p(_0), not q(_0)."}));
    // A constraint written in the program is not marked internal.
    EXPECT_FALSE(Constraints[0].internal);
    EXPECT_FALSE(IsConstraintsGround);
}

TEST_F(Storage, ExistentialRulesGetSkolemTerms) {
    // The rule counter before parsing; the Skolem functor names below are built from it.
    unsigned first = ruleId;
    EXPECT_EQ(parse("#exists{Y} pe(X,Y) v qe(Y,X) :- re(X).\n#exists{Z} se(Z, Z, c) :- re(W).\n"
                    "#exists{U} te :- re(U).\n"),
              "");
    EXPECT_TRUE(OptionExistentQuant);
    ASSERT_EQ(IDB.size(), 3u);
    // The listed variables are numbered first; every atom gets its own functor, and one
    // variable twice in one atom gets one term.
    auto f = [&](unsigned k) {
        std::string name(1, 'f');
        return name += std::to_string(first + k);
    };
    // Y is numbered _0 before X, and each head atom gets its own functor, f(first) for pe and
    // f(first+1) for qe, both applied to _1.
    EXPECT_EQ(show(IDB[0]), "pe(_1," + f(0) + "_0(_1)) v qe(" + f(1) + "_0(_1),_1) :- re(_1).");
    // Z appears twice in se but is replaced by one term, applied to the constant c.
    EXPECT_EQ(show(IDB[1]), "se(" + f(2) + "_0(c)," + f(2) + "_0(c),c) :- re(_1).");
    // U appears in the body, so te gets no Skolem term.
    EXPECT_EQ(show(IDB[2]), "te :- re(_0).");
    const TERM &skolem = IDB[1].head->atoms[0].getParam(0);
    EXPECT_TRUE(skolem.getFunction().ground);
    EXPECT_TRUE(FUNCTION_TERM::FunctionIndex2SkolemLevel().contains(skolem.value));
    // Parsing the three rules moved the counter on by three.
    EXPECT_EQ(ruleId, first + 3);
}

TEST_F(Storage, DatabaseStatementsAreKept) {
    EXPECT_EQ(parse("#import(x, \"u\", \"p\", \"select a\", q, type : U_INT, Q_CONST).\n"
                    "#import(y, \"u\", \"p\", \"s\", r).\n"
                    "#import(x, \"u2\", \"p\", \"s\", t).\n"
                    "#export(db, \"u\", \"p\", tab, q, \"a = 1\").\n"
                    "#exportQueryResult(db, \"u\", \"p\", tab).\n"
                    "a.\n"),
              "");
    // The stored order is not the text order: index 0 holds the third statement (x, u2), and index
    // 1 the first, with its query and conversions.
    ASSERT_EQ(ODBC_Imports.size(), 3u);
    EXPECT_EQ(ODBC_Imports[0].database, "x");
    EXPECT_EQ(ODBC_Imports[0].user, "u2");
    EXPECT_EQ(ODBC_Imports[1].query, "select a");
    EXPECT_EQ(ODBC_Imports[1].predicate, "q");
    EXPECT_EQ(ODBC_Imports[1].conversions, "U_INT, Q_CONST");
    EXPECT_EQ(ODBC_Imports[2].database, "y");
    ASSERT_EQ(ODBC_Exports.size(), 2u);
    EXPECT_EQ(ODBC_Exports[0].deleteCondition, "a = 1");
    // #exportQueryResult names no predicate, so that field stays empty.
    EXPECT_EQ(ODBC_Exports[1].predicate, "");
    EXPECT_EQ(ODBC_Exports[1].table, "tab");
    EXPECT_EQ(atoms(EDB), (ATOMS{"a"}));
}

} // namespace
