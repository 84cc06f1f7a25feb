// Aggregate atoms under the search.
//
// A ground aggregate atom g holds when the value of its function over the elements of its set
// that hold lies between its guards. Instantiation leaves in the set only the elements that
// were undefined then; the ones already true moved the function's bounds. During the search
// every function keeps the bounds [lower, upper] of every value its set can still take:
//
//   element x of value v decided  ->  bounds of each function whose set holds x move
//                                  ->  each aggregate atom over such a function is decided:
//                                      surely true, surely false or open,
//   g false or must-be-true, open  ->  the elements that only one value leaves are forced.
//
// Bounds always enclose every value a completion of the interpretation gives, and meet in
// the value itself once every element is decided, so a total interpretation decides every
// aggregate atom. "#min" and "#max" have no value over an empty set: their atoms are never
// surely true while no element holds, and are surely false once no element can hold.
//
// Each change of a function's bounds is logged (the whole bounds record, before the change)
// on the aggregate stack under the current level and restored when the level closes. An
// element change reaches only the functions whose sets hold the element (element
// occurrences) and only the aggregate atoms built on those functions. The walks of the
// inferences start at the largest or smallest element that may still be undefined; these
// positions are part of the logged record.
//
// The state is the generator's own: the interned functions of instantiation are read, never
// written, so a second generator over another program may run inside a callback.
#pragma once

#include "model/aggregate.h"
#include "model/gatom.h"
#include "search/undo_log.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kex {

class MODEL_GENERATOR;

// The running bounds of one aggregate function over its ground set.
//
// "#times" keeps its product in factors so that a bound can come back down exactly after a
// saturated product: the zeros and the factors of at least 2 among the undefined elements
// are counted, and their product is saturating; the lower bound is 0 while an undefined
// zero may still hold, the upper bound the product of every factor that may still hold.
// What a change of a "#count" or "#sum" function moves: its bounds and the cursors of its
// walks. Their log holds this part alone.
struct AGGREGATE_CORE {
    int64_t lower = 0;  // smallest value the set can still give
    int64_t upper = 0;  // largest value the set can still give
    int32_t top = -1;   // position of the largest element that may be undefined
    int32_t bottom = 0; // position of the smallest element that may be undefined
};

struct AGGREGATE_BOUNDS : AGGREGATE_CORE {
    static constexpr int64_t NONE_LOW = INT64_MIN;  // no value: "#max" extremes
    static constexpr int64_t NONE_HIGH = INT64_MAX; // no value: "#min" extremes
    static constexpr int64_t SATURATED = INT64_MAX; // a product past the 64-bit range

    int64_t undefExtreme = 0;  // "#max": largest undefined value; "#min": smallest
    int64_t trueExtreme = 0;   // "#max": largest holding value; "#min": smallest
    int64_t trueProduct = 1;   // "#times": product of the holding non-zero values
    int64_t undefProduct = 1;  // "#times": product of the undefined values of at least 2
    uint32_t trueZeros = 0;    // "#times": holding elements of value 0
    uint32_t undefZeros = 0;   // "#times": undefined elements of value 0
    uint32_t undefFactors = 0; // "#times": undefined elements of value at least 2
    unsigned kind = AGGREGATE_COUNT;

    // The bounds at the start of a search: the function as instantiation left it, every
    // element of the set undefined.
    void start(const AGGREGATEFUNCTION &f, std::span<const AGGREGATE_ELEMENT> set);
    // An element of the value has just become must-be-true or true from undefined
    // (becameTrue) or false; values holds the element's new value already.
    void update(std::span<const AGGREGATE_ELEMENT> set, const TruthValue *values, int64_t v,
                bool becameTrue);
    // "#min" and "#max": some element holds.
    bool someHolds() const {
        return kind == AGGREGATE_MAX ? trueExtreme != NONE_LOW : trueExtreme != NONE_HIGH;
    }
    // "#min" and "#max": some element is still undefined.
    bool someUndefined() const {
        return kind == AGGREGATE_MAX ? undefExtreme != NONE_LOW : undefExtreme != NONE_HIGH;
    }

private:
    void moveCursors(std::span<const AGGREGATE_ELEMENT> set, const TruthValue *values);
    void deriveBounds();
};

// The guard interval of an aggregate atom, both ends inclusive.
struct AGGREGATE_GUARDS {
    int64_t lo = 0;         // smallest value that satisfies the lower guard
    int64_t hi = INT64_MAX; // largest value that satisfies the upper guard; INT64_MAX: none

    static AGGREGATE_GUARDS of(const AGGREGATEATOM &a);
};

enum AGGREGATE_VERDICT { AGGREGATE_OPEN, AGGREGATE_TRUE, AGGREGATE_FALSE };

// What the bounds say about an aggregate atom with the guards. A "#min" or "#max" atom over a
// set that ends up empty is false, wherever it occurs: its negation holds.
AGGREGATE_VERDICT verdict(const AGGREGATE_BOUNDS &b, const AGGREGATE_GUARDS &g);

// What a kept look-ahead's aggregate propagation read of one function (reuse.h): the bounds at
// its first touch, which are the real ones, and the real bounds within which every comparison
// the look-ahead made with them comes out alike. For "#min", "#max" and "#times", whose
// inferences read the elements beyond the bounds, any change of an element or of an atom of
// the function counts instead.
//
// A comparison of an inference (not of a verdict) made while the look-ahead has not moved the
// bounds it reads is one the real propagation made too, at its fixpoint, where it derived
// what it could: it limits nothing, unless the look-ahead changed the aggregate atom, whose
// inferences the real propagation then did not make. That holds where every element's value is
// at least 0, so that a look-ahead's bounds lie within the real ones.
struct AGGREGATE_READ {
    uint32_t function = 0;
    int64_t lower = 0, upper = 0;                     // the bounds at the first touch
    int64_t lowMin = INT64_MIN, lowMax = INT64_MAX;   // the real lower bound may range so
    int64_t highMin = INT64_MIN, highMax = INT64_MAX; // and the upper bound so
    bool any = false;
    // The last verdict taken, which the same bounds give again without new comparisons, and
    // the comparisons it made: a bound that has not moved since compares alike, so a verdict
    // after a move of the other bound alone makes only the comparisons of the moved one.
    uint32_t verdictAtom = UINT32_MAX;
    int64_t verdictLower = 0, verdictUpper = 0;
    uint8_t verdict = 0;
    uint8_t made = 0, outcomes = 0; // by VERDICT_TEST bit: compared, and came out true
};

// Aggregate propagation of one generator: occurrence lists, bounds, their undo log and the
// inferences. Its propagation steps return false on an inconsistency.
class AGGREGATE_PROPAGATION {
public:
    enum OP : uint8_t { GE, GT, LE, LT, EQ };
    // One comparison a recorded look-ahead made: (bound + addend) op k, with the function's
    // lower or upper bound as it was then. Those of an inference that limit nothing unless the
    // look-ahead changed the aggregate atom wait in deferred.
    struct COMPARISON {
        uint32_t read; // index into reads
        uint32_t atom; // the aggregate atom whose verdict or inference made it
        int64_t bound, addend, k;
        OP op;
        bool upper, outcome;
    };
    // Reads of the look-ahead being recorded: startReads before it, then reads and deferred.
    void startReads();
    void stopReads() { tracking = false; }
    // Narrows the read's interval to the real bounds for which the comparison comes out alike.
    void limit(const COMPARISON &c);
    std::vector<AGGREGATE_READ> reads;
    std::vector<COMPARISON> deferred;

    // Builds the occurrence lists of the generator's ground program and the bounds at the start
    // of a search; queues the aggregate atoms the bounds decide already. Inactive when the
    // program has no aggregate atom.
    void initialise(MODEL_GENERATOR &generator, GINTERPRET &I);
    void clear();
    bool active() const { return !atoms.empty(); }

    // The steps of the propagation procedures, by the atom's new value.
    bool becameFalse(uint32_t a, GINTERPRET &I);
    bool becameMustBeTrue(uint32_t a, GINTERPRET &I);
    bool becameTrueFromUndefined(uint32_t a, GINTERPRET &I);

    // The atom is an element of some aggregate set.
    bool isElement(uint32_t a) const {
        return a + 1 < elementStart.size() && elementStart[a] != elementStart[a + 1];
    }
    // Restores the bounds logged above the level.
    void undoTo(int level) {
        aggregateStack.undoTo(level);
        coreStack.undoTo(level);
    }

    const AGGREGATE_BOUNDS &boundsOf(uint32_t function) const { return bounds[function]; }
    size_t functionCount() const { return bounds.size(); }
    // The function of an aggregate atom, or none.
    uint32_t functionOfAtom(uint32_t a) const {
        return active() && infoOfAtom[a] != NONE ? atoms[infoOfAtom[a]].function : UINT32_MAX;
    }
    // Calls f with every function whose propagation a change of the atom's value reaches: the
    // functions whose sets hold it and, for an aggregate atom, its own.
    template <class F>
    void forEachFunctionOf(uint32_t a, F f) const {
        if (!active()) return;
        if (infoOfAtom[a] != NONE) f(atoms[infoOfAtom[a]].function);
        for (uint32_t i = elementStart[a]; i < elementStart[a + 1]; ++i)
            f(elementItems[i].function);
    }

private:
    struct ATOM_INFO {
        uint32_t atom;     // the aggregate atom
        uint32_t function; // its interned function
        AGGREGATE_GUARDS guards;
    };
    struct OCCURRENCE {
        uint32_t function; // a function whose set holds the element
        int64_t value;     // the value the element gives there
    };
    static constexpr uint32_t NONE = UINT32_MAX;

    // The read of the function in the look-ahead being recorded, made at its first touch.
    uint32_t readOf(uint32_t function);
    // (bound + addend) op k, for a comparison of the read function's lower bound or its upper
    // bound (upper) as it is now; while recording, noted for the condition under way.
    static bool compares(__int128 x, OP op, int64_t k) {
        return op == GE ? x >= k : op == GT ? x > k : op == LE ? x <= k : op == LT ? x < k : x == k;
    }
    bool test(uint32_t read, bool upper, int64_t bound, int64_t addend, OP op, int64_t k) {
        bool o = compares(__int128{bound} + addend, op, k);
        if (tracking) pending.push_back({read, conditionAtom, bound, addend, k, op, upper, o});
        return o;
    }
    bool verdictComparison(uint32_t read, bool upper, int64_t bound, OP op, int64_t k) {
        bool o = compares(bound, op, k);
        limit({read, conditionAtom, bound, 0, k, op, upper, o});
        return o;
    }
    // The comparisons of a verdict, by bit.
    enum VERDICT_TEST : uint8_t {
        UPPER_BELOW = 1,
        LOWER_ABOVE = 2,
        LOWER_REACHES = 4,
        UPPER_WITHIN = 8
    };
    // A comparison of the verdict, or its outcome when the verdict before made it on the same
    // bound; a verdict's comparisons narrow the read at once.
    bool verdictTest(uint32_t read, VERDICT_TEST which, bool upper, int64_t bound, OP op, int64_t k,
                     bool known);
    // A condition of a verdict (every comparison limits) or of an inference of the atom.
    void beginCondition(uint32_t atom, bool inference) {
        conditionAtom = atom;
        conditionInference = inference;
    }
    void endCondition();
    AGGREGATE_VERDICT trackedVerdict(const ATOM_INFO &g);

    bool elementChanged(uint32_t a, GINTERPRET &I, bool becameTrue);
    bool decide(const ATOM_INFO &g, GINTERPRET &I);
    AGGREGATE_VERDICT verdictOf(const ATOM_INFO &g) {
        return tracking ? trackedVerdict(g) : verdict(bounds[g.function], g.guards);
    }
    void falseInferences(const ATOM_INFO &g, GINTERPRET &I);
    void mustBeTrueInferences(const ATOM_INFO &g, GINTERPRET &I);
    void falseCount(const ATOM_INFO &g, GINTERPRET &I);
    void falseSum(const ATOM_INFO &g, GINTERPRET &I);
    void falseTimes(const ATOM_INFO &g, GINTERPRET &I);
    void falseMax(const ATOM_INFO &g, GINTERPRET &I);
    void falseMin(const ATOM_INFO &g, GINTERPRET &I);
    void mustBeTrueSum(const ATOM_INFO &g, GINTERPRET &I);
    void mustBeTrueTimes(const ATOM_INFO &g, GINTERPRET &I);
    void mustBeTrueMax(const ATOM_INFO &g, GINTERPRET &I);
    // Every undefined element of the function's set becomes false, or must-be-true.
    void deriveAllFalse(uint32_t function, GINTERPRET &I);
    void deriveAllMustBeTrue(uint32_t function, GINTERPRET &I);
    void log(uint32_t function);
    // "#count" and "#sum" change only their core: its log holds that part alone.
    static bool loggedAsCore(const AGGREGATE_BOUNDS &b) {
        return b.kind == AGGREGATE_COUNT || b.kind == AGGREGATE_SUM;
    }

    MODEL_GENERATOR *generator = nullptr;
    std::vector<ATOM_INFO> atoms;                     // the aggregate atoms of the program
    std::vector<uint32_t> infoOfAtom;                 // by ground atom: index into atoms, or NONE
    std::vector<uint32_t> atomStart, atomsOfFunction; // by function: indices into atoms
    std::vector<uint32_t> elementStart;               // by ground atom: range of elementItems
    std::vector<OCCURRENCE> elementItems;
    std::vector<std::span<const AGGREGATE_ELEMENT>> sets; // by function
    std::vector<AGGREGATE_BOUNDS> bounds;                 // by function
    // The logs of the bounds: of "#count" and "#sum" functions their moving part, of the others
    // the whole record. Each function is in one of them, so their undo order does not matter.
    STACK<AGGREGATE_BOUNDS> aggregateStack; // entries point into bounds
    STACK<AGGREGATE_CORE> coreStack;
    std::vector<unsigned char> monotone; // by function: every element's value at least 0

    // The reads of a recorded look-ahead.
    bool tracking = false;
    uint32_t readClock = 0;
    std::vector<uint32_t> readStamp, readSlot; // by function
    uint32_t conditionAtom = 0;
    bool conditionInference = false;
    std::vector<COMPARISON> pending; // the condition under way
};

} // namespace kex
