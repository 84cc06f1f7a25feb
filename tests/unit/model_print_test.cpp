// The program-syntax printers: terms, atoms, aggregates, rules, constraints and weak
// constraints, in term form and ground form.
#include "model/output.h"
#include "model/program.h"
#include "support/builder.h"

#include <gtest/gtest.h>

using namespace kex;
using namespace kex::test;

namespace {

// Pairs the output of a printer with the text it must produce.
struct CASE {
    std::string printed;
    const char *expected;
};

// Compares each case in turn, so one wrong output does not hide the others.
void check(const std::vector<CASE> &cases) {
    for (const CASE &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

// Builds a weak constraint from a literal list, a weight term and a level term.
WEAKCONSTRAINT weak(std::initializer_list<LITERAL> body, TERM weight, TERM level) {
    return WEAKCONSTRAINT(conjunction(body), weight, level);
}

} // namespace

TEST(Printers, Terms) {
    TERM g1 = FUNCTION_TERM::make("pt_g", std::vector<TERM>{i(1)});
    // Variables print as an underscore and their number. Quoted constants keep their quotes, and
    // the null constant prints as NullConst.
    check({
        {text(v(0)), "_0"},
        {text(v(12)), "_12"},
        {text(c("pt_a")), "pt_a"},
        {text(c("\"Quoted text\"")), "\"Quoted text\""},
        {text(i(42)), "42"},
        {text(i(-7)), "-7"},
        {text(TERM::nullconst()), "NullConst"},
        {text(FUNCTION_TERM::make("pt_f", std::vector<TERM>{g1, v(1)})), "pt_f(pt_g(1),_1)"},
        {text(FUNCTION_TERM::make("pt_f", std::vector<TERM>{c("pt_a"), i(2), c("pt_b")})),
         "pt_f(pt_a,2,pt_b)"},
        // A Skolem term of an atom without other arguments: a name the reader accepts.
        {text(FUNCTION_TERM::make("pt_f0_0", std::vector<TERM>{})), "pt_f0_0"},
        {text(FUNCTION_TERM::make(
             "pt_k", std::vector<TERM>{FUNCTION_TERM::make("pt_f0_0", std::vector<TERM>{}), i(3)})),
         "pt_k(pt_f0_0,3)"},
    });
    std::vector<TERM> list{i(1), c("pt_a"), v(0)};
    std::ostringstream s;
    print_list(s, list.begin(), list.end(), ",");
    // print_list writes the separator only between elements, and an empty range writes nothing.
    print_list(s, list.end(), list.end(), ",");
    EXPECT_EQ(s.str(), "1,pt_a,_0");
}

// The term nests 200000 levels deep, and printing it must still succeed.
TEST(Printers, DeepTermWithoutRecursion) {
    // "-maxfuncnesting=" lets terms nest this deep; the printer must not run out of stack.
    constexpr size_t DEEP = 200000;
    TERM t = c("pt_z");
    for (size_t k = 0; k < DEEP; ++k)
        t = FUNCTION_TERM::make("pt_s", std::vector<TERM>{i(1), t});
    std::string s = text(t);
    // Each level adds "pt_s(1," plus its closing ")", 8 characters, and "pt_z" adds 4.
    ASSERT_EQ(s.size(), DEEP * std::string("pt_s(1,)").size() + 4);
    EXPECT_EQ(s.substr(0, 16), "pt_s(1,pt_s(1,pt");
    // The tail holds the innermost constant followed by closing parentheses.
    EXPECT_EQ(s.substr(s.size() - DEEP - 4, 7), "pt_z)))");
}

TEST(Printers, Atoms) {
    // An atom built with a null argument vector prints its bare name. A strongly negated atom
    // keeps its "-".
    check({
        {text(atom("pt_p")), "pt_p"},
        {text(ATOM("pt_p", static_cast<const std::vector<TERM> *>(nullptr),
                   PREDICATE_NAMES::TYPE_IDB)),
         "pt_p"},
        {text(atom("pt_q", {c("pt_a"), i(1)})), "pt_q(pt_a,1)"},
        {text(atom("-pt_q", {c("pt_a"), i(1)})), "-pt_q(pt_a,1)"},
        {text(atom("pt_q", {v(0), FUNCTION_TERM::make("pt_h", std::vector<TERM>{v(1)})})),
         "pt_q(_0,pt_h(_1))"},
        {text(pos(atom("pt_p"))), "pt_p"},
        {text(neg(atom("pt_q", {v(2), v(0)}))), "not pt_q(_2,_0)"},
    });
}

TEST(Printers, ParsedAggregates) {
    const int NONE = 2147483647; // a missing upper guard
    ATOM strict = aggregate(AGGREGATE_COUNT, {v(0)}, {pos(atom("pt_r", {v(0)}))}, i(1), i(3));
    // Clearing both inclusive flags turns each "<=" into "<".
    strict.getAggregate().lowerInclusive = false;
    strict.getAggregate().upperInclusive = false;
    // A #times with a constant guard and a function-term guard prints both guards as empty. A body
    // with several literals prints only its first literal, without its "not".
    check({
        {text(aggregate(AGGREGATE_COUNT, {v(0)}, {pos(atom("pt_r", {v(0)}))}, i(1), i(3))),
         "1 <= #count{_0 : pt_r(_0)} <= 3"},
        {text(strict), "1 < #count{_0 : pt_r(_0)} < 3"},
        {text(aggregate(AGGREGATE_SUM, {v(0), v(1)}, {pos(atom("pt_s", {v(0), v(1)}))}, i(0),
                        i(NONE))),
         "0 <= #sum{_0,_1 : pt_s(_0,_1)} <= 2147483647"},
        {text(aggregate(AGGREGATE_MAX, {v(1)}, {pos(atom("pt_r", {v(1)}))}, v(2), i(NONE))),
         "_2 <= #max{_1 : pt_r(_1)} <= 2147483647"},
        {text(aggregate(AGGREGATE_MIN, {v(0)}, {pos(atom("pt_r", {v(0)}))}, i(0), v(3))),
         "0 <= #min{_0 : pt_r(_0)} <= _3"},
        {text(aggregate(AGGREGATE_TIMES, {v(0)}, {pos(atom("pt_r", {v(0)}))}, c("pt_k"),
                        FUNCTION_TERM::make("pt_f", std::vector<TERM>{i(1)}))),
         " <= #times{_0 : pt_r(_0)} <= "},
        // Only the first literal of the conjunction, and without its "not".
        {text(aggregate(AGGREGATE_COUNT, {v(0)},
                        {neg(atom("pt_t", {v(0)})), pos(atom("pt_r", {v(0)}))}, i(1), i(3))),
         "1 <= #count{_0 : pt_r(_0)} <= 3"},
        {text(aggregate(AGGREGATE_COUNT, {v(0)}, {neg(atom("pt_t", {v(0)}))}, i(1), i(3))),
         "1 <= #count{_0 : pt_t(_0)} <= 3"},
    });
}

TEST(Printers, GroundAggregates) {
    ATOM pa = atom("pt_e", {c("pt_ea")}), pb = atom("pt_e", {c("pt_eb")});
    GATOM ga = gatom(pa), gb = gatom(pb);
    // The elements were passed as eb then ea, but they print sorted by value, so pt_ea comes
    // first.
    ATOM count = groundAggregate(AGGREGATE_COUNT, atom("pt_e", {v(0)}),
                                 {{c("pt_eb"), gb}, {c("pt_ea"), ga}}, i(1), i(3));
    ATOM sum = groundAggregate(AGGREGATE_SUM, atom("pt_e", {v(0)}), {{i(2), gb}, {i(1), ga}}, i(0),
                               i(2147483647));
    check({
        {text(count), "1 <= #count{<pt_ea:pt_e(pt_ea)>,<pt_eb:pt_e(pt_eb)>} <= 3"},
        {text(sum), "0 <= #sum{<1:pt_e(pt_ea)>,<2:pt_e(pt_eb)>} <= 2147483647"},
    });
    // Equal values order by ground atom, the larger index first.
    ATOM same = groundAggregate(AGGREGATE_COUNT, atom("pt_e", {v(0)}), {{i(1), ga}, {i(1), gb}},
                                i(1), i(3));
    // With equal values, pt_e(pt_eb) prints first.
    EXPECT_EQ(text(same), "1 <= #count{<1:pt_e(pt_eb)>,<1:pt_e(pt_ea)>} <= 3");
    // Under "-satlike" the elements still print as atoms.
    SCOPED_SETTING satlike(OptionPrintSATlike, true);
    EXPECT_EQ(text(sum), "0 <= #sum{<1:pt_e(pt_ea)>,<2:pt_e(pt_eb)>} <= 2147483647");
}

TEST(Printers, Rules) {
    ATOM a = atom("pr_a"), b = atom("pr_b"), d = atom("pr_d"), e = atom("pr_e");
    ATOM agg = aggregate(AGGREGATE_COUNT, {v(0)}, {pos(atom("pr_q", {v(0)}))}, i(2), i(2));
    // Negative literals print after positive ones. A headless rule starts with " :- " including a
    // leading space, while a constraint starts with ":- ". An empty constraint prints ":- .".
    check({
        {text(rule({atom("pr_p", {c("pr_c")})})), "pr_p(pr_c)."},
        {text(rule({a, b}, {pos(e), neg(d)})), "pr_a v pr_b :- pr_e, not pr_d."},
        {text(rule({a}, {neg(d), neg(e)})), "pr_a :- not pr_d, not pr_e."},
        {text(rule({a}, {neg(d), pos(e)})), "pr_a :- pr_e, not pr_d."},
        {text(rule({atom("pr_p", {v(0)})}, {pos(atom("pr_q", {v(0)})), pos(agg)})),
         "pr_p(_0) :- pr_q(_0), 2 <= #count{_0 : pr_q(_0)} <= 2."},
        {text(headless({pos(a)})), " :- pr_a."},
        {text(RULE(DISJUNCTION{}, conjunction({pos(a)}))), " :- pr_a."},
        {text(constraint({pos(a), neg(b)})), ":- pr_a, not pr_b."},
        {text(constraint({})), ":- ."},
    });
}

TEST(Printers, WeakConstraintWeightsKeepTheirDecimals) {
    ATOM p = atom("pw_p", {c("pw_a")});
    // Weights print divided by 1000 in the same form as costs: 1500 as 1.500 and 0 as 0. Variable
    // weights and levels print as variables.
    check({
        {text(weak({pos(p)}, i(2000), i(1))), ":~ pw_p(pw_a). [2:1]"},
        {text(weak({pos(p)}, i(1500), i(2))), ":~ pw_p(pw_a). [1.500:2]"},
        {text(weak({pos(p)}, i(250), i(1))), ":~ pw_p(pw_a). [0.250:1]"},
        {text(weak({pos(p)}, i(1005), i(3))), ":~ pw_p(pw_a). [1.005:3]"},
        {text(weak({pos(p)}, i(0), i(1))), ":~ pw_p(pw_a). [0:1]"},
        {text(weak({pos(atom("pw_p", {v(0)})), neg(atom("pw_q", {v(0)}))}, v(1), v(2))),
         ":~ pw_p(_0), not pw_q(_0). [_1:_2]"},
        // Weights and levels of any other kind print nothing.
        {text(weak({pos(p)}, c("pw_a"), c("pw_a"))), ":~ pw_p(pw_a). [:]"},
    });
}

TEST(Printers, GroundProgram) {
    GATOM a = gatom(atom("pg_a")), b = gatom(atom("pg_b")), q = gatom(atom("pg_q", {i(1)}));
    GATOM agg =
        gatom(groundAggregate(AGGREGATE_COUNT, atom("pg_q", {v(0)}), {{i(1), q}}, i(1), i(1)));
    // The rule repeats pg_b in its head and as a negated body literal, and the print keeps both
    // occurrences.
    GRULE r = grule({a, b}, {gpos(q), gneg(b)});
    GRULE withAggregate = grule({a}, {gpos(agg)});
    GCONSTRAINTS constraints{gconstraint({gpos(a), gneg(b)}), gconstraint({gneg(q)})};
    GWEAKCONSTRAINTS weaks{GWEAKCONSTRAINT(gconjunction({gpos(a)}), i(1500), i(1)),
                           GWEAKCONSTRAINT(gconjunction({gneg(b)}), i(2000), i(2))};
    auto list = [](const auto &v) {
        std::ostringstream s;
        print_list(s, v.begin(), v.end(), "\n");
        return s.str();
    };
    check({
        {text(r), "pg_a v pg_b :- pg_q(1), not pg_b."},
        {text(grule({q})), "pg_q(1)."},
        {text(withAggregate), "pg_a :- 1 <= #count{<1:pg_q(1)>} <= 1."},
        {list(constraints), ":- pg_a, not pg_b.\n:- not pg_q(1)."},
        {list(weaks), ":~ pg_a. [1.500:1]\n:~ not pg_b. [2:2]"},
    });

    // "-satlike": every atom but an aggregate one as its number.
    SCOPED_SETTING satlike(OptionPrintSATlike, true);
    // In SATlike mode each ordinary ground atom prints as its index. The aggregate atom and the
    // elements inside it still print in full.
    std::string A = std::to_string(a.index), B = std::to_string(b.index),
                Q = std::to_string(q.index);
    EXPECT_EQ(text(grule({a}, {gneg(b)})), A + " :- not " + B + ".");
    EXPECT_EQ(text(r), A + " v " + B + " :- " + Q + ", not " + B + ".");
    EXPECT_EQ(text(withAggregate), A + " :- 1 <= #count{<1:pg_q(1)>} <= 1.");
    EXPECT_EQ(list(constraints), ":- " + A + ", not " + B + ".\n:- not " + Q + ".");
    EXPECT_EQ(list(weaks), ":~ " + A + ". [1.500:1]\n:~ not " + B + ". [2:2]");
    std::ostringstream s;
    // printGround follows the same SATlike rule for a single atom: the index for pg_a and the full
    // text for the aggregate.
    printGround(s, a);
    printGround(s << ' ', agg);
    EXPECT_EQ(s.str(), A + " 1 <= #count{<1:pg_q(1)>} <= 1");
}

TEST(Printers, WithoutObjectID) {
    auto plain = [](const ATOM &a) {
        std::ostringstream s;
        // Prints the atom with printWithoutObjectID into a fresh stream.
        a.printWithoutObjectID(s);
        return s.str();
    };
    ATOM twin = atom("po_p", {c("po_o1"), c("po_a")});
    atom("-po_p", {c("po_o1"), c("po_b")}); // the strong-negation twin exists
    // The first argument is dropped only for po_p and -po_p, whose opposite-sign twins exist. po_q
    // and po_u have no twin and keep every argument.
    check({
        {plain(twin), "po_p(po_a)"},
        {plain(atom("-po_p", {c("po_o2"), i(3)})), "-po_p(3)"},
        {plain(atom("po_q", {c("po_o1"), c("po_a")})), "po_q(po_o1,po_a)"},
        {plain(atom("po_u", {c("po_o1")})), "po_u(po_o1)"},
        {plain(atom("po_r")), "po_r"},
    });
    // One argument only, the object identifier: the name alone.
    ATOM single = atom("po_s", {c("po_o1")});
    atom("-po_s", {c("po_o2")});
    // With po_s's twin present and the object identifier as its only argument, only the name
    // remains.
    EXPECT_EQ(plain(single), "po_s");
}
