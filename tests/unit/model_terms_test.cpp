// Terms, names, function terms, predicates and atoms.
#include "model/aggregate.h"
#include "model/atom.h"
#include "model/atomset.h"
#include "model/output.h"
#include "model/program.h"
#include "model/term.h"

#include "support/builder.h"
#include "support/print.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kex;
using kex::test::atom;
using kex::test::text;

TEST(Terms, KindsOrderBeforeValues) {
    TERM var = TERM::variable(5), con = TERM("terms_kinds_c"), in = TERM::integer(0),
         null = TERM::nullconst(), fun = FUNCTION_TERM::make("terms_kinds_f", {{TERM::integer(1)}});
    std::vector<TERM> ascending = {var, con, in, null, fun};
    for (size_t i = 0; i < ascending.size(); ++i)
        for (size_t j = 0; j < ascending.size(); ++j) {
            int c = ascending[i] != ascending[j];
            if (i < j)
                EXPECT_LT(c, 0) << i << " " << j;
            else if (i > j)
                EXPECT_GT(c, 0) << i << " " << j;
            else
                EXPECT_EQ(c, 0);
        }
}

// "terms_order_zz" is interned on the next line and "terms_order_aa" after it, so constants sort
// by interning order and not by their spelling.
TEST(Terms, ConstantsOrderByFirstInterning) {
    // "zz" interned first sorts before "aa", whatever the alphabet says.
    TERM first("terms_order_zz");
    TERM second("terms_order_aa");
    EXPECT_LT(first != second, 0);
    EXPECT_GT(second != first, 0);
    // Interning again returns the same index and does not move the next index.
    size_t before = TERM::Strings().size();
    // add returns the string's index and whether it was new; for a string interned above, the
    // index must equal the value stored in that TERM.
    auto [index, inserted] = TERM::Strings().add("terms_order_zz");
    EXPECT_EQ(index, first.value);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(TERM::Strings().size(), before);
}

// Each case holds two integers and the expected sign of their comparison. The result is reduced to
// -1, 0 or 1 with (r > 0) - (r < 0), so only its direction is checked: 10 vs 2 gives a positive r
// and so 1. The -5 vs 3 case checks that negative values sort below positive ones.
TEST(Terms, IntegersOrderByValue) {
    struct CASE {
        int a, b, sign;
    } cases[] = {{10, 2, 1}, {2, 10, -1}, {7, 7, 0}, {0, 999999999, -1}, {-5, 3, -1}};
    for (const CASE &c : cases) {
        int r = TERM::integer(c.a) != TERM::integer(c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// compare takes pointers to argument lists, and a list of one term sorts before a list of two.
TEST(Terms, ArgumentListsShorterFirst) {
    std::vector<TERM> one = {TERM("terms_list_z")};
    std::vector<TERM> two = {TERM("terms_list_a"), TERM("terms_list_a")};
    std::vector<TERM> empty;
    EXPECT_LT(compare(&one, &two), 0);
    EXPECT_GT(compare(&two, &one), 0);
    // A null pointer compares equal to an empty list and below any list that has terms.
    EXPECT_EQ(compare(nullptr, &empty), 0);
    EXPECT_LT(compare(nullptr, &one), 0);
}

TEST(Terms, NamesCompareBytewiseAsUnsigned) {
    // The first byte of high is above 127: read as a signed char it would be negative and sort
    // before "b", but read as unsigned it sorts after. "b" also sorts before "bb" because it is a
    // proper prefix.
    NAMES_ITEM ascii{"b"}, high{"\xc3\xa9"}, prefix{"bb"};
    EXPECT_LT(ascii != high, 0); // a byte >= 128 sorts after ASCII
    EXPECT_LT(ascii != prefix, 0);
    // getNegativeName adds a single leading "-" and returns a name that already has one unchanged.
    EXPECT_EQ(NAMES_ITEM{"p"}.getNegativeName(), "-p");
    EXPECT_EQ(NAMES_ITEM{"-p"}.getNegativeName(), "-p");
}

// Tuple lengths follow from where the next tuple starts; tuples at the end of a block, tuples
// of a block's size and longer ones (a block of their own, then a fresh block) must all keep
// their terms, and the index must find every one after it has been rebuilt many times.
TEST(Tuples, ContentsAndIdsSurviveBlockEndsLongTuplesAndIndexGrowth) {
    // The tuple table is shared with every other test, which is why the values below start at 1 <<
    // 24.
    TERM_TUPLES &tuples = TERM_TUPLES::table();
    std::vector<std::vector<TERM>> written;
    std::vector<uint32_t> ids;
    int next = 1 << 24; // values no other test interns
    // add builds a tuple of fresh integers, each value used once, so every tuple is new and
    // internNew must report it as inserted; the terms and the id are kept for the checks after the
    // loops.
    auto add = [&](size_t length) {
        std::vector<TERM> t;
        for (size_t k = 0; k < length; ++k)
            t.push_back(TERM::integer(next++));
        auto [id, inserted] = tuples.internNew(t);
        ASSERT_TRUE(inserted) << "length " << length;
        written.push_back(std::move(t));
        ids.push_back(id);
    };
    // Each long tuple follows 12000 short ones. The lengths sit just below, at and just above
    // 65536, then one far longer, then 65537 again and a single term.
    const size_t longLengths[] = {65535, 65536, 65537, 200000, 65537, 1};
    for (size_t round = 0; round < std::size(longLengths); ++round) {
        // Short lengths cycle through 1, 2 and 3, offset by the round number, so each long tuple
        // starts at a different fill of the block before it.
        for (size_t k = 0; k < 12000; ++k)
            add(1 + (k + round) % 3);
        add(longLengths[round]);
    }
    add(2); // the last tuple ends at the fill of its block
    // Each recorded id is checked three ways: get returns its terms, find returns its id, and
    // re-interning gives the same id with inserted false.
    for (size_t k = 0; k < ids.size(); ++k) {
        std::span<const TERM> got = tuples.get(ids[k]);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), written[k].begin(), written[k].end()))
            << "tuple " << k << " of length " << written[k].size();
        ASSERT_EQ(tuples.find(written[k]), ids[k]);
        ASSERT_EQ(tuples.internNew(written[k]), std::make_pair(ids[k], false));
    }
    // next and next + 1 were never handed out, so no stored tuple can match this one.
    std::vector<TERM> absent{TERM::integer(next), TERM::integer(next + 1)};
    EXPECT_EQ(tuples.find(absent), ID_TABLE::NONE);
    // Id 0 belongs to the empty tuple: get(0) is empty, and interning an empty list returns 0.
    EXPECT_TRUE(tuples.get(0).empty());
    EXPECT_EQ(tuples.intern({}), 0u);
}

TEST(FunctionTerms, BindVarsInternsResultWithItsOwnGroundFlag) {
    // f(X, g(Y)) with X -> 3 and Y unbound.
    TERM g = FUNCTION_TERM::make("terms_bind_g", {{TERM::variable(1)}});
    TERM f = FUNCTION_TERM::make("terms_bind_f", {{TERM::variable(0), g}});
    EXPECT_FALSE(f.getFunction().ground);
    // subst is indexed by variable number. Only X (variable 0) is bound here, so _1 stays a
    // variable in the result.
    TERM subst[MAX_VARIABLES];
    subst[0] = TERM::integer(3);
    // The second argument of bindVars is a level, recorded for the new term in
    // FunctionIndex2SkolemLevel, where find reads it back.
    TERM partial = f.getFunction().bindVars(subst, 2);
    EXPECT_EQ(text(partial), "terms_bind_f(3,terms_bind_g(_1))");
    EXPECT_FALSE(partial.getFunction().ground);
    unsigned level = 0;
    ASSERT_TRUE(FUNCTION_TERM::FunctionIndex2SkolemLevel().find(partial.value, level));
    EXPECT_EQ(level, 2u);

    // Binding Y as well gives a ground result, flagged ground although f itself is not.
    subst[1] = TERM("terms_bind_a");
    TERM full = f.getFunction().bindVars(subst, 5);
    EXPECT_TRUE(full.getFunction().ground);
    EXPECT_FALSE(full.getFunction().isUnbound(subst));
    // The same instance at a later level keeps the level first recorded.
    TERM again = f.getFunction().bindVars(subst, 9);
    EXPECT_EQ(again, full);
    ASSERT_TRUE(FUNCTION_TERM::FunctionIndex2SkolemLevel().find(full.value, level));
    EXPECT_EQ(level, 5u);
}

TEST(FunctionTerms, NestingAndVariables) {
    TERM a("terms_nest_a");
    TERM h = FUNCTION_TERM::make("terms_nest_h", {{a}});
    TERM g = FUNCTION_TERM::make("terms_nest_g", {{h}});
    TERM f = FUNCTION_TERM::make("terms_nest_f", {{g}});
    // Nesting level counts function layers: h(a) is 1, g(h(a)) is 2 and f(g(h(a))) is 3. The
    // constant adds nothing.
    EXPECT_EQ(h.getFunction().getNestingLevel(), 1u);
    EXPECT_EQ(f.getFunction().getNestingLevel(), 3u);
    EXPECT_TRUE(f.getFunction().ground);

    TERM k = FUNCTION_TERM::make(
        "terms_nest_k",
        {{TERM::variable(2), FUNCTION_TERM::make("terms_nest_m", {{TERM::variable(4)}})}});
    // getFunctionVars also collects variables from nested arguments: _4 comes from inside
    // terms_nest_m.
    std::set<TERM> vars;
    k.getFunction().getFunctionVars(vars);
    EXPECT_EQ(vars, (std::set<TERM>{TERM::variable(2), TERM::variable(4)}));

    // With the bool array, the term is unbound while any of its variables is unmarked: with only
    // _2 marked, _4 is still free.
    bool bound[MAX_VARIABLES] = {};
    bound[2] = true;
    EXPECT_TRUE(k.getFunction().isUnbound(bound));
    bound[4] = true;
    EXPECT_FALSE(k.getFunction().isUnbound(bound));
    // With positions and a limit, a variable counts as bound when its position is below the limit.
    // _4 at position 3 is free for limit 3 but bound for limit 4.
    int position[MAX_VARIABLES] = {};
    position[2] = 0;
    position[4] = 3;
    EXPECT_TRUE(k.getFunction().isUnbound(position, 3));
    EXPECT_FALSE(k.getFunction().isUnbound(position, 4));
    // A ground term is never unbound, whatever the arrays say.
    bool none[MAX_VARIABLES] = {};
    EXPECT_FALSE(f.getFunction().isUnbound(none));
}

TEST(FunctionTerms, DepthAndNullMarkSetWhenInterned) {
    // A chain far deeper than any walk over it could recurse: the depth is read, not computed.
    constexpr unsigned DEEP = 300000;
    // The functor is interned once and passed by index, so the loop does not look up the name on
    // each of its 300000 steps.
    uint32_t s = static_cast<uint32_t>(FUNCTION_TERM::Functors().add("terms_depth_s").first);
    TERM t("terms_depth_zero");
    // Each step wraps the previous term with a new integer, so every level is a distinct term of
    // depth one more than the last.
    for (unsigned i = 0; i < DEEP; ++i)
        t = FUNCTION_TERM::make(s, {{t, TERM::integer(static_cast<int>(i))}});
    EXPECT_EQ(t.getFunction().getNestingLevel(), DEEP);
    EXPECT_FALSE(t.getFunction().null);

    // The deepest argument counts, whichever position it holds.
    TERM shallow = FUNCTION_TERM::make("terms_depth_g", {{TERM::integer(1)}});
    TERM pair = FUNCTION_TERM::make("terms_depth_p", {{shallow, t}});
    // Depth is the deepest argument plus one: shallow has depth 1 and t has DEEP, so the pair has
    // DEEP + 1.
    EXPECT_EQ(pair.getFunction().getNestingLevel(), DEEP + 1);

    // A Skolem functor marks its terms and every term that holds one, at any depth; a user
    // functor of another name does not.
    uint32_t sk = FUNCTION_TERM::addSkolemFunctor("terms_depth_f0_1");
    // addSkolemFunctor registers the name and returns its index, and only that index passes
    // isSkolemFunctor.
    EXPECT_TRUE(FUNCTION_TERM::isSkolemFunctor(sk));
    EXPECT_FALSE(FUNCTION_TERM::isSkolemFunctor(s));
    TERM null = FUNCTION_TERM::make(sk, {{TERM("terms_depth_a")}});
    TERM holder = FUNCTION_TERM::make("terms_depth_h", {{TERM::integer(7), null}});
    EXPECT_TRUE(null.getFunction().null);
    EXPECT_TRUE(holder.getFunction().null);
    // The null mark passes from the argument up to holder, while its depth stays 2 because null
    // itself has depth 1.
    EXPECT_EQ(holder.getFunction().getNestingLevel(), 2u);
    TERM subst[MAX_VARIABLES];
    subst[0] = TERM("terms_depth_b");
    // Binding the only variable of a Skolem term keeps the null mark and makes the result ground.
    TERM bound = FUNCTION_TERM::make(sk, {{TERM::variable(0)}}).getFunction().bindVars(subst, 1);
    EXPECT_TRUE(bound.getFunction().null);
    EXPECT_TRUE(bound.getFunction().ground);
}

TEST(LocalVariables, NumbersInOrderOfFirstOccurrence) {
    // record numbers each name by its first occurrence and returns the same number on repeats;
    // clear starts numbering again from 0.
    LOCAL_VARIABLES v;
    EXPECT_EQ(v.record("X"), 0u);
    EXPECT_EQ(v.record("Y"), 1u);
    EXPECT_EQ(v.record("X"), 0u);
    v.clear();
    EXPECT_EQ(v.record("Y"), 0u);
}

TEST(Predicates, KindsArityAndHiddenFlag) {
    PREDICATE_NAMES &P = ATOM::Predicates();
    // add returns the index and whether the call was accepted. An unknown type can be refined to
    // IDB, and adding again with unknown keeps IDB. A different known type or a different arity is
    // refused, and arity stays 1.
    auto [p, ok] = P.add("preds_p", 1, PREDICATE_NAMES::TYPE_UNKNOWN);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(P.add("preds_p", 1, PREDICATE_NAMES::TYPE_IDB).second);
    EXPECT_EQ(P.type[p], PREDICATE_NAMES::TYPE_IDB);
    EXPECT_TRUE(P.add("preds_p", 1, PREDICATE_NAMES::TYPE_UNKNOWN).second);
    EXPECT_EQ(P.type[p], PREDICATE_NAMES::TYPE_IDB);
    EXPECT_FALSE(P.add("preds_p", 1, PREDICATE_NAMES::TYPE_EDB).second);
    EXPECT_FALSE(P.add("preds_p", 2, PREDICATE_NAMES::TYPE_IDB).second);
    EXPECT_EQ(P.arity[p], 1u);

    struct CASE {
        const char *name;
        PREDICATE_NAMES::TYPE kind;
        bool hidden;
    } cases[] = {
        {"aux#preds1", PREDICATE_NAMES::TYPE_IDB, true},
        {"#preds_query", PREDICATE_NAMES::TYPE_LOOKUP, true},
        {"__preds", PREDICATE_NAMES::TYPE_IDB, true},
        {"magic#preds", PREDICATE_NAMES::TYPE_IDB, true},
        {"\"_preds\"", PREDICATE_NAMES::TYPE_IDB, true},
        {"_preds", PREDICATE_NAMES::TYPE_IDB, false},
        {"#preds_int", PREDICATE_NAMES::TYPE_BUILTIN, false},
    };
    // The hidden flag comes from the name alone. A leading "#" hides the lookup predicate but not
    // the builtin one, and "__" hides a name while a single "_" does not.
    for (const CASE &c : cases) {
        auto [index, added] = P.add(c.name, 0, c.kind);
        ASSERT_TRUE(added);
        EXPECT_EQ(P.hidden[index] != 0, c.hidden) << c.name;
    }
}

TEST(Predicates, RenameKeepsOldNameAndFlags) {
    PREDICATE_NAMES &P = ATOM::Predicates();
    auto [p, ok] = P.add("aux#preds_rename", 2, PREDICATE_NAMES::TYPE_IDB);
    ASSERT_TRUE(ok);
    // rename changes the name that is printed, but find still resolves the old name to the same
    // index, and the hidden flag set from that old name stays.
    P.rename(p, "preds_rename_new");
    EXPECT_EQ(P.getName(p), "preds_rename_new");
    EXPECT_EQ(P.find("aux#preds_rename").first, p);
    EXPECT_EQ(P.find("preds_rename_new").first, p);
    EXPECT_TRUE(P.hidden[p]);
    EXPECT_FALSE(P.find("preds_rename_never").second);
}

TEST(PredicatesDeathTest, ArityClashEndsTheRun) {
    // EXPECT_EXIT runs the block in a child process. Reusing a name with a new arity exits with
    // code 1, and the message names both arities; the escaped dot matches a literal full stop.
    EXPECT_EXIT(
        {
            atom("preds_clash", {TERM::integer(1)});
            atom("preds_clash", {TERM::integer(1), TERM::integer(2)});
        },
        ::testing::ExitedWithCode(1),
        "preds_clash, first used with arity 1, now seen with arity 2\\.");
}

TEST(PredicatesDeathTest, KindClashIsAnInternalError) {
    // A kind clash for the same name and arity exits with 99 instead, as an internal error.
    EXPECT_EXIT(
        {
            atom("preds_kind", {}, PREDICATE_NAMES::TYPE_EDB);
            atom("preds_kind", {}, PREDICATE_NAMES::TYPE_BUILTIN);
        },
        ::testing::ExitedWithCode(99), "An internal error occurred \\(ATOM constructor\\)\\.");
}

TEST(Atoms, OrderByPredicateIndexThenArguments) {
    ATOM z = atom("atoms_order_z", {TERM::integer(1)});
    ATOM a = atom("atoms_order_a", {TERM::integer(0)});
    // Atoms compare first by predicate index, which follows interning order, so z sorts before a;
    // the same predicate then orders by arguments, so 1 sorts before 2.
    EXPECT_LT(z != a, 0); // z was interned first
    ATOM z2 = atom("atoms_order_z", {TERM::integer(2)});
    EXPECT_LT(z != z2, 0);
    EXPECT_EQ(z != atom("atoms_order_z", {TERM::integer(1)}), 0);
    EXPECT_TRUE(z == atom("atoms_order_z", {TERM::integer(1)}));
}

TEST(Atoms, SubstitutingCopy) {
    TERM f = FUNCTION_TERM::make("atoms_subst_f", {{TERM::variable(0)}});
    ATOM p =
        atom("atoms_subst_p", {TERM::variable(0), TERM::variable(1), f, TERM("atoms_subst_c")});
    TERM subst[MAX_VARIABLES];
    subst[0] = TERM::integer(7);
    // The copy replaces each set variable, including those inside function terms; _1 is left as a
    // variable because subst[1] has not been set.
    ATOM q(p, subst, 0);
    EXPECT_EQ(text(q), "atoms_subst_p(7,_1,atoms_subst_f(7),atoms_subst_c)");
    EXPECT_FALSE(q.isGround());
    subst[1] = TERM("atoms_subst_d");
    EXPECT_TRUE(ATOM(p, subst, 0).isGround());
    // The source is untouched.
    EXPECT_EQ(text(p), "atoms_subst_p(_0,_1,atoms_subst_f(_0),atoms_subst_c)");
}

TEST(Atoms, CensoredByHiddenFlagAndFilters) {
    ATOM p = atom("cens_p", {TERM::integer(1)});
    ATOM np = atom("-cens_p", {TERM::integer(2)});
    ATOM q = atom("cens_q", {TERM::integer(3)});
    ATOM hidden = atom("aux#cens", {});
    // A hidden predicate is always censored, even when it is listed in PredFilter. PredFilter lets
    // a listed predicate and its "-" twin through, while PredPFilter lets only the positive one
    // through.
    EXPECT_FALSE(p.isCensored());
    EXPECT_TRUE(hidden.isCensored());

    PredFilter = {"cens_p"};
    EXPECT_FALSE(p.isCensored());
    EXPECT_FALSE(np.isCensored());
    EXPECT_TRUE(q.isCensored());
    PredFilter.clear();
    PredPFilter = {"cens_p"};
    EXPECT_FALSE(p.isCensored());
    EXPECT_TRUE(np.isCensored()); // "-pfilter=" shows positive instances only
    PredFilter = {"aux#cens"};
    EXPECT_TRUE(hidden.isCensored());
    // The filters are global, so they are emptied here to keep them out of later tests.
    PredFilter.clear();
    PredPFilter.clear();
}

TEST(Atoms, ComplementaryTwin) {
    ATOM p = atom("twin_p", {TERM::integer(1)});
    ATOM result = atom("twin_other", {});
    std::vector<TERM> args = {TERM::integer(1)};
    EXPECT_FALSE(p.occursComplementary());
    // With no complementary predicate, getComplementary returns false and leaves result as it was.
    EXPECT_FALSE(p.getComplementary(args, result));
    EXPECT_EQ(text(result), "twin_other");
    // Interning -twin_p with any arguments is enough for occursComplementary, and getComplementary
    // then builds the twin over the given args.
    atom("-twin_p", {TERM::integer(5)});
    EXPECT_TRUE(p.occursComplementary());
    EXPECT_TRUE(p.getComplementary(args, result));
    EXPECT_EQ(text(result), "-twin_p(1)");
}

TEST(Atoms, AggregateCopiesAreDeep) {
    AGGREGATEPRED pred;
    pred.kind = AGGREGATE_MAX;
    pred.variables = {TERM::variable(0)};
    pred.conjunction.add(LITERAL(atom("aggcopy_q", {TERM::variable(0)}), false));
    auto [index, ok] = ATOM::Predicates().add("#max", 0, PREDICATE_NAMES::TYPE_AGGREGATE);
    ASSERT_TRUE(ok);
    // create returns the base type; the kind was set to AGGREGATE_MAX above, so the cast to
    // MAXFUNCTION matches.
    auto *f = static_cast<MAXFUNCTION *>(AGGREGATEFUNCTION::create(pred));
    f->maxUndef = 42;
    ATOM a(static_cast<uint32_t>(index),
           new AGGREGATEATOM(f, TERM::integer(1), true, TERM::integer(3), true, false));
    // Copying the atom clones its aggregate function: the copy gets its own pointer with maxUndef
    // 42, and setting 7 on it leaves the original at 42.
    ATOM b = a;
    ASSERT_NE(b.getAggregate().function, a.getAggregate().function);
    EXPECT_EQ(b.getAggregate().function->getMaxUndef(), 42);
    b.getAggregate().function->setMaxUndef(7);
    EXPECT_EQ(a.getAggregate().function->getMaxUndef(), 42);
    // The comparison still gives 0, so it does not depend on which function object the atom holds
    // or on its maxUndef.
    EXPECT_EQ(a != b, 0);
    EXPECT_EQ(text(a), "1 <= #max{_0 : aggcopy_q(_0)} <= 3");
}

TEST(AtomSets, GrowthFindAndClear) {
    ATOM a = atom("sets_a", {TERM::integer(2)});
    ATOM b = atom("sets_a", {TERM::integer(1)});
    VATOMSET set;
    set.add(a);
    set.add(b);
    // After an insertion the set has one slot per predicate interned so far.
    EXPECT_EQ(set.predicates(), ATOM::Predicates().size());
    // A predicate interned after the last insertion has no atoms and gets no set.
    ATOM later = atom("sets_later", {});
    EXPECT_TRUE(set.find(later).empty());
    EXPECT_FALSE(set.contains(later));
    // Erasing an atom of a predicate without a slot does nothing and does not add a slot.
    set.erase(later);
    size_t before = set.predicates();
    // Atoms of a predicate walk in atom order.
    std::vector<std::string> walked;
    // The range from find walks only this predicate's atoms, in atom order, so sets_a(1) comes
    // first although it was added second.
    for (auto r = set.find(a); !r.empty(); ++r)
        walked.push_back(text(*r));
    EXPECT_EQ(walked, (std::vector<std::string>{"sets_a(1)", "sets_a(2)"}));
    set.clear();
    // clear empties the atoms but keeps the per-predicate slots.
    EXPECT_EQ(set.predicates(), before);
    EXPECT_TRUE(set.find(a).empty());
}

TEST(AtomSets, TouchedPredicatesKeepIndexOrderAcrossClears) {
    // Added to out of index order, walked in index order; clear empties exactly those, and
    // a later round starts from nothing.
    ATOM first = atom("sets_touch_a", {TERM::integer(1)});
    ATOM second = atom("sets_touch_b", {TERM::integer(2)});
    ATOM third = atom("sets_touch_c", {TERM::integer(3)});
    VATOMSET set;
    set.add(third);
    set.add(first);
    // A repeated add is ignored, so size below counts two atoms.
    set.add(third);
    std::vector<std::string> walked;
    set.foreach ([&](const ATOM &x) { walked.push_back(text(x)); });
    EXPECT_EQ(walked, (std::vector<std::string>{"sets_touch_a(1)", "sets_touch_c(3)"}));
    EXPECT_EQ(set.size(), 2u);
    // touchedPredicates lists the predicates that hold atoms, in index order and not in insertion
    // order.
    std::span<const uint32_t> touched = set.touchedPredicates();
    EXPECT_EQ(std::vector<uint32_t>(touched.begin(), touched.end()),
              (std::vector<uint32_t>{first.getIndex(), third.getIndex()}));

    VATOMSET copy = set;
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.touchedPredicates().empty());
    EXPECT_FALSE(set.contains(first));
    set.add(second);
    walked.clear();
    set.foreach ([&](const ATOM &x) { walked.push_back(text(x)); });
    EXPECT_EQ(walked, (std::vector<std::string>{"sets_touch_b(2)"}));
    // The copy kept its own atoms and list.
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_TRUE(copy.contains(third));
}

TEST(AtomSets, InterpretTruthOfLiterals) {
    ATOM p = atom("interp_p", {});
    ATOM q = atom("interp_q", {});
    ATOM r = atom("interp_r", {});
    INTERPRET interp;
    interp.positive.add(p);
    interp.undefined.add(q);
    // A positive literal is true only when its atom is in positive. A negative literal is true
    // only when its atom is in neither set: q, being undefined, makes both q and not q false, and
    // r, absent from both, makes not r true.
    EXPECT_TRUE(interp.isTrue(LITERAL(p, false)));
    EXPECT_FALSE(interp.isTrue(LITERAL(q, false)));
    EXPECT_FALSE(interp.isTrue(LITERAL(q, true)));
    EXPECT_TRUE(interp.isTrue(LITERAL(r, true)));
    EXPECT_FALSE(interp.isTrue(LITERAL(p, true)));
}

TEST(AtomSets, PrintersWriteAtomsAsFacts) {
    ATOM first = atom("print_first", {TERM("print_a")});
    ATOM second = atom("print_second", {TERM("print_b")});
    VATOMSET set;
    set.add(second);
    set.add(first);
    std::ostringstream facts, blanks;
    // foreach walks predicates in index order, so print_first comes out before print_second
    // whatever order they were added in. The rule printer ends each atom with ".\n", and
    // AtomPrinter follows each with a space.
    set.foreach (InterpretAtomAsRulePrinter{facts});
    set.foreach (AtomPrinter{blanks});
    EXPECT_EQ(facts.str(), "print_first(print_a).\nprint_second(print_b).\n");
    EXPECT_EQ(blanks.str(), "print_first(print_a) print_second(print_b) ");
}
