// Builtin predicates: classification, the registry, comparisons, arithmetic with and without an
// integer bound, and "#int".
#include "model/builtin.h"
#include "model/output.h"
#include "model/program.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>

using namespace kex;
using namespace kex::test;

namespace {

// Sets MaxInteger for one test and restores it afterwards.
class MAX_INTEGER {
public:
    // The constructor saves the current global bound before overwriting it. When the scope ends,
    // the destructor puts it back, even after an ASSERT has returned from the test early.
    explicit MAX_INTEGER(int bound) : saved(MaxInteger) { MaxInteger = bound; }
    ~MAX_INTEGER() { MaxInteger = saved; }

private:
    int saved;
};

// An argument of a builtin literal: a bound integer, a bound constant, or unbound (written as
// a variable whose slot stays NullConst).
struct ARG {
    // The kind decides which of value or name run reads; the other field is left at its default
    // and ignored.
    enum KIND { INT, CONSTANT, UNBOUND } kind;
    int value = 0;
    const char *name = nullptr;
};
// Builds a bound integer argument; the aggregate initialization leaves name as nullptr.
ARG n(int x) {
    return ARG{ARG::INT, x};
}
// Only the pointer is stored here; run turns it into a constant term when it fills the variable's
// slot.
ARG k(const char *name) {
    return ARG{ARG::CONSTANT, 0, name};
}
// Shared by every case; for UNBOUND, value and name are never read.
const ARG U{ARG::UNBOUND};

// Evaluates the builtin with every argument a distinct variable; returns nullopt when it does
// not hold, else the value bound to the last argument (or its old value when all were bound).
std::optional<int> run(int id, std::initializer_list<ARG> args) {
    // The builtin from create is owned by this unique_ptr and freed when run returns.
    std::unique_ptr<BUILTIN_TYPE> b(BUILTIN_TYPE::create(id));
    std::vector<TERM> vars;
    TERM substitution[MAX_VARIABLES];
    for (const ARG &a : args) {
        // A variable's number equals its position, so argument i is variable i and its binding
        // sits in substitution[i]. A call can therefore take at most MAX_VARIABLES arguments.
        unsigned var = static_cast<unsigned>(vars.size());
        vars.push_back(TERM::variable(var));
        if (a.kind == ARG::INT) substitution[var] = TERM::integer(a.value);
        if (a.kind == ARG::CONSTANT) substitution[var] = TERM(a.name);
    }
    // The second constructor argument is the literal's sign flag; ArithmeticIgnoresTheLiteralsSign
    // shows that true gives the same result.
    LITERAL l(ATOM(b->getName(), vars, PREDICATE_NAMES::TYPE_BUILTIN), false);
    TERM before[MAX_VARIABLES];
    // The snapshot of every slot, taken before evaluate, lets the failure branch check that
    // nothing was written anywhere.
    std::copy(substitution, substitution + MAX_VARIABLES, before);
    // The cast relies on every id given to run being a functional builtin; Classification shows
    // that this holds for all ids except 6, "#int". The level is 0.
    bool holds = static_cast<FUNCTIONAL_BUILTIN *>(b.get())->evaluate(l, substitution, 0);
    if (!holds) {
        // A literal that does not hold leaves the substitution alone.
        for (unsigned s = 0; s < MAX_VARIABLES; ++s)
            EXPECT_EQ(substitution[s], before[s]);
        return std::nullopt;
    }
    // Every arithmetic builtin used here has its output in the last position. For example,
    // run(ADD, {n(3), n(4), U}) finds slot 2 bound to 7 and returns 7. When all arguments are
    // bound, slot 2 still holds its given value, and that value is returned.
    const TERM &out = substitution[vars.size() - 1];
    EXPECT_TRUE(out.isInt());
    return out.getInt();
}

// These values match the ids in the Classification table: 7 is "#prec" and 14 is "/".
constexpr int PREC = 7, SUCC = 8, MOD = 9, ABSDIFF = 10, ADD = 11, MULT = 12, SUBT = 13, DIV = 14;
// In the case table, FAILS marks a literal that must not hold; run returns nullopt for it.
const std::optional<int> FAILS = std::nullopt;

struct ARITHMETIC_CASE {
    const char *what;
    // With -1, sums and products are limited only by the checks the cases name. For example,
    // 999999999 + 999999999 holds and gives 1999999998.
    int bound; // MaxInteger for the case
    int id;
    std::initializer_list<ARG> args;
    std::optional<int> result;
};

} // namespace

// Checks the fixed properties of ids 0 to 14, and that create yields no builtin past the last id.
TEST(Builtins, Classification) {
    struct ROW {
        int id;
        const char *name;
        int bound;
        // In the table only "#succ", "+" and "*" are marked as able to grow without limit, and
        // only "#int" is not functional.
        bool output, grows, functional;
    };
    // The third column is the number of arguments that must be bound. Comparisons and binary
    // arithmetic need two, "#prec" and "#succ" need one, and "#int" needs none.
    const ROW rows[] = {
        {0, "==", 2, false, false, true},       {1, "!=", 2, false, false, true},
        {2, "<", 2, false, false, true},        {3, ">", 2, false, false, true},
        {4, "<=", 2, false, false, true},       {5, ">=", 2, false, false, true},
        {6, "#int", 0, true, false, false},     {7, "#prec", 1, true, false, true},
        {8, "#succ", 1, true, true, true},      {9, "#mod", 2, true, false, true},
        {10, "#absdiff", 2, true, false, true}, {11, "+", 2, true, true, true},
        {12, "*", 2, true, true, true},         {13, "-", 2, true, false, true},
        {14, "/", 2, true, false, true},
    };
    for (const ROW &r : rows) {
        std::unique_ptr<BUILTIN_TYPE> b(BUILTIN_TYPE::create(r.id));
        // ASSERT ends the loop at a missing id, since the lines after it would dereference null.
        ASSERT_TRUE(b) << r.id;
        EXPECT_EQ(b->getId(), r.id);
        EXPECT_STREQ(b->getName(), r.name);
        EXPECT_EQ(b->getNeedToBeBound(), r.bound) << r.name;
        EXPECT_EQ(b->canProduceOutput(), r.output) << r.name;
        EXPECT_EQ(b->couldGrowUnlimited(), r.grows) << r.name;
        EXPECT_EQ(b->isFunctional(), r.functional) << r.name;
        EXPECT_FALSE(b->buildComplexTerm());
    }
    // A null result needs no unique_ptr, because there is nothing to free.
    EXPECT_EQ(BUILTIN_TYPE::create(15), nullptr);
}

TEST(Builtins, RegistryGivesIdAndOutputPositions) {
    ATOM add("+", std::vector<TERM>{v(0), v(1), v(2)}, PREDICATE_NAMES::TYPE_BUILTIN);
    ATOM integer("#int", std::vector<TERM>{v(0)}, PREDICATE_NAMES::TYPE_BUILTIN);
    // The map is obtained by reference, so entries added here are visible to every other test in
    // the process until they are erased below.
    auto &map = BUILTIN_TYPE::index_builtin_map();
    // Other tests may have registered these predicates; register only what is missing and
    // take back only that.
    std::vector<unsigned long> added;
    for (auto [a, id] : {std::pair{&add, 11}, std::pair{&integer, 6}})
        if (map.emplace(a->getIndex(), nullptr).second) {
            // The map holds the created builtin until the cleanup loop deletes it.
            map[a->getIndex()] = BUILTIN_TYPE::create(id);
            added.push_back(a->getIndex());
        }
    EXPECT_EQ(add.getBuiltinID(), 11);
    EXPECT_EQ(integer.getBuiltinID(), 6);
    // For "+", only the third argument is an output; v(3) does not occur at all, so it is not one
    // either.
    EXPECT_FALSE(add.isBuiltinOutputVar(v(0)));
    EXPECT_FALSE(add.isBuiltinOutputVar(v(1)));
    EXPECT_TRUE(add.isBuiltinOutputVar(v(2)));
    EXPECT_FALSE(add.isBuiltinOutputVar(v(3)));
    EXPECT_TRUE(integer.isBuiltinOutputVar(v(0)));
    // The first occurrence decides: Z = X + X has no output variable X.
    ATOM twice("+", std::vector<TERM>{v(0), v(0), v(0)}, PREDICATE_NAMES::TYPE_BUILTIN);
    EXPECT_FALSE(twice.isBuiltinOutputVar(v(0)));
    // Only the entries this test inserted are deleted and erased; entries that were already
    // present stay as they were.
    for (unsigned long p : added) {
        delete map[p];
        map.erase(p);
    }
}

TEST(Builtins, Arithmetic) {
    // The cases trace the limits. 40000 * 40000 = 1600000000 fits in an int yet fails, as does a
    // ten-digit factor, because a product may have at most nine digits, even under a bound of
    // 2000000000. Subtraction and division never apply the bound. When all arguments are bound,
    // the relation is checked without the bound.
    const ARITHMETIC_CASE cases[] = {
        // The output unbound.
        {"3 + 4", -1, ADD, {n(3), n(4), U}, 7},
        {"nine-digit sum", -1, ADD, {n(999999999), n(999999999), U}, 1999999998},
        {"sum past 32 bits", -1, ADD, {n(INT_MAX), n(1), U}, FAILS},
        {"negative addend", -1, ADD, {n(5), n(-1), U}, FAILS},
        {"sum above the bound", 10, ADD, {n(6), n(5), U}, FAILS},
        {"sum at the bound", 10, ADD, {n(6), n(4), U}, 10},
        {"30000 * 30000", -1, MULT, {n(30000), n(30000), U}, 900000000},
        {"40000 * 40000", -1, MULT, {n(40000), n(40000), U}, FAILS},
        {"nine digits at most", -1, MULT, {n(999999999), n(1), U}, 999999999},
        {"ten digits", -1, MULT, {n(1000000000), n(1), U}, FAILS},
        {"product above the bound", 10, MULT, {n(4), n(3), U}, FAILS},
        {"product at the bound", 12, MULT, {n(4), n(3), U}, 12},
        {"nine digits also under a larger bound",
         2000000000,
         MULT,
         {n(1000000000), n(1), U},
         FAILS},
        {"negative product below 32 bits", -1, MULT, {n(INT_MIN), n(2), U}, FAILS},
        {"5 - 3", -1, SUBT, {n(5), n(3), U}, 2},
        {"3 - 5", -1, SUBT, {n(3), n(5), U}, FAILS},
        {"difference past 32 bits", -1, SUBT, {n(INT_MAX), n(-1), U}, FAILS},
        {"difference ignores the bound", 1, SUBT, {n(9), n(2), U}, 7},
        {"7 / 2", -1, DIV, {n(7), n(2), U}, 3},
        {"-7 / 2 truncates", -1, DIV, {n(-7), n(2), U}, -3},
        {"7 / 0", -1, DIV, {n(7), n(0), U}, FAILS},
        {"INT_MIN / -1", -1, DIV, {n(INT_MIN), n(-1), U}, FAILS},
        {"#mod(7, 2)", -1, MOD, {n(7), n(2), U}, 1},
        {"#mod(-7, 2) keeps the sign", -1, MOD, {n(-7), n(2), U}, -1},
        {"#mod(7, 0)", -1, MOD, {n(7), n(0), U}, FAILS},
        {"#mod(INT_MIN, -1)", -1, MOD, {n(INT_MIN), n(-1), U}, 0},
        {"#absdiff(3, 5)", -1, ABSDIFF, {n(3), n(5), U}, 2},
        {"#absdiff(5, 3)", -1, ABSDIFF, {n(5), n(3), U}, 2},
        {"absdiff past 32 bits", -1, ABSDIFF, {n(INT_MAX), n(-1), U}, FAILS},
        {"#prec(5)", -1, PREC, {n(5), U}, 4},
        {"#prec(0)", -1, PREC, {n(0), U}, FAILS},
        {"#succ(9)", -1, SUCC, {n(9), U}, 10},
        {"#succ(9) at bound 10", 10, SUCC, {n(9), U}, 10},
        {"#succ(10) at bound 10", 10, SUCC, {n(10), U}, FAILS},
        {"#succ of the largest int", -1, SUCC, {n(INT_MAX), U}, FAILS},
        // A bound input that is no integer.
        {"constant addend", -1, ADD, {k("three"), n(4), U}, FAILS},
        {"constant output", -1, ADD, {n(3), n(4), k("seven")}, FAILS},
        {"constant #succ", -1, SUCC, {k("three"), U}, FAILS},
        // Every argument bound: the relation is tested, the bound plays no part.
        {"3 + 4 = 7", -1, ADD, {n(3), n(4), n(7)}, 7},
        {"3 + 4 = 8", -1, ADD, {n(3), n(4), n(8)}, FAILS},
        {"6 + 5 = 11 above the bound", 10, ADD, {n(6), n(5), n(11)}, 11},
        {"all-bound sum past 32 bits", -1, ADD, {n(INT_MAX), n(1), n(INT_MIN)}, FAILS},
        {"65536 * 65536 = 0", -1, MULT, {n(65536), n(65536), n(0)}, FAILS},
        {"4 * 3 = 12 above the bound", 10, MULT, {n(4), n(3), n(12)}, 12},
        {"5 - 3 = 2", -1, SUBT, {n(5), n(3), n(2)}, 2},
        {"3 - 5 = -2", -1, SUBT, {n(3), n(5), n(-2)}, -2},
        {"7 / 0 = 0", -1, DIV, {n(7), n(0), n(0)}, FAILS},
        {"7 / 2 = 3", -1, DIV, {n(7), n(2), n(3)}, 3},
        {"#mod(7, 0, 0)", -1, MOD, {n(7), n(0), n(0)}, FAILS},
        {"#mod(7, 2, 1)", -1, MOD, {n(7), n(2), n(1)}, 1},
        {"#absdiff(3, 5, 2)", -1, ABSDIFF, {n(3), n(5), n(2)}, 2},
        {"#prec(5, 4)", -1, PREC, {n(5), n(4)}, 4},
        {"#prec(5, 3)", -1, PREC, {n(5), n(3)}, FAILS},
        {"#succ(10, 11) at bound 10", 10, SUCC, {n(10), n(11)}, 11},
        {"#succ(INT_MAX, INT_MIN)", -1, SUCC, {n(INT_MAX), n(INT_MIN)}, FAILS},
    };
    for (const ARITHMETIC_CASE &c : cases) {
        // The guard is built anew in each iteration, so one case's bound never carries into the
        // next.
        MAX_INTEGER bound(c.bound);
        EXPECT_EQ(run(c.id, c.args), c.result) << c.what;
    }
}

TEST(Builtins, ArithmeticIgnoresTheLiteralsSign) {
    std::unique_ptr<BUILTIN_TYPE> b(BUILTIN_TYPE::create(ADD));
    TERM substitution[MAX_VARIABLES];
    // Slot 2 stays at its default, so it is the unbound output.
    substitution[0] = i(2);
    substitution[1] = i(3);
    // The literal's sign flag is true here, unlike in run, yet 2 + 3 still binds slot 2 to 5.
    LITERAL l(ATOM("+", std::vector<TERM>{v(0), v(1), v(2)}, PREDICATE_NAMES::TYPE_BUILTIN), true);
    ASSERT_TRUE(static_cast<FUNCTIONAL_BUILTIN *>(b.get())->evaluate(l, substitution, 0));
    EXPECT_EQ(substitution[2], i(5));
}

TEST(Builtins, ArithmeticWithConstantArguments) {
    // Arguments need not be variables: +(2, 3, Z).
    std::unique_ptr<BUILTIN_TYPE> b(BUILTIN_TYPE::create(ADD));
    TERM substitution[MAX_VARIABLES];
    // Integer terms in argument positions are used as they stand; only the output v(0) goes
    // through the substitution.
    LITERAL l(ATOM("+", std::vector<TERM>{i(2), i(3), v(0)}, PREDICATE_NAMES::TYPE_BUILTIN), false);
    ASSERT_TRUE(static_cast<FUNCTIONAL_BUILTIN *>(b.get())->evaluate(l, substitution, 0));
    EXPECT_EQ(substitution[0], i(5));
    LITERAL m(ATOM("+", std::vector<TERM>{c("two"), i(3), v(1)}, PREDICATE_NAMES::TYPE_BUILTIN),
              false);
    // A constant in an input position makes the literal fail.
    EXPECT_FALSE(static_cast<FUNCTIONAL_BUILTIN *>(b.get())->evaluate(m, substitution, 0));
    // The failed literal leaves the output slot 1 unbound.
    EXPECT_TRUE(substitution[1].isNull());
}

namespace {

// Evaluates a comparison of two terms, variables resolved through the substitution.
bool compare(int id, TERM a, TERM b, const TERM *substitution = nullptr, unsigned level = 0) {
    std::unique_ptr<BUILTIN_TYPE> builtin(BUILTIN_TYPE::create(id));
    TERM none[MAX_VARIABLES];
    LITERAL l(ATOM(builtin->getName(), std::vector<TERM>{a, b}, PREDICATE_NAMES::TYPE_BUILTIN),
              false);
    // With no substitution given, a local array of default terms is used instead. A variable in a
    // or b then finds nothing bound in its slot.
    TERM *s = const_cast<TERM *>(substitution ? substitution : none);
    // The level is handed to evaluate; ComparisonsResolveVariablesAndBindFunctionTerms shows it
    // recorded as the level of a function term that the comparison interns.
    return static_cast<FUNCTIONAL_BUILTIN *>(builtin.get())->evaluate(l, s, level);
}

// These values match ids 0 to 5 of the Classification table.
constexpr int EQ = 0, NE = 1, LT = 2, GT = 3, LE = 4, GE = 5;

} // namespace

TEST(Builtins, Comparisons) {
    // Constants interned in the reverse of their name order: the comparison goes by name.
    TERM zb = c("cmp_zb"), za = c("cmp_za");
    // The quoted name starts with '"' (0x22), which is below 'c', so it sorts first. prefix
    // against longer shows that a proper prefix sorts before the longer name.
    TERM quoted = c("\"cmp\""), prefix = c("cmp"), longer = c("cmp_");
    TERM high = c("cmp_\xc3\xa9"); // a byte above 0x7f sorts after every ASCII byte
    // f1 and f2 share a functor and differ only in their argument, so their order follows 1 < 2.
    TERM f1 = FUNCTION_TERM::make("cmp_f", std::vector<TERM>{i(1)});
    TERM f2 = FUNCTION_TERM::make("cmp_f", std::vector<TERM>{i(2)});
    struct ROW {
        int id;
        TERM a, b;
        bool holds;
    };
    // Across kinds, the rows fix an order: constants are below integers, and integers are below
    // function terms. Integers go by value, so 2 < 10. Null equals itself, is above an integer,
    // and is at most a function term.
    const ROW rows[] = {
        {LT, za, zb, true},
        {LT, zb, za, false},
        {GT, zb, za, true},
        {LE, za, za, true},
        {GE, za, za, true},
        {GE, za, zb, false},
        {LT, prefix, longer, true},
        {LT, quoted, prefix, true},
        {GT, high, za, true},
        {LT, za, i(1), true},
        {GT, i(1), za, true},
        {LT, i(2), i(10), true},
        {LT, i(-3), i(2), true},
        {GT, i(10), i(2), true},
        {LT, i(1000000), f1, true},
        {LT, f1, f2, true},
        {GE, f2, f1, true},
        {EQ, f1, f1, true},
        {EQ, f1, f2, false},
        {NE, f1, f2, true},
        {EQ, i(3), i(3), true},
        {EQ, i(3), c("three"), false},
        {NE, i(3), c("three"), true},
        {EQ, TERM::nullconst(), TERM::nullconst(), true},
        {LE, TERM::nullconst(), f1, true},
        {GT, TERM::nullconst(), i(5), true},
    };
    for (const ROW &r : rows)
        EXPECT_EQ(compare(r.id, r.a, r.b), r.holds) << r.id << " " << text(r.a) << " " << text(r.b);
}

TEST(Builtins, ComparisonsResolveVariablesAndBindFunctionTerms) {
    TERM substitution[MAX_VARIABLES];
    substitution[0] = i(3);
    substitution[1] = c("three");
    substitution[2] = i(3);
    // Variables are read through the substitution. The integer 3 against the constant "three" is
    // unequal, while 3 against 3 is equal.
    EXPECT_FALSE(compare(EQ, v(0), v(1), substitution));
    EXPECT_TRUE(compare(EQ, v(0), v(2), substitution));
    // v(1) holds a constant and v(0) an integer, so LT holds.
    EXPECT_TRUE(compare(LT, v(1), v(0), substitution));

    // f(X) with X = 2 interns f(2) and records the level, unless f(2) has one already.
    substitution[3] = i(2);
    TERM fx = FUNCTION_TERM::make("cmp_g", std::vector<TERM>{v(3)});
    // The probe is the key that f(2) would have in the function table. It lets find test whether
    // f(2) is present without interning it.
    FUNCTION_TERM probe{static_cast<uint32_t>(FUNCTION_TERM::Functors().find("cmp_g").first),
                        TERM_TUPLES::table().intern(std::vector<TERM>{i(2)}), true};
    // f(2) must not exist yet, which relies on no other test using the functor "cmp_g".
    EXPECT_FALSE(TERM::Functions().find(probe).second);
    // f(2) against the integer 2 does not hold, but evaluating it still interns f(2) and records
    // level 4.
    EXPECT_FALSE(compare(EQ, fx, i(2), substitution, 4));
    auto [index, found] = TERM::Functions().find(probe);
    ASSERT_TRUE(found);
    unsigned level = 0;
    ASSERT_TRUE(
        FUNCTION_TERM::FunctionIndex2SkolemLevel().find(static_cast<uint32_t>(index), level));
    EXPECT_EQ(level, 4u);
    TERM f2 = TERM::function(static_cast<uint32_t>(index));
    // At level 7, f(X) with X = 2 resolves to the f(2) already interned, so the two are equal.
    EXPECT_TRUE(compare(EQ, fx, f2, substitution, 7));
    EXPECT_TRUE(compare(LE, f2, fx, substitution, 7));
    ASSERT_TRUE(FUNCTION_TERM::FunctionIndex2SkolemLevel().find(f2.value, level));
    // The level stays 4: an existing entry's level is not replaced by a later one.
    EXPECT_EQ(level, 4u);
}

namespace {

bool evaluateInt(const LITERAL &l, TERM *substitution, INT_COUNTER &iterator) {
    // A fresh INT_BUILTIN is built for each call, so all state between calls lives in the
    // INT_COUNTER and the substitution.
    INT_BUILTIN b;
    return b.evaluate(l, substitution, iterator);
}

} // namespace

TEST(Builtins, IntEnumeratesUpToTheBound) {
    LITERAL l(ATOM("#int", std::vector<TERM>{v(0)}, PREDICATE_NAMES::TYPE_BUILTIN), false);
    {
        MAX_INTEGER bound(2);
        INT_COUNTER iterator;
        // With bound 2, one counter yields 0, then 1, then 2, one value per call, each into a
        // fresh substitution.
        for (int expected = 0; expected <= 2; ++expected) {
            TERM substitution[MAX_VARIABLES];
            ASSERT_TRUE(evaluateInt(l, substitution, iterator));
            EXPECT_EQ(substitution[0], i(expected));
        }
        TERM substitution[MAX_VARIABLES];
        // Once past the bound, the call fails, leaves slot 0 null, and leaves the counter at 3,
        // one past the bound.
        EXPECT_FALSE(evaluateInt(l, substitution, iterator));
        EXPECT_TRUE(substitution[0].isNull());
        EXPECT_EQ(iterator.value, 3);
        // A fresh counter starts again from 0.
        INT_COUNTER fresh;
        ASSERT_TRUE(evaluateInt(l, substitution, fresh));
        EXPECT_EQ(substitution[0], i(0));
    }
    {
        // A negative bound gives no values and leaves the counter at 0.
        MAX_INTEGER bound(-1);
        INT_COUNTER iterator;
        TERM substitution[MAX_VARIABLES];
        EXPECT_FALSE(evaluateInt(l, substitution, iterator));
        EXPECT_EQ(iterator.value, 0);
    }
    {
        // The enumeration ends at the largest int instead of wrapping round.
        MAX_INTEGER bound(INT_MAX);
        INT_COUNTER iterator;
        // A counter started at INT_MAX yields INT_MAX once.
        iterator.value = INT_MAX;
        TERM substitution[MAX_VARIABLES];
        ASSERT_TRUE(evaluateInt(l, substitution, iterator));
        EXPECT_EQ(substitution[0], i(INT_MAX));
        // Slot 0 is reset to null so that the next calls see an unbound argument again.
        substitution[0] = TERM::nullconst();
        EXPECT_FALSE(evaluateInt(l, substitution, iterator));
        // A second failing call shows that the counter stays spent rather than starting over.
        EXPECT_FALSE(evaluateInt(l, substitution, iterator));
    }
}

TEST(Builtins, IntWithABoundArgumentHoldsOncePerCell) {
    MAX_INTEGER bound(10);
    LITERAL l(ATOM("#int", std::vector<TERM>{v(0)}, PREDICATE_NAMES::TYPE_BUILTIN), false);
    TERM substitution[MAX_VARIABLES];
    // 57 lies above the bound 10, yet the literal holds on it: a bound argument is accepted once
    // per counter, whatever its value.
    substitution[0] = i(57);
    INT_COUNTER iterator;
    EXPECT_TRUE(evaluateInt(l, substitution, iterator));
    // The second call with the same counter fails and leaves slot 0 unchanged.
    EXPECT_FALSE(evaluateInt(l, substitution, iterator));
    EXPECT_EQ(substitution[0], i(57));
    INT_COUNTER other;
    // A new counter accepts the same binding again.
    EXPECT_TRUE(evaluateInt(l, substitution, other));
    // Bound to a constant: never.
    substitution[0] = c("int_const");
    INT_COUNTER third;
    EXPECT_FALSE(evaluateInt(l, substitution, third));
    // A constant never holds, and the counter stays at 0.
    EXPECT_EQ(third.value, 0);
}
