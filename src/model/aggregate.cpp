/*
 * Implements ground aggregate sets, the bound arithmetic of each aggregate function class, and
 * aggregate atoms that test their guards against those bounds. During instantiation a function's
 * own set is filled and its bounds are updated per element: the one-argument updateBounds for an
 * undefined element, the two-argument form when an element turns true or false, then finishBounds.
 * isViolated and isSatisfied compare lowerBound and upperBound with the guards. Sets and then
 * functions are interned into process-wide tables, after which an atom refers to its function, and
 * a function to its set, by index.
 */
#include "model/aggregate.h"

#include "model/failure.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace kex {

const char *aggregateName(unsigned kind) {
    // Indexed by AGGREGATE_TYPE, so the order here must match the enum; kinds 7 and above give
    // null.
    static const char *const names[] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};
    return kind < 7 ? names[kind] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Ground sets

bool AGGREGATESET::insert(const AGGREGATE_ELEMENT &e) {
    // Elements mostly arrive in order; append then, else insert at the sorted position.
    if (elements.empty() || elements.back() < e) {
        // e is larger than the last element, so appending keeps the vector sorted and cannot
        // create a duplicate.
        elements.push_back(e);
        return true;
    }
    // lower_bound gives the first element not less than e. An equal element there means e is
    // present. Example: {1,3} and insert 2: 3 is not less than 2, the search stops at 3, it is not
    // equal, and 2 goes before it, giving {1,2,3}.
    auto it = std::lower_bound(elements.begin(), elements.end(), e);
    if (it != elements.end() && *it == e) return false;
    elements.insert(it, e);
    return true;
}

// Seeded with the size and folded over value hash and atom index in sorted order, so two sets that
// compare equal (equal vectors) give equal hashes.
uint64_t AGGREGATESET::hash() const {
    uint64_t h = elements.size();
    for (const AGGREGATE_ELEMENT &e : elements)
        h = combineHash(combineHash(h, e.value.hash()), e.atom.index);
    return h;
}

// Allocated once on first use and never freed, so the table stays usable during static
// destruction; the same holds for the three tables below.
std::deque<AGGREGATESET> &AGGREGATEFUNCTION::i2hAggregateSetTable() {
    static auto *table = new std::deque<AGGREGATESET>();
    return *table;
}

ID_TABLE &AGGREGATEFUNCTION::h2iAggregateSetTable() {
    static auto *table = new ID_TABLE();
    return *table;
}

std::deque<std::unique_ptr<AGGREGATEFUNCTION>> &AGGREGATEATOM::i2hAggregateFunctionTable() {
    static auto *table = new std::deque<std::unique_ptr<AGGREGATEFUNCTION>>();
    return *table;
}

ID_TABLE &AGGREGATEATOM::h2iAggregateFunctionTable() {
    static auto *table = new ID_TABLE();
    return *table;
}

// Incremented only when moveAggregateFunctionToHash adds a new table entry.
unsigned AGGREGATEATOM::aggregateFunctionsCount = 0;

// ---------------------------------------------------------------------------------------------
// Functions

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEPRED &pred)
    : variables(pred.variables), conjunction(pred.conjunction),
      aggregateSet(
          std::make_unique<AGGREGATESET>(pred.groundSet ? *pred.groundSet : AGGREGATESET())),
      kind(pred.kind) {}

// The own set is deep-copied, so the copy and the original never share one; an interned function
// keeps only its aggregateSetIndex.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION &o)
    : variables(o.variables), conjunction(o.conjunction), aggregateSetIndex(o.aggregateSetIndex),
      aggregateSet(o.aggregateSet ? std::make_unique<AGGREGATESET>(*o.aggregateSet) : nullptr),
      lowerBound(o.lowerBound), upperBound(o.upperBound), kind(o.kind) {}

// Only the first literal of the conjunction is carried over, rebuilt as a positive literal over
// the substituted atom.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION &o, const TERM *substitution,
                                     unsigned level)
    : variables(o.variables), aggregateSetIndex(o.aggregateSetIndex),
      aggregateSet(o.aggregateSet ? std::make_unique<AGGREGATESET>(*o.aggregateSet) : nullptr),
      lowerBound(o.lowerBound), upperBound(o.upperBound), kind(o.kind) {
    // An empty conjunction stays empty.
    if (!o.conjunction.empty())
        conjunction.add(LITERAL(ATOM(o.conjunction[0].atom, substitution, level), false));
}

// Returns a new function owned by the caller. initBounds runs here and not in a constructor,
// because a virtual call made from the base constructor would not reach the derived override.
AGGREGATEFUNCTION *AGGREGATEFUNCTION::create(const AGGREGATEPRED &pred) {
    AGGREGATEFUNCTION *f = nullptr;
    switch (pred.kind) {
    case AGGREGATE_COUNT:
        f = new COUNTFUNCTION(pred);
        break;
    case AGGREGATE_MAX:
        f = new MAXFUNCTION(pred);
        break;
    case AGGREGATE_MIN:
        f = new MINFUNCTION(pred);
        break;
    case AGGREGATE_SUM:
        f = new SUMFUNCTION(pred);
        break;
    case AGGREGATE_TIMES:
        f = new TIMESFUNCTION(pred);
        break;
    default:
        return nullptr;
    }
    f->initBounds();
    return f;
}

// Looks first at the own set, then at the interned table when the index is in range, else returns
// a shared empty set.
const AGGREGATESET &AGGREGATEFUNCTION::getGroundSet() const {
    if (aggregateSet) return *aggregateSet;
    const auto &sets = i2hAggregateSetTable();
    if (aggregateSetIndex < sets.size()) return sets[aggregateSetIndex];
    static const AGGREGATESET none;
    return none;
}

bool AGGREGATEFUNCTION::hasGroundSet() const {
    return aggregateSet || aggregateSetIndex < i2hAggregateSetTable().size();
}

AGGREGATESET &AGGREGATEFUNCTION::ownSet() {
    if (!aggregateSet) aggregateSet = std::make_unique<AGGREGATESET>();
    return *aggregateSet;
}

void AGGREGATEFUNCTION::verifyIsInt(const TERM &value) const {
    if (value.isInt()) return;
    endWithMessage(EXIT_STATUS_ERROR, "Error: free variables inside the ", getName(),
                   " aggregate must only be instantiated with integer values.");
}

// Three-way result (negative, zero, positive), despite the name. A function with a conjunction
// sorts after one without; then variables and inner atom are compared, then presence, size and
// elements of the ground set (atoms by larger index first), and last lowerBound.
int operator!=(const AGGREGATEFUNCTION &a, const AGGREGATEFUNCTION &b) {
    bool ca = !a.conjunction.empty(), cb = !b.conjunction.empty();
    if (ca != cb) return ca ? 1 : -1;
    if (ca) {
        if (int c = compare(a.variables, b.variables)) return c;
        if (int c = a.conjunction[0].atom != b.conjunction[0].atom) return c;
    }
    bool sa = a.hasGroundSet(), sb = b.hasGroundSet();
    if (sa != sb) return sa ? 1 : -1;
    if (sa) {
        const AGGREGATESET &x = a.getGroundSet(), &y = b.getGroundSet();
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (int c = i->value != j->value) return c;
            if (i->atom.index != j->atom.index) return i->atom.index > j->atom.index ? -1 : 1;
        }
    }
    if (a.lowerBound != b.lowerBound) return a.lowerBound > b.lowerBound ? 1 : -1;
    return 0;
}

// COUNT ----------------------------------------------------------------------------------------

void COUNTFUNCTION::initBounds() {
    // Example: three undefined elements give [0,3]; one turning true gives [1,3]; another turning
    // false gives [1,2].
    lowerBound = upperBound = 0;
}
void COUNTFUNCTION::updateBounds(const TERM &) {
    ++upperBound;
}
void COUNTFUNCTION::updateBounds(const TERM &, bool becameTrue) {
    if (becameTrue)
        ++lowerBound;
    else
        --upperBound;
}

// SUM ------------------------------------------------------------------------------------------

void SUMFUNCTION::initBounds() {
    // Example: undefined values 4 and 5 give [0,9]; 4 turning true gives [4,9]; 5 turning false
    // gives [4,4].
    lowerBound = upperBound = 0;
}
void SUMFUNCTION::updateBounds(const TERM &v) {
    verifyIsInt(v);
    upperBound += v.getInt();
}
void SUMFUNCTION::updateBounds(const TERM &v, bool becameTrue) {
    verifyIsInt(v);
    if (becameTrue)
        lowerBound += v.getInt();
    else
        upperBound -= v.getInt();
}

// MAX ------------------------------------------------------------------------------------------

void MAXFUNCTION::initBounds() {
    // AGGR_INT_MIN marks "no value" for every field; anyTrue records separately whether a true
    // element exists.
    lowerBound = upperBound = maxUndef = maxTrue = AGGR_INT_MIN;
    anyTrue = false;
}
void MAXFUNCTION::updateBounds(const TERM &v) {
    verifyIsInt(v);
    // Example: undefined 3 and 7 give maxUndef 7 and bounds [AGGR_INT_MIN,7]; 5 turning true then
    // gives [5,7].
    maxUndef = std::max<int64_t>(maxUndef, v.getInt());
    lowerBound = maxTrue;
    upperBound = std::max(maxTrue, maxUndef);
}
void MAXFUNCTION::updateBounds(const TERM &v, bool becameTrue) {
    // An element turning false changes neither maxTrue nor maxUndef; only the bounds are
    // recomputed.
    if (becameTrue) {
        verifyIsInt(v);
        // The first true value replaces maxTrue outright, so a true value equal to AGGR_INT_MIN is
        // still recorded, with anyTrue set.
        maxTrue = anyTrue ? std::max<int64_t>(maxTrue, v.getInt()) : v.getInt();
        anyTrue = true;
    }
    lowerBound = maxTrue;
    upperBound = std::max(maxUndef, maxTrue);
}
bool MAXFUNCTION::isUndefinedOnEmptySet() const {
    // Holds only while no element has been added and both bounds still have their initial value.
    return getGroundSet().empty() && lowerBound == AGGR_INT_MIN && upperBound == AGGR_INT_MIN;
}

// MIN ------------------------------------------------------------------------------------------

void MINFUNCTION::initBounds() {
    // minTrue starts at AGGR_INT_MAX, so std::min ignores it until some element is true. minUndef
    // uses AGGR_INT_MIN as "none", which is why the next method tests for it explicitly instead of
    // using std::min.
    lowerBound = upperBound = AGGR_INT_MIN;
    minUndef = AGGR_INT_MIN;
    minTrue = AGGR_INT_MAX;
    anyTrue = false;
}
void MINFUNCTION::updateBounds(const TERM &v) {
    verifyIsInt(v);
    if (minUndef == AGGR_INT_MIN || minUndef > v.getInt()) minUndef = v.getInt();
    // Example: undefined 4 and 2 give minUndef 2 and bounds [2,AGGR_INT_MAX]; 3 turning true gives
    // [2,3].
    upperBound = minTrue;
    lowerBound = std::min(minUndef, minTrue);
}
void MINFUNCTION::updateBounds(const TERM &v, bool becameTrue) {
    if (becameTrue) {
        verifyIsInt(v);
        if (!anyTrue || minTrue > v.getInt()) minTrue = v.getInt();
        anyTrue = true;
    }
    upperBound = minTrue;
    lowerBound = std::min(minUndef, minTrue);
}
bool MINFUNCTION::isUndefinedOnEmptySet() const {
    return getGroundSet().empty() && lowerBound == AGGR_INT_MIN && upperBound == AGGR_INT_MIN;
}

// TIMES ----------------------------------------------------------------------------------------

// Products saturate at the 64-bit range and stay there (see the header).
constexpr int64_t SATURATED = INT64_MAX;

static int64_t timesMul(int64_t a, int64_t b) {
    // Zero wins even over a saturated operand, and a saturated operand stays saturated. Any
    // overflow, whatever its sign, yields SATURATED; for example 2^40 times 2^30 overflows and
    // gives INT64_MAX.
    if (a == 0 || b == 0) return 0;
    if (a == SATURATED || b == SATURATED) return SATURATED;
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return SATURATED;
    return r;
}

void TIMESFUNCTION::initBounds() {
    // The empty product is 1; lowerBound 0 means no true value has been folded into it yet.
    lowerBound = 0;
    upperBound = 1;
    product = 1;
}
void TIMESFUNCTION::updateBounds(const TERM &v) {
    verifyIsInt(v);
    // Only positive undefined values raise the upper bound. Example: from 1, undefined 3 and 4
    // give 12, while 0 or -2 leave it unchanged.
    if (v.getInt() > 0) upperBound = timesMul(upperBound, v.getInt());
}
void TIMESFUNCTION::updateBounds(const TERM &v, bool becameTrue) {
    verifyIsInt(v);
    // Once lower bound, upper bound and product are all zero, the value is fixed and further
    // elements change nothing.
    if (lowerBound == 0 && upperBound == 0 && product == 0) return;
    if (becameTrue) {
        // While lowerBound is 0, true values build up in product; a true zero makes product 0 and
        // forces upperBound to 0.
        if (lowerBound != 0)
            lowerBound = timesMul(lowerBound, v.getInt());
        else
            product = timesMul(product, v.getInt());
        if (product == 0) upperBound = 0;
    } else if (v.getInt() == 0) {
        // A zero element turning false makes the product of the true values the lower bound.
        lowerBound = product;
    } else if (upperBound != SATURATED) {
        // A saturated bound cannot be divided back, so it stays. Example: upper 12 and a false 3
        // give 4.
        upperBound /= v.getInt();
    }
}
void TIMESFUNCTION::finishBounds() {
    // Runs after all elements are seen. lowerBound takes product unless the first element, the
    // smallest in set order, is the integer 0.
    const AGGREGATESET &set = getGroundSet();
    bool firstIsZero = !set.empty() && set.front().value.isInt() && set.front().value.getInt() == 0;
    if (!firstIsZero) lowerBound = product;
    if (product == 0) upperBound = 0;
}

// ---------------------------------------------------------------------------------------------
// Aggregate atoms

// A copy of the function by its class, substituted, with the class's own fields.
static AGGREGATEFUNCTION *substitutedFunction(const AGGREGATEFUNCTION &f, const TERM *substitution,
                                              unsigned level) {
    // The substituting constructors copy only the base fields, so each class's own state is copied
    // here. COUNT and SUM have none. TIMES is reached through static_cast because product has no
    // virtual getter, and kind fixes the class. Gives null for #any and #avg.
    switch (f.kind) {
    case AGGREGATE_COUNT:
        return new COUNTFUNCTION(f, substitution, level);
    case AGGREGATE_SUM:
        return new SUMFUNCTION(f, substitution, level);
    case AGGREGATE_MAX: {
        auto *r = new MAXFUNCTION(f, substitution, level);
        r->maxUndef = f.getMaxUndef();
        r->maxTrue = f.getMaxTrue();
        r->anyTrue = f.hasTrueElement();
        return r;
    }
    case AGGREGATE_MIN: {
        auto *r = new MINFUNCTION(f, substitution, level);
        r->minUndef = f.getMinUndef();
        r->minTrue = f.getMinTrue();
        r->anyTrue = f.hasTrueElement();
        return r;
    }
    case AGGREGATE_TIMES: {
        auto *r = new TIMESFUNCTION(f, substitution, level);
        r->product = static_cast<const TIMESFUNCTION &>(f).product;
        return r;
    }
    default:
        return nullptr;
    }
}

// An own function is cloned into a new one owned by the copy; an interned one is shared through
// functionIndex.
AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM &o)
    : function(o.function ? o.function->newAggregateFunction() : nullptr),
      functionIndex(o.functionIndex), lowerGuard(o.lowerGuard), lowerInclusive(o.lowerInclusive),
      upperGuard(o.upperGuard), upperInclusive(o.upperInclusive), assignment(o.assignment) {}

// The guard resolved through the substitution and made inclusive where its value allows.
static void substituteGuard(const TERM &guard, bool inclusive, int step, const TERM *substitution,
                            TERM &out, bool &outInclusive) {
    // A variable guard bound in the substitution is replaced by its value.
    TERM t =
        guard.isVar() && !substitution[guard.value].isNull() ? substitution[guard.value] : guard;
    out = t;
    outInclusive = inclusive;
    // A strict integer guard becomes inclusive by a step of +1 (lower) or -1 (upper). Example: 3 <
    // #count becomes 4 <= #count, and #count < 10 becomes #count <= 9. The sum is taken in 64
    // bits, and when the result leaves the 32-bit range the guard stays strict.
    if (!inclusive && t.isInt()) {
        int64_t v = static_cast<int64_t>(t.getInt()) + step;
        if (v >= INT32_MIN && v <= INT32_MAX) {
            out = TERM::integer(static_cast<int>(v));
            outInclusive = true;
        }
    }
}

// The result owns a freshly allocated function, even when o's function was interned.
AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM &o, const TERM *substitution, unsigned level)
    : functionIndex(0), assignment(o.assignment) {
    substituteGuard(o.lowerGuard, o.lowerInclusive, +1, substitution, lowerGuard, lowerInclusive);
    substituteGuard(o.upperGuard, o.upperInclusive, -1, substitution, upperGuard, upperInclusive);
    function = substitutedFunction(o.getFunction(), substitution, level);
}

AGGREGATEATOM::~AGGREGATEATOM() {
    delete function;
}

AGGREGATEFUNCTION &AGGREGATEATOM::getFunction() {
    // When function is null, functionIndex must name an entry of the interned table.
    return function ? *function : *i2hAggregateFunctionTable()[functionIndex];
}

const AGGREGATEFUNCTION &AGGREGATEATOM::getFunction() const {
    return function ? *function : *i2hAggregateFunctionTable()[functionIndex];
}

bool AGGREGATEATOM::guardValue(const TERM &guard, const TERM *substitution, int64_t &value) {
    // Leaves value untouched when the guard has no integer value; callers preset 0, so such a
    // guard reads as 0.
    TERM t = guard;
    if (t.isVar() && substitution) t = substitution[t.value];
    if (!t.isInt()) return false;
    value = t.getInt();
    return true;
}

// The missing upper guard is stored as the largest 32-bit integer, a number no program can
// write; values are 64-bit, so it stands for no bound at all.
static int64_t upperLimit(int64_t guard) {
    return guard == AGGR_INT_MAX ? INT64_MAX : guard;
}

bool AGGREGATEATOM::isViolated(const TERM *substitution) const {
    int64_t L = 0, U = 0;
    guardValue(lowerGuard, substitution, L);
    guardValue(upperGuard, substitution, U);
    U = upperLimit(U);
    // Turns both guards into an inclusive range [lo,hi]. The atom is violated when that range is
    // empty or misses the bound interval entirely. Example: 2 <= f <= 5 with bounds [6,9] gives hi
    // 5 < 6, so it is violated.
    int64_t lo = lowerInclusive ? L : L + 1;
    int64_t hi = upperInclusive ? U : U - 1;
    const AGGREGATEFUNCTION &f = getFunction();
    return hi < lo || f.upperBound < lo || hi < f.lowerBound;
}

bool AGGREGATEATOM::checkForSatisfaction(int64_t lower, int64_t upper) const {
    const AGGREGATEFUNCTION &f = getFunction();
    // Satisfied only when the whole bound interval lies within the guards, so every value still
    // possible passes. Example: 2 <= f <= 5 holds for bounds [3,4] but not for [3,6].
    bool low = lower < f.lowerBound || (lower == f.lowerBound && lowerInclusive);
    bool up = f.upperBound < upper || (f.upperBound == upper && upperInclusive);
    return low && up;
}

bool AGGREGATEATOM::isSatisfied(const TERM *substitution) const {
    int64_t L = 0, U = 0;
    guardValue(lowerGuard, substitution, L);
    guardValue(upperGuard, substitution, U);
    return checkForSatisfaction(L, upperLimit(U));
}

void AGGREGATEATOM::moveAggregateSetToHash() {
    AGGREGATEFUNCTION &f = getFunction();
    // Already interned, or never given an own set: nothing to do.
    if (!f.aggregateSet) return;
    auto &sets = AGGREGATEFUNCTION::i2hAggregateSetTable();
    ID_TABLE &index = AGGREGATEFUNCTION::h2iAggregateSetTable();
    uint64_t h = f.aggregateSet->hash();
    // The hash only narrows the search; the full set comparison decides the match.
    uint32_t id = index.find(h, [&](uint32_t i) { return sets[i] == *f.aggregateSet; });
    if (id == ID_TABLE::NONE) {
        id = static_cast<uint32_t>(sets.size());
        // The set is moved into a deque, whose push_back keeps existing elements at their
        // addresses. The moved-from own set is then dropped, so getGroundSet reads the table.
        sets.push_back(std::move(*f.aggregateSet));
        index.insert(h, id);
    }
    f.aggregateSetIndex = id;
    f.aggregateSet.reset();
}

static uint64_t functionKey(unsigned kind, unsigned setIndex) {
    // Kind in the high 32 bits, set index in the low 32; different functions with the same key are
    // told apart by the find predicate.
    return mixHash((static_cast<uint64_t>(kind) << 32) | setIndex);
}

// Two aggregates over the same undefined elements may differ in the elements that were true
// already; their bounds tell them apart, and sharing one function would give one of them the
// other's value.
static bool sameBounds(const AGGREGATEFUNCTION &a, const AGGREGATEFUNCTION &b) {
    if (a.lowerBound != b.lowerBound || a.upperBound != b.upperBound) return false;
    switch (a.kind) {
    case AGGREGATE_MAX:
        return a.getMaxTrue() == b.getMaxTrue() && a.getMaxUndef() == b.getMaxUndef() &&
               a.hasTrueElement() == b.hasTrueElement();
    case AGGREGATE_MIN:
        return a.getMinTrue() == b.getMinTrue() && a.getMinUndef() == b.getMinUndef() &&
               a.hasTrueElement() == b.hasTrueElement();
    case AGGREGATE_TIMES:
        return static_cast<const TIMESFUNCTION &>(a).product ==
               static_cast<const TIMESFUNCTION &>(b).product;
    default:
        return true;
    }
}

// The key uses aggregateSetIndex, which names the set only after moveAggregateSetToHash. The table
// stores a clone, and the atom's own function is then deleted, so getFunction reads the table from
// here on.
void AGGREGATEATOM::moveAggregateFunctionToHash() {
    if (!function) return;
    auto &functions = i2hAggregateFunctionTable();
    ID_TABLE &index = h2iAggregateFunctionTable();
    uint64_t h = functionKey(function->kind, function->aggregateSetIndex);
    uint32_t id = index.find(h, [&](uint32_t i) {
        return functions[i]->kind == function->kind &&
               functions[i]->aggregateSetIndex == function->aggregateSetIndex &&
               sameBounds(*functions[i], *function);
    });
    if (id == ID_TABLE::NONE) {
        id = static_cast<uint32_t>(functions.size());
        functions.emplace_back(function->newAggregateFunction());
        index.insert(h, id);
        // Counts distinct interned functions, not atoms; atoms matching an existing entry share
        // it.
        ++aggregateFunctionsCount;
    }
    functionIndex = id;
    delete function;
    function = nullptr;
}

uint64_t AGGREGATEATOM::hash() const {
    // Covers the guards, the three flags packed into bits 0 to 2, and the ground set. The bounds
    // are left out, so equal hashes only suggest equality.
    uint64_t h = combineHash(lowerGuard.hash(), upperGuard.hash());
    h = combineHash(h, (lowerInclusive ? 1 : 0) | (upperInclusive ? 2 : 0) | (assignment ? 4 : 0));
    const AGGREGATEFUNCTION &f = getFunction();
    if (f.hasGroundSet()) h = combineHash(h, f.getGroundSet().hash());
    return h;
}

} // namespace kex
