/*
 * Implements the builtin predicate registry and the evaluation of builtin literals under a
 * substitution, where a null term means unbound. A process-wide map from predicate index to
 * heap-allocated builtin objects is read by lookup and emptied, with every object deleted, by
 * clearIndexBuiltinMap; ATOM::getBuiltinID and isBuiltinOutputVar assert the lookup succeeded, so
 * they must run before clearing. Comparisons resolve both arguments and then test equality or an
 * ordering. Arithmetic builtins go through evaluateArithmetic: arguments are widened to 64 bits, a
 * fully bound literal is only tested, and otherwise the last argument is computed and bound, but
 * only when it fits 32 bits. "#int" enumerates through an INT_COUNTER the caller keeps between
 * calls.
 */
#include "model/builtin.h"

#include "model/atom.h"
#include "model/program.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace kex {

std::unordered_map<unsigned long, BUILTIN_TYPE *> &BUILTIN_TYPE::index_builtin_map() {
    // The map is allocated and never destroyed, so it stays usable even from code running during
    // static destruction.
    static auto *map = new std::unordered_map<unsigned long, BUILTIN_TYPE *>();
    return *map;
}

const BUILTIN_TYPE *BUILTIN_TYPE::lookup(unsigned long predicate) {
    auto &map = index_builtin_map();
    auto it = map.find(predicate);
    return it == map.end() ? nullptr : it->second;
}

void BUILTIN_TYPE::clearIndexBuiltinMap() {
    auto &map = index_builtin_map();
    // Deletes the owned objects before clearing, so any pointer returned earlier by lookup dangles
    // afterwards.
    for (auto &entry : map)
        delete entry.second;
    map.clear();
}

BUILTIN_TYPE *BUILTIN_TYPE::create(int id) {
    // Any id outside 0..14, including BUILTIN_COUNT, yields null; the caller owns the returned
    // object.
    switch (id) {
    case BUILTIN_EQUALITY:
        return new EQUALITY_BUILTIN();
    case BUILTIN_INEQUALITY:
        return new INEQUALITY_BUILTIN();
    case BUILTIN_LESS:
        return new LESS_BUILTIN();
    case BUILTIN_GREATER:
        return new GREATER_BUILTIN();
    case BUILTIN_LESS_OR_EQ:
        return new LESS_OR_EQ_BUILTIN();
    case BUILTIN_GREATER_OR_EQ:
        return new GREATER_OR_EQ_BUILTIN();
    case BUILTIN_INT:
        return new INT_BUILTIN();
    case BUILTIN_PREC:
        return new PREC_BUILTIN();
    case BUILTIN_SUCC:
        return new SUCC_BUILTIN();
    case BUILTIN_MOD:
        return new MOD_BUILTIN();
    case BUILTIN_ABSDIFF:
        return new ABSDIFF_BUILTIN();
    case BUILTIN_ADD:
        return new ADD_BUILTIN();
    case BUILTIN_MULT:
        return new MULT_BUILTIN();
    case BUILTIN_SUBT:
        return new SUBT_BUILTIN();
    case BUILTIN_DIV:
        return new DIV_BUILTIN();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Comparisons

void setParForComparisonBuiltIns(const LITERAL &literal, TERM &first, TERM &second,
                                 const TERM *substitution, unsigned level) {
    std::span<const TERM> params = literal.atom.getParams();
    assert(params.size() == 2);
    // A variable yields its substitution slot, which may be the unbound null term; a function term
    // is bound at the given level; other terms pass unchanged.
    auto resolve = [&](const TERM &t) {
        if (t.isVar()) return substitution[t.value];
        if (t.isFunction()) return t.getFunction().bindVars(substitution, level);
        return t;
    };
    first = resolve(params[0]);
    second = resolve(params[1]);
}

// "==": same kind and the same value (integers) or the same interned entry.
static bool builtinEqual(const TERM &a, const TERM &b) {
    // Terms of different kinds are never equal, so an integer never equals a constant.
    if (a.kind != b.kind) return false;
    if (a.isNull()) return true;
    if (a.isInt()) return a.getInt() == b.getInt();
    // Every other kind is equal only by its stored value, such as its interning index.
    return a.value == b.value;
}

// The order of "<", ">", "<=", ">=": constants by name (bytewise, unsigned, a prefix first),
// everything else as the kind and then the number, value or interning index.
static int builtinCompare(const TERM &a, const TERM &b) {
    // Names compare bytewise over the shorter length and then by length: "ab" < "abc" < "b".
    if (a.isConstant() && b.isConstant()) {
        const std::string &x = a.getName(), &y = b.getName();
        size_t n = std::min(x.size(), y.size());
        if (int c = std::memcmp(x.data(), y.data(), n)) return c;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    // Mixed kinds order by their kind's enumeration value alone.
    if (a.kind != b.kind) return static_cast<int>(a.kind) - static_cast<int>(b.kind);
    if (a.isNull()) return 0;
    // Comparing instead of subtracting keeps INT32_MIN against INT32_MAX from overflowing.
    if (a.isInt()) return a.getInt() < b.getInt() ? -1 : (a.getInt() > b.getInt() ? 1 : 0);
    return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
}

// Each comparison resolves its two arguments and reduces the result of builtinEqual or
// builtinCompare to a truth value.
#define KEX_COMPARISON(CLASS, RESULT)                                                              \
    bool CLASS::evaluate(const LITERAL &literal, TERM *substitution, unsigned level) const {       \
        TERM a, b;                                                                                 \
        setParForComparisonBuiltIns(literal, a, b, substitution, level);                           \
        return RESULT;                                                                             \
    }
KEX_COMPARISON(EQUALITY_BUILTIN, builtinEqual(a, b))
KEX_COMPARISON(INEQUALITY_BUILTIN, !builtinEqual(a, b))
KEX_COMPARISON(LESS_BUILTIN, builtinCompare(a, b) < 0)
KEX_COMPARISON(GREATER_BUILTIN, builtinCompare(a, b) > 0)
KEX_COMPARISON(LESS_OR_EQ_BUILTIN, builtinCompare(a, b) <= 0)
KEX_COMPARISON(GREATER_OR_EQ_BUILTIN, builtinCompare(a, b) >= 0)
#undef KEX_COMPARISON

// ---------------------------------------------------------------------------------------------
// Arithmetic

namespace {

// The integer arguments of an arithmetic literal under a substitution, widened to 64 bits.
template <size_t N>
struct INT_ARGS {
    int64_t value[N] = {}; // the integer of each bound argument
    bool bound[N] = {};    // whether the argument is bound
    // Cleared by resolveInts as soon as any argument is unbound.
    bool allBound = true;
};

// Resolves the arguments; false when one is bound to something other than an integer (a
// constant or a function term never satisfies arithmetic).
template <size_t N>
bool resolveInts(const LITERAL &literal, const TERM *substitution, INT_ARGS<N> &args) {
    std::span<const TERM> params = literal.atom.getParams();
    assert(params.size() == N);
    for (size_t i = 0; i < N; ++i) {
        TERM t = params[i];
        // Only variables are looked up; a function term stays as written and fails the integer
        // check below.
        if (t.isVar()) t = substitution[t.value];
        if (t.isNull()) {
            args.allBound = false;
            continue;
        }
        // Returns at once, leaving later arguments unread and args partly filled.
        if (!t.isInt()) return false;
        args.bound[i] = true;
        args.value[i] = t.getInt();
    }
    return true;
}

bool bounded() {
    // A MaxInteger of -1 means no limit.
    return MaxInteger != -1;
}

// Binds the last argument's variable to v, unless v does not fit a 32-bit integer.
bool bindOutput(const LITERAL &literal, TERM *substitution, int64_t v) {
    // Checked before the narrowing cast: INT32_MIN / -1 computes 2147483648 in 64 bits and is
    // refused here.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    const TERM &out = literal.atom.getParams().back();
    assert(out.isVar() && substitution[out.value].isNull());
    substitution[out.value] = TERM::integer(static_cast<int>(v));
    return true;
}

// The common frame of the functional arithmetic builtins: with every argument bound the
// relation is tested; otherwise compute(inputs, result) yields the output or fails.
template <size_t N, class Compute, class Test>
bool evaluateArithmetic(const LITERAL &literal, TERM *substitution, Compute compute, Test test) {
    INT_ARGS<N> args;
    if (!resolveInts(literal, substitution, args)) return false;
    // With every argument bound nothing is bound, only tested: +(2,3,5) holds.
    if (args.allBound) return test(args.value);
    // Every argument but the last must be bound; the last is the output.
    for (size_t i = 0; i + 1 < N; ++i) {
        // The grounder places an arithmetic literal only once its inputs are bound.
        assert(args.bound[i] && "arithmetic builtin evaluated with an unbound input");
        // Still refused when asserts are compiled out.
        if (!args.bound[i]) return false;
    }
    int64_t result = 0;
    if (!compute(args.value, result)) return false;
    return bindOutput(literal, substitution, result);
}

} // namespace

bool PREC_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<2>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // The predecessor of 5 is 4; 0 and negative inputs produce nothing.
            if (v[0] <= 0) return false;
            r = v[0] - 1;
            return true;
        },
        [](const int64_t *v) { return v[0] == v[1] + 1; });
}

bool SUCC_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<2>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // With MaxInteger 10, #succ(9,X) binds 10 but #succ(10,X) fails.
            if (bounded() && v[0] >= MaxInteger) return false;
            r = v[0] + 1; // past the 32-bit range bindOutput refuses it
            return true;
        },
        [](const int64_t *v) { return v[0] + 1 == v[1]; });
}

bool MOD_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // A zero divisor has no result; C++ takes the dividend's sign, so -7 % 3 gives -1.
            if (v[1] == 0) return false;
            r = v[0] % v[1];
            return true;
        },
        [](const int64_t *v) { return v[1] != 0 && v[0] % v[1] == v[2]; });
}

bool ABSDIFF_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // Done in 64 bits, so |INT32_MIN - INT32_MAX| cannot wrap; bindOutput then refuses it.
            r = v[0] > v[1] ? v[0] - v[1] : v[1] - v[0];
            return true;
        },
        [](const int64_t *v) { return (v[0] > v[1] ? v[0] - v[1] : v[1] - v[0]) == v[2]; });
}

bool ADD_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // A negative second addend produces no output, though the bound test does not apply
            // this rule.
            if (v[1] < 0) return false;
            r = v[0] + v[1];
            if (r > INT32_MAX) return false;
            if (bounded() && r > MaxInteger) return false;
            return true;
        },
        [](const int64_t *v) { return v[0] + v[1] == v[2]; });
}

// Products are limited to nine digits, bound or no bound.
constexpr int64_t MAX_PRODUCT = 999999999;

bool MULT_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // Two 32-bit factors always fit 64 bits: 46341 * 46341 = 2147488281 is exact.
            r = v[0] * v[1]; // exact: two 32-bit factors
            if (bounded() && r > MaxInteger) return false;
            // 40000 * 30000 = 1200000000 exceeds nine digits and fails; negative products are not
            // capped here.
            if (r > MAX_PRODUCT) return false;
            return true;
        },
        [](const int64_t *v) { return v[0] * v[1] == v[2]; });
}

bool SUBT_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            // Negative differences have no result: 3 - 5 fails, while 5 - 3 binds 2.
            r = v[0] - v[1];
            return r >= 0;
        },
        [](const int64_t *v) { return v[0] - v[1] == v[2]; });
}

bool DIV_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, unsigned) const {
    return evaluateArithmetic<3>(
        literal, substitution,
        [](const int64_t *v, int64_t &r) {
            if (v[1] == 0) return false;
            // -7 / 2 gives -3.
            r = v[0] / v[1]; // truncates toward zero
            return true;
        },
        [](const int64_t *v) { return v[1] != 0 && v[0] / v[1] == v[2]; });
}

// ---------------------------------------------------------------------------------------------
// "#int"

bool INT_BUILTIN::evaluate(const LITERAL &literal, TERM *substitution, INT_COUNTER &counter) const {
    INT_ARGS<1> args;
    if (!resolveInts(literal, substitution, args)) return false;
    // A bound argument holds on the first call only, whatever its value, even one above
    // MaxInteger.
    if (args.bound[0]) {
        // A bound integer holds once per counter, whatever its value.
        if (counter.value != 0) return false;
        counter.value = 1;
        return true;
    }
    // Each call binds the counter's value and then advances it: with MaxInteger 2 successive calls
    // bind 0, 1, 2 and the fourth fails.
    int v = counter.value;
    // A negative counter marks an enumeration that reached the largest int.
    if (v < 0 || v > MaxInteger) return false;
    // Storing -1 instead of incrementing INT32_MAX stops the enumeration without signed overflow.
    counter.value = v == INT32_MAX ? -1 : v + 1;
    return bindOutput(literal, substitution, v);
}

BUILTIN_ID ATOM::getBuiltinID() const {
    // Valid only while the predicate is still registered.
    const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(getIndex());
    assert(b && "builtin looked up after the registry was cleared");
    return b->getId();
}

bool ATOM::isBuiltinOutputVar(const TERM &t) const {
    std::span<const TERM> params = getParams();
    // Finds the first position holding t; a term absent from the arguments is never an output.
    size_t i = 0;
    while (i < params.size() && (params[i] != t) != 0)
        ++i;
    if (i == params.size()) return false;
    const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(getIndex());
    assert(b && "builtin looked up after the registry was cleared");
    // A position counts as output when the builtin needs nothing bound, as "#int" does, or lies at
    // or beyond the bound count: in +(X,Y,Z) with 2, only Z qualifies.
    int n = b->getNeedToBeBound();
    return n == 0 || static_cast<int>(i) >= n;
}

} // namespace kex
