// Aggregate propagation: bounds, verdicts, inferences and their undo.
#include "search/aggregate.h"

#include "search/generate.h"

#include <algorithm>

namespace kex {

namespace {

int64_t saturatingProduct(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a == AGGREGATE_BOUNDS::SATURATED || b == AGGREGATE_BOUNDS::SATURATED)
        return AGGREGATE_BOUNDS::SATURATED;
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return AGGREGATE_BOUNDS::SATURATED;
    return r;
}

// A saturated product stands for a number past every guard, and so does its quotient.
int64_t quotient(int64_t product, int64_t v) {
    return product == AGGREGATE_BOUNDS::SATURATED ? product : product / v;
}

int64_t valueOf(const AGGREGATE_ELEMENT &e) {
    return e.value.isInt() ? e.value.getInt() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bounds

void AGGREGATE_BOUNDS::start(const AGGREGATEFUNCTION &f, std::span<const AGGREGATE_ELEMENT> set) {
    kind = f.kind;
    lower = f.lowerBound;
    upper = f.upperBound;
    top = static_cast<int32_t>(set.size()) - 1;
    bottom = 0;
    switch (kind) {
    case AGGREGATE_MAX:
        // Instantiation's extremes count its true elements too; only the true one is kept,
        // the undefined one comes from the set.
        trueExtreme = f.hasTrueElement() ? f.getMaxTrue() : NONE_LOW;
        break;
    case AGGREGATE_MIN:
        trueExtreme = f.hasTrueElement() ? f.getMinTrue() : NONE_HIGH;
        break;
    case AGGREGATE_TIMES: {
        int64_t product = static_cast<const TIMESFUNCTION &>(f).product;
        trueZeros = product == 0 ? 1 : 0;
        trueProduct = product == 0 ? 1 : product;
        undefZeros = undefFactors = 0;
        undefProduct = 1;
        for (const AGGREGATE_ELEMENT &e : set) {
            int64_t v = valueOf(e);
            if (v == 0) {
                ++undefZeros;
            } else if (v >= 2) {
                ++undefFactors;
                undefProduct = saturatingProduct(undefProduct, v);
            }
        }
        break;
    }
    default:
        break;
    }
    if (kind == AGGREGATE_MAX || kind == AGGREGATE_MIN || kind == AGGREGATE_TIMES) {
        undefExtreme = kind == AGGREGATE_MIN ? NONE_HIGH : NONE_LOW;
        if (!set.empty()) undefExtreme = valueOf(kind == AGGREGATE_MIN ? set.front() : set.back());
        deriveBounds();
    }
}

void AGGREGATE_BOUNDS::moveCursors(std::span<const AGGREGATE_ELEMENT> set,
                                   const TruthValue *values) {
    // An element skipped here may hold without its own update having come yet: it counts for
    // the extremes now, as the walk over the interpretation would find it.
    while (top >= 0 && values[set[static_cast<size_t>(top)].atom.index] != TV_UNDEFINED) {
        TruthValue t = values[set[static_cast<size_t>(top)].atom.index];
        if (kind == AGGREGATE_MAX && holds(t))
            trueExtreme = std::max(trueExtreme, valueOf(set[static_cast<size_t>(top)]));
        --top;
    }
    int32_t n = static_cast<int32_t>(set.size());
    while (bottom < n && values[set[static_cast<size_t>(bottom)].atom.index] != TV_UNDEFINED) {
        TruthValue t = values[set[static_cast<size_t>(bottom)].atom.index];
        if (kind == AGGREGATE_MIN && holds(t))
            trueExtreme = std::min(trueExtreme, valueOf(set[static_cast<size_t>(bottom)]));
        ++bottom;
    }
    if (kind == AGGREGATE_MAX)
        undefExtreme = top >= 0 ? valueOf(set[static_cast<size_t>(top)]) : NONE_LOW;
    else if (kind == AGGREGATE_MIN)
        undefExtreme = bottom < n ? valueOf(set[static_cast<size_t>(bottom)]) : NONE_HIGH;
}

void AGGREGATE_BOUNDS::deriveBounds() {
    switch (kind) {
    case AGGREGATE_MAX:
        lower = trueExtreme;
        upper = std::max(trueExtreme, undefExtreme);
        break;
    case AGGREGATE_MIN:
        lower = std::min(trueExtreme, undefExtreme);
        upper = trueExtreme;
        break;
    case AGGREGATE_TIMES:
        if (trueZeros > 0) {
            lower = upper = 0;
        } else {
            lower = undefZeros > 0 ? 0 : trueProduct;
            upper = saturatingProduct(trueProduct, undefProduct);
        }
        break;
    default:
        break;
    }
}

void AGGREGATE_BOUNDS::update(std::span<const AGGREGATE_ELEMENT> set, const TruthValue *values,
                              int64_t v, bool becameTrue) {
    moveCursors(set, values);
    switch (kind) {
    case AGGREGATE_COUNT:
        if (becameTrue)
            ++lower;
        else
            --upper;
        return;
    case AGGREGATE_SUM:
        if (becameTrue)
            lower += v;
        else
            upper -= v;
        return;
    case AGGREGATE_MAX:
        if (becameTrue) trueExtreme = std::max(trueExtreme, v);
        break;
    case AGGREGATE_MIN:
        if (becameTrue) trueExtreme = std::min(trueExtreme, v);
        break;
    case AGGREGATE_TIMES:
        if (v == 0) {
            assert(undefZeros > 0);
            --undefZeros;
            if (becameTrue) ++trueZeros;
        } else if (v >= 2) {
            assert(undefFactors > 0);
            // The last factor leaves the product exactly 1; a saturated product is divided
            // only once it is exact again.
            if (--undefFactors == 0)
                undefProduct = 1;
            else if (undefProduct != SATURATED)
                undefProduct /= v;
            if (becameTrue) trueProduct = saturatingProduct(trueProduct, v);
        }
        break;
    default:
        return;
    }
    deriveBounds();
}

AGGREGATE_GUARDS AGGREGATE_GUARDS::of(const AGGREGATEATOM &a) {
    AGGREGATE_GUARDS g;
    int64_t e = a.lowerGuard.isInt() ? a.lowerGuard.getInt() : 0;
    int64_t f = a.upperGuard.isInt() ? a.upperGuard.getInt() : AGGR_INT_MAX;
    // The largest 32-bit integer is what a missing upper guard is stored as; values and sums
    // are 64-bit, so it means no bound at all.
    if (f == AGGR_INT_MAX) f = INT64_MAX;
    g.lo = a.lowerInclusive ? e : e + 1;
    g.hi = a.upperInclusive || f == INT64_MAX ? f : f - 1;
    return g;
}

AGGREGATE_VERDICT verdict(const AGGREGATE_BOUNDS &b, const AGGREGATE_GUARDS &g) {
    bool extreme = b.kind == AGGREGATE_MAX || b.kind == AGGREGATE_MIN;
    bool some = !extreme || b.someHolds();
    if (extreme && !some && !b.someUndefined()) return AGGREGATE_FALSE;
    if (g.hi < g.lo || b.upper < g.lo || g.hi < b.lower) return AGGREGATE_FALSE;
    if (some && b.lower >= g.lo && b.upper <= g.hi) return AGGREGATE_TRUE;
    return AGGREGATE_OPEN;
}

// ---------------------------------------------------------------------------------------------
// Set-up and undo

void AGGREGATE_PROPAGATION::clear() {
    tracking = false;
    reads = {};
    deferred = {};
    pending = {};
    readStamp = {};
    readSlot = {};
    monotone = {};
    atoms.clear();
    infoOfAtom = {};
    atomStart = {};
    atomsOfFunction = {};
    elementStart = {};
    elementItems = {};
    sets = {};
    bounds = {};
    aggregateStack.reset();
    coreStack.reset();
}

void AGGREGATE_PROPAGATION::initialise(MODEL_GENERATOR &gen, GINTERPRET &I) {
    clear();
    generator = &gen;
    size_t atomCount = GINTERPRET::SIZE;
    const GATOM_TABLE &table = GATOM::table();
    auto &functions = AGGREGATEATOM::i2hAggregateFunctionTable();
    size_t functionCount = functions.size();

    // The aggregate atoms met in a body, each once, in the order they are met.
    infoOfAtom.assign(atomCount, NONE);
    auto visit = [&](const GLITERAL &l) {
        uint32_t a = l.atom.index;
        if (!gen.aggregateAtom[a] || infoOfAtom[a] != NONE) return;
        const AGGREGATEATOM &agg = table[a].getAggregate();
        assert(agg.function == nullptr && agg.functionIndex < functionCount);
        infoOfAtom[a] = static_cast<uint32_t>(atoms.size());
        atoms.push_back({a, agg.functionIndex, AGGREGATE_GUARDS::of(agg)});
    };
    for (const GRULE &r : *gen.rules)
        if (r.body)
            for (const GLITERAL &l : *r.body)
                visit(l);
    for (const GCONSTRAINT &c : *gen.constraints)
        for (const GLITERAL &l : c)
            visit(l);
    for (const GWEAKCONSTRAINT &w : *gen.weakConstraints)
        for (const GLITERAL &l : w)
            visit(l);
    if (atoms.empty()) {
        infoOfAtom = {};
        return;
    }

    // The aggregate atoms of each function, in the order above.
    atomStart.assign(functionCount + 1, 0);
    for (const ATOM_INFO &g : atoms)
        ++atomStart[g.function + 1];
    for (size_t k = 0; k < functionCount; ++k)
        atomStart[k + 1] += atomStart[k];
    atomsOfFunction.assign(atoms.size(), 0);
    {
        std::vector<uint32_t> fill(atomStart.begin(), atomStart.end() - 1);
        for (uint32_t i = 0; i < atoms.size(); ++i)
            atomsOfFunction[fill[atoms[i].function]++] = i;
    }

    // The sets and bounds of the functions in use, and the element occurrences.
    sets.assign(functionCount, {});
    bounds.assign(functionCount, AGGREGATE_BOUNDS());
    elementStart.assign(atomCount + 1, 0);
    std::vector<uint32_t> used;
    for (uint32_t k = 0; k < functionCount; ++k) {
        if (atomStart[k] == atomStart[k + 1]) continue;
        used.push_back(k);
        const AGGREGATESET &set = functions[k]->getGroundSet();
        sets[k] = std::span<const AGGREGATE_ELEMENT>(&*set.begin(), set.size());
        for (const AGGREGATE_ELEMENT &e : set) {
            // A value that is no integer ends the run, as instantiation would have.
            if (functions[k]->kind != AGGREGATE_COUNT) functions[k]->verifyIsInt(e.value);
            ++elementStart[e.atom.index + 1];
        }
        bounds[k].start(*functions[k], sets[k]);
    }
    monotone.assign(functionCount, 1);
    for (uint32_t k : used)
        for (const AGGREGATE_ELEMENT &e : sets[k])
            if (functions[k]->kind != AGGREGATE_COUNT && valueOf(e) < 0) monotone[k] = 0;
    readStamp.assign(functionCount, 0);
    readSlot.assign(functionCount, 0);
    readClock = 0;
    for (size_t a = 0; a < atomCount; ++a)
        elementStart[a + 1] += elementStart[a];
    elementItems.assign(elementStart[atomCount], OCCURRENCE{0, 0});
    std::vector<uint32_t> fill(elementStart.begin(), elementStart.end() - 1);
    for (uint32_t k : used)
        for (const AGGREGATE_ELEMENT &e : sets[k])
            elementItems[fill[e.atom.index]++] = OCCURRENCE{k, valueOf(e)};

    // A branch decides each element once: room for an entry per element occurrence, in the log
    // of its function's kind.
    size_t cores = 0;
    for (const OCCURRENCE &o : elementItems)
        cores += loggedAsCore(bounds[o.function]);
    coreStack.reserve(cores + 64);
    aggregateStack.reserve(elementItems.size() - cores + 64);

    // Bounds that decide an atom from the start (a set that instantiation could not settle
    // only for want of a holding "#min" or "#max" element stays open).
    if (gen.wellFoundedMode) return;
    for (const ATOM_INFO &g : atoms)
        if (!decide(g, I)) return;
}

// ---------------------------------------------------------------------------------------------
// The reads of a recorded look-ahead

void AGGREGATE_PROPAGATION::startReads() {
    tracking = active();
    reads.clear();
    deferred.clear();
    if (++readClock == 0) {
        std::fill(readStamp.begin(), readStamp.end(), 0);
        readClock = 1;
    }
}

uint32_t AGGREGATE_PROPAGATION::readOf(uint32_t function) {
    if (readStamp[function] == readClock) return readSlot[function];
    readStamp[function] = readClock;
    readSlot[function] = static_cast<uint32_t>(reads.size());
    AGGREGATE_READ &r = reads.emplace_back();
    r.function = function;
    r.lower = bounds[function].lower;
    r.upper = bounds[function].upper;
    unsigned kind = bounds[function].kind;
    r.any = kind != AGGREGATE_COUNT && kind != AGGREGATE_SUM;
    return readSlot[function];
}

namespace {

// The real bounds x for which (x + shift) op k comes out as the comparison did, the shift being
// what the look-ahead had moved the bound by, plus the addend: [lo, hi], or false when every
// bound does.
bool interval(const AGGREGATE_PROPAGATION::COMPARISON &c, int64_t base, int64_t &lo, int64_t &hi) {
    using P = AGGREGATE_PROPAGATION;
    __int128 t = __int128{c.k} - (__int128{c.bound} - base + c.addend);
    constexpr __int128 LOW = INT64_MIN, HIGH = INT64_MAX;
    __int128 l = LOW, h = HIGH;
    bool o = c.outcome;
    switch (c.op) {
    case P::GE: // x >= t
        (o ? l : h) = o ? t : t - 1;
        break;
    case P::GT: // x > t
        (o ? l : h) = o ? t + 1 : t;
        break;
    case P::LE: // x <= t
        (o ? h : l) = o ? t : t + 1;
        break;
    case P::LT: // x < t
        (o ? h : l) = o ? t - 1 : t;
        break;
    case P::EQ: // x == t; else the side of t the real bound lies on
        if (o)
            l = h = t;
        else if (base < t)
            h = t - 1;
        else
            l = t + 1;
        break;
    }
    if (l <= LOW && h >= HIGH) return false;
    lo = static_cast<int64_t>(std::clamp(l, LOW, HIGH));
    hi = static_cast<int64_t>(std::clamp(h, LOW, HIGH));
    return true;
}

} // namespace

void AGGREGATE_PROPAGATION::endCondition() {
    if (!tracking || pending.empty()) return;
    const AGGREGATE_READ &r = reads[pending[0].read];
    // Every comparison of the condition that a bound can change on a bound the look-ahead had
    // not moved?
    bool closed = conditionInference && monotone[r.function];
    int64_t lo, hi;
    for (size_t i = 0; closed && i < pending.size(); ++i) {
        const COMPARISON &c = pending[i];
        int64_t base = c.upper ? r.upper : r.lower;
        closed = c.bound == base || !interval(c, base, lo, hi);
    }
    for (const COMPARISON &c : pending) {
        if (closed)
            deferred.push_back(c);
        else
            limit(c);
    }
    pending.clear();
}

void AGGREGATE_PROPAGATION::limit(const COMPARISON &c) {
    AGGREGATE_READ &r = reads[c.read];
    int64_t lo, hi;
    if (r.any || !interval(c, c.upper ? r.upper : r.lower, lo, hi)) return;
    int64_t &min = c.upper ? r.highMin : r.lowMin, &max = c.upper ? r.highMax : r.lowMax;
    min = std::max(min, lo);
    max = std::min(max, hi);
}

bool AGGREGATE_PROPAGATION::verdictTest(uint32_t rd, VERDICT_TEST which, bool upper, int64_t bound,
                                        OP op, int64_t k, bool known) {
    AGGREGATE_READ &r = reads[rd];
    if (known && (r.made & which) != 0) return (r.outcomes & which) != 0;
    bool o = verdictComparison(rd, upper, bound, op, k); // limits r in place
    r.made = static_cast<uint8_t>(r.made | which);
    r.outcomes = static_cast<uint8_t>(o ? r.outcomes | which : r.outcomes & ~which);
    return o;
}

AGGREGATE_VERDICT AGGREGATE_PROPAGATION::trackedVerdict(const ATOM_INFO &g) {
    const AGGREGATE_BOUNDS &b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    uint32_t rd = readOf(g.function);
    AGGREGATE_READ &r = reads[rd];
    if (r.any) return verdict(b, G);
    if (r.verdictAtom == g.atom && r.verdictLower == b.lower && r.verdictUpper == b.upper)
        return static_cast<AGGREGATE_VERDICT>(r.verdict);
    // verdict() for "#count" and "#sum", comparison by comparison. A comparison the last
    // verdict of the atom made on a bound that has not moved since would narrow the read as it
    // did then: its outcome is taken instead.
    bool same = r.verdictAtom == g.atom;
    bool lowerKnown = same && r.verdictLower == b.lower,
         upperKnown = same && r.verdictUpper == b.upper;
    if (!same) r.made = 0;
    if (!lowerKnown) r.made &= static_cast<uint8_t>(~(LOWER_ABOVE | LOWER_REACHES));
    if (!upperKnown) r.made &= static_cast<uint8_t>(~(UPPER_BELOW | UPPER_WITHIN));
    AGGREGATE_VERDICT v = AGGREGATE_FALSE;
    if (G.hi >= G.lo) {
        beginCondition(g.atom, false);
        bool no = verdictTest(rd, UPPER_BELOW, true, b.upper, LT, G.lo, upperKnown) ||
                  verdictTest(rd, LOWER_ABOVE, false, b.lower, GT, G.hi, lowerKnown);
        if (!no) {
            bool yes = verdictTest(rd, LOWER_REACHES, false, b.lower, GE, G.lo, lowerKnown) &&
                       verdictTest(rd, UPPER_WITHIN, true, b.upper, LE, G.hi, upperKnown);
            v = yes ? AGGREGATE_TRUE : AGGREGATE_OPEN;
        }
    }
    AGGREGATE_READ &again = reads[rd];
    again.verdictAtom = g.atom;
    again.verdictLower = b.lower;
    again.verdictUpper = b.upper;
    again.verdict = static_cast<uint8_t>(v);
    return v;
}

void AGGREGATE_PROPAGATION::log(uint32_t function) {
    AGGREGATE_BOUNDS &b = bounds[function];
    if (loggedAsCore(b))
        coreStack.push(generator->level, &b);
    else
        aggregateStack.push(generator->level, &b);
}

// ---------------------------------------------------------------------------------------------
// Propagation steps

bool AGGREGATE_PROPAGATION::becameFalse(uint32_t a, GINTERPRET &I) {
    if (generator->wellFoundedMode) return true;
    if (infoOfAtom[a] != NONE) falseInferences(atoms[infoOfAtom[a]], I);
    return elementChanged(a, I, false);
}

bool AGGREGATE_PROPAGATION::becameMustBeTrue(uint32_t a, GINTERPRET &I) {
    if (generator->wellFoundedMode) return true;
    if (infoOfAtom[a] != NONE && I.values[a] == TV_MUST_BE_TRUE)
        mustBeTrueInferences(atoms[infoOfAtom[a]], I);
    return elementChanged(a, I, true);
}

bool AGGREGATE_PROPAGATION::becameTrueFromUndefined(uint32_t a, GINTERPRET &I) {
    if (generator->wellFoundedMode) return true;
    return elementChanged(a, I, true);
}

bool AGGREGATE_PROPAGATION::elementChanged(uint32_t a, GINTERPRET &I, bool becameTrue) {
    for (uint32_t i = elementStart[a]; i < elementStart[a + 1]; ++i) {
        OCCURRENCE o = elementItems[i];
        if (tracking) readOf(o.function); // its bounds before the change
        log(o.function);
        bounds[o.function].update(sets[o.function], I.values.data(), o.value, becameTrue);
        for (uint32_t j = atomStart[o.function]; j < atomStart[o.function + 1]; ++j)
            if (!decide(atoms[atomsOfFunction[j]], I)) return false;
    }
    return true;
}

bool AGGREGATE_PROPAGATION::decide(const ATOM_INFO &g, GINTERPRET &I) {
    MODEL_GENERATOR &gen = *generator;
    TruthValue v = I.values[g.atom];
    switch (verdictOf(g)) {
    case AGGREGATE_TRUE:
        if (v == TV_FALSE) return false;
        if (v == TV_MUST_BE_TRUE) gen.Propagate_Derive_TrueFromMustBeTrue(g.atom, I);
        if (v == TV_UNDEFINED) gen.Propagate_Derive_TrueFromUndefined(g.atom, I);
        return true;
    case AGGREGATE_FALSE:
        if (holds(v)) return false;
        if (v == TV_UNDEFINED) gen.Propagate_Derive_False(g.atom, I);
        falseInferences(g, I);
        return true;
    case AGGREGATE_OPEN:
        if (v == TV_MUST_BE_TRUE) mustBeTrueInferences(g, I);
        if (v == TV_FALSE) falseInferences(g, I);
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inferences
//
// Within one walk the bounds are those at its start: the atoms it assigns are only queued, and
// move the bounds when the queue reaches them.

void AGGREGATE_PROPAGATION::deriveAllFalse(uint32_t function, GINTERPRET &I) {
    for (const AGGREGATE_ELEMENT &e : sets[function])
        if (I.values[e.atom.index] == TV_UNDEFINED)
            generator->Propagate_Derive_False(e.atom.index, I);
}

void AGGREGATE_PROPAGATION::deriveAllMustBeTrue(uint32_t function, GINTERPRET &I) {
    for (const AGGREGATE_ELEMENT &e : sets[function])
        if (I.values[e.atom.index] == TV_UNDEFINED)
            generator->Propagate_Derive_MustBeTrue(e.atom.index, I);
}

void AGGREGATE_PROPAGATION::falseInferences(const ATOM_INFO &g, GINTERPRET &I) {
    // An atom the bounds make false whatever happens constrains nothing.
    if (verdictOf(g) == AGGREGATE_FALSE) return;
    switch (bounds[g.function].kind) {
    case AGGREGATE_COUNT:
        falseCount(g, I);
        break;
    case AGGREGATE_SUM:
        falseSum(g, I);
        break;
    case AGGREGATE_TIMES:
        falseTimes(g, I);
        break;
    case AGGREGATE_MAX:
        falseMax(g, I);
        break;
    case AGGREGATE_MIN:
        falseMin(g, I);
        break;
    default:
        break;
    }
}

void AGGREGATE_PROPAGATION::mustBeTrueInferences(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS &b = bounds[g.function];
    if (verdictOf(g) == AGGREGATE_TRUE) return;
    switch (b.kind) {
    case AGGREGATE_COUNT: {
        uint32_t rd = tracking ? readOf(g.function) : 0;
        beginCondition(g.atom, true);
        bool full = test(rd, false, b.lower, 0, EQ, g.guards.hi);
        endCondition();
        if (full) {
            deriveAllFalse(g.function, I);
            break;
        }
        beginCondition(g.atom, true);
        bool few = test(rd, true, b.upper, 0, EQ, g.guards.lo);
        endCondition();
        if (few) deriveAllMustBeTrue(g.function, I);
        break;
    }
    case AGGREGATE_SUM:
        mustBeTrueSum(g, I);
        break;
    case AGGREGATE_TIMES:
        mustBeTrueTimes(g, I);
        break;
    case AGGREGATE_MAX:
        mustBeTrueMax(g, I);
        break;
    default: // "#min" forces nothing
        break;
    }
}

void AGGREGATE_PROPAGATION::falseCount(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS &b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    uint32_t f = g.function, rd = tracking ? readOf(f) : 0;
    // Only by taking every open element can the count pass the upper guard; or one more
    // element would reach the lower guard.
    beginCondition(g.atom, true);
    bool all = test(rd, false, b.lower, 0, GE, G.lo) && G.hi != INT64_MAX &&
               test(rd, true, b.upper, 0, EQ, G.hi + 1);
    endCondition();
    if (all) {
        deriveAllMustBeTrue(f, I);
        return;
    }
    beginCondition(g.atom, true);
    bool none = test(rd, true, b.upper, 0, LE, G.hi) && test(rd, false, b.lower, 1, EQ, G.lo);
    endCondition();
    if (none) deriveAllFalse(f, I);
}

void AGGREGATE_PROPAGATION::falseSum(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    uint32_t rd = tracking ? readOf(g.function) : 0;
    for (int32_t i = b.top; i >= 0; --i) {
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (I.values[x] != TV_UNDEFINED) continue;
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        beginCondition(g.atom, true);
        bool out = test(rd, true, b.upper, 0, LE, G.hi) && test(rd, false, b.lower, v, GE, G.lo);
        endCondition();
        if (out) {
            generator->Propagate_Derive_False(x, I);
            continue;
        }
        beginCondition(g.atom, true);
        bool in = test(rd, false, b.lower, 0, GE, G.lo) && test(rd, true, b.upper, -v, LE, G.hi);
        endCondition();
        if (!in) return;
        generator->Propagate_Derive_MustBeTrue(x, I);
    }
}

void AGGREGATE_PROPAGATION::falseTimes(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    for (int32_t i = b.top; i >= 0; --i) {
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (I.values[x] != TV_UNDEFINED) continue;
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        if (G.hi >= b.upper && saturatingProduct(v, b.lower) >= G.lo)
            generator->Propagate_Derive_False(x, I);
        else if (v <= 0)
            return;
        else if (b.lower >= G.lo && G.hi >= quotient(b.upper, v))
            generator->Propagate_Derive_MustBeTrue(x, I);
        else
            return;
    }
}

void AGGREGATE_PROPAGATION::falseMax(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    // With nothing holding the set may still end up empty, which is false already.
    if (!b.someHolds()) return;
    if (b.lower >= G.lo) {
        // The maximum must pass the upper guard: when a single undefined element above it is
        // left and none above it holds, that element must hold.
        int32_t only = -1;
        unsigned undefined = 0;
        bool holding = false;
        for (int32_t i = b.top; i >= 0 && valueOf(set[static_cast<size_t>(i)]) > G.hi; --i) {
            TruthValue t = I.values[set[static_cast<size_t>(i)].atom.index];
            if (t == TV_UNDEFINED) {
                if (++undefined == 1) only = i;
            } else if (holds(t)) {
                holding = true;
            }
        }
        if (undefined == 1 && !holding) {
            generator->Propagate_Derive_MustBeTrue(set[static_cast<size_t>(only)].atom.index, I);
            return;
        }
    }
    if (b.upper > G.hi) return;
    // The maximum stays within the upper guard, so it must stay below the lower one.
    for (int32_t i = b.top; i >= 0; --i) {
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        if (v < G.lo) break;
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (v <= G.hi && I.values[x] == TV_UNDEFINED) generator->Propagate_Derive_False(x, I);
    }
}

void AGGREGATE_PROPAGATION::falseMin(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    if (verdictOf(g) != AGGREGATE_OPEN || !b.someHolds()) return;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    int32_t n = static_cast<int32_t>(set.size());
    if (b.lower >= G.lo) {
        // The minimum must pass the upper guard: no element within the guards may hold.
        for (int32_t i = b.bottom; i < n; ++i) {
            int64_t v = valueOf(set[static_cast<size_t>(i)]);
            if (v > G.hi) break;
            uint32_t x = set[static_cast<size_t>(i)].atom.index;
            if (v >= G.lo && I.values[x] == TV_UNDEFINED) generator->Propagate_Derive_False(x, I);
        }
        return;
    }
    if (b.upper > G.hi) return;
    // The minimum must stay below the lower guard: a single undefined element there, with
    // none there holding, must hold.
    int32_t only = -1;
    unsigned undefined = 0;
    for (int32_t i = b.bottom; i < n && valueOf(set[static_cast<size_t>(i)]) < G.lo; ++i) {
        TruthValue t = I.values[set[static_cast<size_t>(i)].atom.index];
        if (t == TV_UNDEFINED) {
            if (++undefined == 1) only = i;
        } else if (holds(t)) {
            return;
        }
    }
    if (undefined == 1)
        generator->Propagate_Derive_MustBeTrue(set[static_cast<size_t>(only)].atom.index, I);
}

void AGGREGATE_PROPAGATION::mustBeTrueSum(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    uint32_t rd = tracking ? readOf(g.function) : 0;
    for (int32_t i = b.top; i >= 0; --i) {
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (I.values[x] != TV_UNDEFINED) continue;
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        beginCondition(g.atom, true);
        bool out = test(rd, false, b.lower, v, GT, G.hi);
        endCondition();
        if (out) {
            generator->Propagate_Derive_False(x, I);
            continue;
        }
        beginCondition(g.atom, true);
        bool in = test(rd, true, b.upper, -v, LT, G.lo);
        endCondition();
        if (!in) return;
        generator->Propagate_Derive_MustBeTrue(x, I);
    }
}

void AGGREGATE_PROPAGATION::mustBeTrueTimes(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    for (int32_t i = b.top; i >= 0; --i) {
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (I.values[x] != TV_UNDEFINED) continue;
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        if (saturatingProduct(v, b.lower) > G.hi)
            generator->Propagate_Derive_False(x, I);
        else if (v <= 0)
            return;
        else if (quotient(b.upper, v) < G.lo)
            generator->Propagate_Derive_MustBeTrue(x, I);
        else
            return;
    }
}

void AGGREGATE_PROPAGATION::mustBeTrueMax(const ATOM_INFO &g, GINTERPRET &I) {
    const AGGREGATE_BOUNDS b = bounds[g.function];
    const AGGREGATE_GUARDS &G = g.guards;
    std::span<const AGGREGATE_ELEMENT> set = sets[g.function];
    // No element above the upper guard may hold.
    int32_t i = b.top;
    for (; i >= 0; --i) {
        int64_t v = valueOf(set[static_cast<size_t>(i)]);
        if (v <= G.hi) break;
        uint32_t x = set[static_cast<size_t>(i)].atom.index;
        if (I.values[x] == TV_UNDEFINED) generator->Propagate_Derive_False(x, I);
    }
    // Something within the guards must hold: when nothing holding reaches the lower guard
    // and a single element within the guards is not false, and it is undefined, it must hold.
    // (Elements past the walk's start within the guards are false: one that holds would
    // have raised the lower bound.)
    if (b.lower >= G.lo) return;
    int32_t only = -1;
    for (; i >= 0 && valueOf(set[static_cast<size_t>(i)]) >= G.lo; --i) {
        if (I.values[set[static_cast<size_t>(i)].atom.index] == TV_FALSE) continue;
        if (only >= 0) return;
        only = i;
    }
    if (only < 0) return;
    uint32_t x = set[static_cast<size_t>(only)].atom.index;
    if (I.values[x] == TV_UNDEFINED) generator->Propagate_Derive_MustBeTrue(x, I);
}

} // namespace kex
