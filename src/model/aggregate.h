// Aggregate atoms and aggregate functions.
//
// An aggregate literal is an ATOM of an aggregate predicate ("#count", "#sum", "#min", "#max",
// "#times") whose payload is an AGGREGATEATOM: two guards and an AGGREGATEFUNCTION. The
// function holds the aggregated variables, the conjunction they range over, the ground set of
// undefined elements (value, ground atom) that instantiation collects, and a lower and an upper
// bound of the aggregate's value, which each class updates incrementally as elements are seen
// undefined, true or false.
//
// Bounds are 64-bit: sums and counts of 32-bit values cannot overflow them, and products
// saturate at the 64-bit range and then stay there (an unbounded upper bound remains a sound
// bound; a lower bound past every guard is as good as exact), so no bound ever wraps.
#pragma once

#include "model/atom.h"
#include "model/gatom.h"
#include "model/rule.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kex {

enum AGGREGATE_TYPE : unsigned {
    AGGREGATE_ANY = 0,
    AGGREGATE_AVG = 1,
    AGGREGATE_COUNT = 2,
    AGGREGATE_MAX = 3,
    AGGREGATE_MIN = 4,
    AGGREGATE_SUM = 5,
    AGGREGATE_TIMES = 6,
};

// "#any", "#avg", "#count", "#max", "#min", "#sum", "#times" for kinds 0 to 6, else null.
const char *aggregateName(unsigned kind);

// INT_MIN and INT_MAX of the bound rules. They stand in for "no value" in the bounds of max
// and min; whether an element is true is kept apart, as a true element may have either value.
constexpr int64_t AGGR_INT_MIN = INT32_MIN;
constexpr int64_t AGGR_INT_MAX = INT32_MAX;

// One element of a ground aggregate set: the value of the first aggregated variable and the
// ground instance of the inner atom.
struct AGGREGATE_ELEMENT {
    TERM value;
    GATOM atom;

    bool operator==(const AGGREGATE_ELEMENT &o) const { return value == o.value && atom == o.atom; }
    // By value (term order), then by ground atom (larger index first).
    bool operator<(const AGGREGATE_ELEMENT &o) const {
        if (int c = value != o.value) return c < 0;
        return atom < o.atom;
    }
};

// A ground aggregate set, kept sorted in element order without duplicates.
class AGGREGATESET {
public:
    // Inserts the element unless present; true when inserted.
    bool insert(const AGGREGATE_ELEMENT &e);
    size_t size() const { return elements.size(); }
    bool empty() const { return elements.empty(); }
    void clear() { elements.clear(); }
    const AGGREGATE_ELEMENT &front() const { return elements.front(); }
    auto begin() const { return elements.begin(); }
    auto end() const { return elements.end(); }
    bool operator==(const AGGREGATESET &o) const { return elements == o.elements; }
    uint64_t hash() const;

private:
    std::vector<AGGREGATE_ELEMENT> elements;
};

// The aggregate as the grammar builds it.
struct AGGREGATEPRED {
    unsigned kind = AGGREGATE_COUNT;
    std::vector<TERM> variables; // the first one carries the value
    CONJUNCTION conjunction;
    const AGGREGATESET *groundSet = nullptr; // always null from the parser
};

class AGGREGATEFUNCTION {
public:
    explicit AGGREGATEFUNCTION(const AGGREGATEPRED &pred);
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION &o);
    // Substituting copy: the conjunction becomes its first literal's atom under the
    // substitution, positive; the own set is copied.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION &o, const TERM *substitution, unsigned level);
    AGGREGATEFUNCTION &operator=(const AGGREGATEFUNCTION &) = delete;
    virtual ~AGGREGATEFUNCTION() = default;

    virtual void initBounds() {}
    // An element with this value is undefined (may become true).
    virtual void updateBounds(const TERM &) {}
    // An element with this value became true (or false).
    virtual void updateBounds(const TERM &, bool) {}
    // All elements have been seen.
    virtual void finishBounds() {}
    virtual bool isUndefinedOnEmptySet() const { return false; }
    virtual int64_t getMaxUndef() const { return 0; }
    virtual int64_t getMaxTrue() const { return 0; }
    virtual int64_t getMinUndef() const { return 0; }
    virtual int64_t getMinTrue() const { return 0; }
    // "#min" and "#max": whether some element is true already (its value is then getMinTrue()
    // or getMaxTrue(), whatever that value is).
    virtual bool hasTrueElement() const { return false; }
    virtual void setMaxUndef(int64_t) {}
    virtual void setMaxTrue(int64_t) {}
    virtual void setMinUndef(int64_t) {}
    virtual void setMinTrue(int64_t) {}
    // A new function of the same class with the same contents (own set copied).
    virtual AGGREGATEFUNCTION *newAggregateFunction() const = 0;

    // A new function of the class for the kind, built from the parse-time aggregate with its
    // initial bounds; null for "#any" and "#avg".
    static AGGREGATEFUNCTION *create(const AGGREGATEPRED &pred);

    const char *getName() const { return aggregateName(kind); }
    // The own set, or the interned one at aggregateSetIndex.
    const AGGREGATESET &getGroundSet() const;
    bool hasGroundSet() const;
    // The own set, created empty when missing.
    AGGREGATESET &ownSet();
    // Ends the run unless the value is an integer.
    void verifyIsInt(const TERM &value) const;

    std::vector<TERM> variables;                // aggregated variables
    CONJUNCTION conjunction;                    // the literals the variables range over
    unsigned aggregateSetIndex = 0;             // interned set, valid when aggregateSet is null
    std::unique_ptr<AGGREGATESET> aggregateSet; // own ground set; null once interned
    int64_t lowerBound = 0;                     // smallest value the aggregate can still take
    int64_t upperBound = 0;                     // largest value the aggregate can still take
    unsigned kind = AGGREGATE_COUNT;            // AGGREGATE_TYPE

    // Interned ground sets (index -> set, set -> index).
    static std::deque<AGGREGATESET> &i2hAggregateSetTable();
    static ID_TABLE &h2iAggregateSetTable();
};

// Three-way order of aggregate functions.
int operator!=(const AGGREGATEFUNCTION &a, const AGGREGATEFUNCTION &b);

class COUNTFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override;
    void updateBounds(const TERM &v) override;
    void updateBounds(const TERM &v, bool becameTrue) override;
    AGGREGATEFUNCTION *newAggregateFunction() const override { return new COUNTFUNCTION(*this); }
};

class SUMFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override;
    void updateBounds(const TERM &v) override;
    void updateBounds(const TERM &v, bool becameTrue) override;
    AGGREGATEFUNCTION *newAggregateFunction() const override { return new SUMFUNCTION(*this); }
};

class MAXFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override;
    void updateBounds(const TERM &v) override;
    void updateBounds(const TERM &v, bool becameTrue) override;
    bool isUndefinedOnEmptySet() const override;
    int64_t getMaxUndef() const override { return maxUndef; }
    int64_t getMaxTrue() const override { return maxTrue; }
    void setMaxUndef(int64_t v) override { maxUndef = v; }
    void setMaxTrue(int64_t v) override { maxTrue = v; }
    AGGREGATEFUNCTION *newAggregateFunction() const override { return new MAXFUNCTION(*this); }

    bool hasTrueElement() const override { return anyTrue; }

    int64_t maxUndef = AGGR_INT_MIN; // largest undefined value; INT_MIN = none
    int64_t maxTrue = AGGR_INT_MIN;  // largest true value; INT_MIN while none
    bool anyTrue = false;            // some element is true: maxTrue is its value
};

class MINFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override;
    void updateBounds(const TERM &v) override;
    void updateBounds(const TERM &v, bool becameTrue) override;
    bool isUndefinedOnEmptySet() const override;
    int64_t getMinUndef() const override { return minUndef; }
    int64_t getMinTrue() const override { return minTrue; }
    void setMinUndef(int64_t v) override { minUndef = v; }
    void setMinTrue(int64_t v) override { minTrue = v; }
    AGGREGATEFUNCTION *newAggregateFunction() const override { return new MINFUNCTION(*this); }

    bool hasTrueElement() const override { return anyTrue; }

    int64_t minUndef = AGGR_INT_MIN; // smallest undefined value; INT_MIN = none
    int64_t minTrue = AGGR_INT_MAX;  // smallest true value; INT_MAX while none
    bool anyTrue = false;            // some element is true: minTrue is its value
};

class TIMESFUNCTION : public AGGREGATEFUNCTION {
public:
    using AGGREGATEFUNCTION::AGGREGATEFUNCTION;
    void initBounds() override;
    void updateBounds(const TERM &v) override;
    void updateBounds(const TERM &v, bool becameTrue) override;
    void finishBounds() override;
    AGGREGATEFUNCTION *newAggregateFunction() const override { return new TIMESFUNCTION(*this); }

    int64_t product = 1; // product of the true values
};

class AGGREGATEATOM {
public:
    AGGREGATEATOM() = default;
    AGGREGATEATOM(AGGREGATEFUNCTION *f, TERM lower, bool lowerIncl, TERM upper, bool upperIncl,
                  bool assign)
        : function(f), lowerGuard(lower), lowerInclusive(lowerIncl), upperGuard(upper),
          upperInclusive(upperIncl), assignment(assign) {}
    AGGREGATEATOM(const AGGREGATEATOM &o);
    // Substituting copy: guards resolved and made inclusive, function substituted.
    AGGREGATEATOM(const AGGREGATEATOM &o, const TERM *substitution, unsigned level);
    AGGREGATEATOM &operator=(const AGGREGATEATOM &) = delete;
    ~AGGREGATEATOM();

    // The own function, or the interned one at functionIndex.
    AGGREGATEFUNCTION &getFunction();
    const AGGREGATEFUNCTION &getFunction() const;
    unsigned getKind() const { return getFunction().kind; }

    // Guard tests against the function's bounds; variable guards read the substitution.
    bool isViolated(const TERM *substitution) const;
    bool isSatisfied(const TERM *substitution) const;
    bool checkForSatisfaction(int64_t lower, int64_t upper) const;

    // Interning: the set first, then the function; both do nothing when already interned.
    void moveAggregateSetToHash();
    void moveAggregateFunctionToHash();

    uint64_t hash() const;

    AGGREGATEFUNCTION *function = nullptr; // owned; null once interned
    unsigned functionIndex = 0;            // interned function, valid when function is null
    TERM lowerGuard = TERM::integer(0);
    bool lowerInclusive = true; // "<=" when set, "<" when clear
    TERM upperGuard = TERM::integer(INT32_MAX);
    bool upperInclusive = true;
    bool assignment = false; // X = #f{...}: the value is assigned to the lower-guard variable

    // Interned functions (index -> function, function -> index) and their number.
    static std::deque<std::unique_ptr<AGGREGATEFUNCTION>> &i2hAggregateFunctionTable();
    static ID_TABLE &h2iAggregateFunctionTable();
    static unsigned aggregateFunctionsCount;

private:
    // A guard's integer value under the substitution; false when it has none.
    static bool guardValue(const TERM &guard, const TERM *substitution, int64_t &value);
};

std::ostream &operator<<(std::ostream &out, const AGGREGATEATOM &a);

} // namespace kex
