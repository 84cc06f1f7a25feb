// The running bounds of aggregate functions under the search, against a brute force: random
// small sets (some elements true before the search, as instantiation leaves them in the bounds
// only) are decided element by element in random order, sometimes two at once before their
// updates arrive, as the propagation queue delivers them. After every update the bounds must
// enclose the value of every completion of the interpretation, meet in the value once every
// element is decided, and the verdict for random guards must agree with every completion.
#include "search/aggregate.h"
#include "support/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kex;

namespace {

using kex::test::RANDOM;

using WIDE = __int128;
constexpr WIDE CAP = WIDE{1} << 100;

// The value of the function over the values that hold; none for "#min"/"#max" of nothing.
std::optional<WIDE> valueOf(unsigned kind, const std::vector<int64_t> &holding) {
    if ((kind == AGGREGATE_MIN || kind == AGGREGATE_MAX) && holding.empty()) return std::nullopt;
    WIDE r = kind == AGGREGATE_TIMES ? 1 : 0;
    bool first = true;
    for (int64_t v : holding) {
        switch (kind) {
        case AGGREGATE_COUNT:
            r += 1;
            break;
        case AGGREGATE_SUM:
            r += v;
            break;
        case AGGREGATE_TIMES:
            // Far past 64 bits every product compares alike; capped to stay within 128.
            r = v != 0 && r > CAP / v ? CAP : r * v;
            break;
        case AGGREGATE_MAX:
            r = first || v > r ? v : r;
            break;
        case AGGREGATE_MIN:
            r = first || v < r ? v : r;
            break;
        }
        first = false;
    }
    return r;
}

struct FIXTURE {
    unsigned kind;
    std::vector<int64_t> trueBefore;         // true when the search starts: not in the set
    std::vector<AGGREGATE_ELEMENT> elements; // the set, in set order; atom i is values[i]
    std::vector<TruthValue> values;          // by element atom
    std::unique_ptr<AGGREGATEFUNCTION> function;

    // The function as instantiation leaves it: true elements, then the undefined ones.
    void ground() {
        AGGREGATEPRED pred;
        pred.kind = kind;
        function.reset(AGGREGATEFUNCTION::create(pred));
        for (int64_t v : trueBefore) {
            function->updateBounds(TERM::integer(static_cast<int>(v)), true);
            function->updateBounds(TERM::integer(static_cast<int>(v)));
        }
        for (const AGGREGATE_ELEMENT &e : elements)
            function->updateBounds(e.value);
        AGGREGATESET set;
        for (const AGGREGATE_ELEMENT &e : elements)
            set.insert(e);
        elements.assign(set.begin(), set.end());
        function->ownSet() = set;
        function->finishBounds();
    }

    // Every value a completion of the interpretation gives (none: an empty "#min"/"#max").
    std::vector<std::optional<WIDE>> completions() const {
        std::vector<size_t> open;
        std::vector<int64_t> holding = trueBefore;
        for (size_t i = 0; i < elements.size(); ++i) {
            TruthValue t = values[elements[i].atom.index];
            if (t == TV_UNDEFINED)
                open.push_back(i);
            else if (t != TV_FALSE)
                holding.push_back(elements[i].value.getInt());
        }
        std::vector<std::optional<WIDE>> out;
        for (uint64_t mask = 0; mask < (uint64_t{1} << open.size()); ++mask) {
            std::vector<int64_t> h = holding;
            for (size_t j = 0; j < open.size(); ++j)
                if (mask >> j & 1) h.push_back(elements[open[j]].value.getInt());
            out.push_back(valueOf(kind, h));
        }
        return out;
    }
};

std::string describe(const FIXTURE &f, const AGGREGATE_BOUNDS &b) {
    std::string s = std::string(aggregateName(f.kind)) + " true before {";
    // Appended piece by piece: g++ 12 warns falsely about " " + std::to_string(...).
    for (int64_t v : f.trueBefore)
        s.append(" ").append(std::to_string(v));
    s += " } set {";
    for (const AGGREGATE_ELEMENT &e : f.elements) {
        TruthValue t = f.values[e.atom.index];
        s.append(" ").append(std::to_string(e.value.getInt()));
        s += t == TV_UNDEFINED ? "?" : t == TV_FALSE ? "-" : "+";
    }
    return s + " } bounds [" + std::to_string(b.lower) + ", " + std::to_string(b.upper) + "]";
}

// The bounds enclose every completion; a saturated product bound stands for every larger one.
void expectEnclosed(const FIXTURE &f, const AGGREGATE_BOUNDS &b) {
    for (const std::optional<WIDE> &v : f.completions()) {
        if (!v) continue;
        bool belowUpper =
            *v <= b.upper || (f.kind == AGGREGATE_TIMES && b.upper == AGGREGATE_BOUNDS::SATURATED);
        bool aboveLower = b.lower <= *v;
        ASSERT_TRUE(aboveLower && belowUpper) << describe(f, b);
    }
}

void expectVerdicts(const FIXTURE &f, const AGGREGATE_BOUNDS &b, RANDOM &random, int64_t base,
                    unsigned spread) {
    std::vector<std::optional<WIDE>> all = f.completions();
    bool decided = all.size() == 1;
    for (int k = 0; k < 6; ++k) {
        AGGREGATE_GUARDS g;
        g.lo = base + random.below(spread);
        g.hi = random.below(4) == 0 ? INT64_MAX : base + random.below(spread);
        AGGREGATE_VERDICT v = verdict(b, g);
        // INT64_MAX is no upper guard at all, also for a product past 64 bits.
        auto holds = [&](const std::optional<WIDE> &x) {
            return x && g.lo <= *x && (*x <= g.hi || g.hi == INT64_MAX);
        };
        std::string at =
            describe(f, b) + " guards [" + std::to_string(g.lo) + ", " + std::to_string(g.hi) + "]";
        for (const auto &x : all) {
            if (v == AGGREGATE_TRUE) {
                ASSERT_TRUE(holds(x)) << at;
            }
            if (v == AGGREGATE_FALSE) {
                ASSERT_FALSE(holds(x)) << at;
            }
        }
        if (decided) {
            ASSERT_NE(v, AGGREGATE_OPEN) << at;
        }
    }
}

// Decides the elements of random sets in random order and checks the bounds at every step.
void checkKind(unsigned kind, uint64_t seed, int64_t base, unsigned spread, unsigned maxElements,
               unsigned rounds) {
    RANDOM random(seed);
    for (unsigned round = 0; round < rounds; ++round) {
        FIXTURE f;
        f.kind = kind;
        unsigned before = random.below(3);
        for (unsigned i = 0; i < before; ++i)
            f.trueBefore.push_back(base + random.below(spread));
        unsigned n = 1 + random.below(maxElements);
        for (unsigned i = 0; i < n; ++i)
            f.elements.push_back(
                {TERM::integer(static_cast<int>(base + random.below(spread))), GATOM(i)});
        f.values.assign(n, TV_UNDEFINED);
        f.ground();

        AGGREGATE_BOUNDS b;
        std::span<const AGGREGATE_ELEMENT> set(f.elements);
        b.start(*f.function, set);
        expectEnclosed(f, b);
        std::vector<uint32_t> order;
        for (const AGGREGATE_ELEMENT &e : f.elements)
            order.push_back(e.atom.index);
        for (size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[random.below(static_cast<unsigned>(i))]);
        auto valueOfAtom = [&](uint32_t a) {
            for (const AGGREGATE_ELEMENT &e : f.elements)
                if (e.atom.index == a) return static_cast<int64_t>(e.value.getInt());
            return int64_t{0};
        };
        for (size_t i = 0; i < order.size();) {
            // One or two elements get their values before their updates come.
            size_t take = std::min<size_t>(order.size() - i, 1 + random.below(2));
            static const TruthValue choices[] = {TV_FALSE, TV_MUST_BE_TRUE, TV_TRUE_FROM_UNDEFINED};
            for (size_t j = 0; j < take; ++j)
                f.values[order[i + j]] = choices[random.below(3)];
            for (size_t j = 0; j < take; ++j) {
                uint32_t a = order[i + j];
                b.update(set, f.values.data(), valueOfAtom(a), f.values[a] != TV_FALSE);
                expectEnclosed(f, b);
                if (::testing::Test::HasFatalFailure()) return;
            }
            i += take;
            expectVerdicts(f, b, random, base, spread);
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Every element decided: the bounds meet in the value, or a product past 64 bits
        // leaves both saturated.
        std::optional<WIDE> value = f.completions().front();
        if (value && (f.kind != AGGREGATE_TIMES || *value < AGGREGATE_BOUNDS::SATURATED)) {
            EXPECT_EQ(b.lower, static_cast<int64_t>(*value)) << describe(f, b);
            EXPECT_EQ(b.upper, static_cast<int64_t>(*value)) << describe(f, b);
        } else if (value) {
            EXPECT_EQ(b.lower, AGGREGATE_BOUNDS::SATURATED) << describe(f, b);
        }
    }
}

} // namespace

TEST(SearchAggregateBounds, EncloseEveryCompletionAndMeetInTheValue) {
    struct ROW {
        unsigned kind;
        int64_t base;     // smallest element value
        unsigned spread;  // values in [base, base + spread)
        unsigned maxSize; // elements in the set
    } rows[] = {
        {AGGREGATE_COUNT, 0, 4, 7},
        {AGGREGATE_SUM, 0, 6, 7},
        {AGGREGATE_MAX, 0, 6, 7},
        {AGGREGATE_MIN, 0, 6, 7},
        {AGGREGATE_TIMES, 0, 4, 7},
        {AGGREGATE_SUM, 999999990, 10, 6},
        {AGGREGATE_TIMES, 999999990, 10, 4},
        {AGGREGATE_MAX, 999999990, 10, 6},
        // The extremes of the integers: a true element of either is a value, not "none".
        {AGGREGATE_MIN, INT32_MAX - 3, 4, 5},
        {AGGREGATE_MAX, INT32_MIN, 4, 5},
    };
    uint64_t seed = 1;
    for (const ROW &r : rows) {
        SCOPED_TRACE(std::string(aggregateName(r.kind)) + " from " + std::to_string(r.base));
        checkKind(r.kind, seed++, r.base, r.spread, r.maxSize, 400);
        if (HasFatalFailure()) return;
    }
}

// A product of three values near the largest integer is past 64 bits. Its upper bound stays
// saturated (a sound bound) while a factor of the saturated product is undecided, and is exact
// again once none is.
TEST(SearchAggregateBounds, SaturatedProductComesBackDown) {
    FIXTURE f;
    f.kind = AGGREGATE_TIMES;
    for (uint32_t i = 0; i < 3; ++i)
        f.elements.push_back({TERM::integer(999999997 + static_cast<int>(i)), GATOM(i)});
    f.values.assign(3, TV_UNDEFINED);
    f.ground();
    AGGREGATE_BOUNDS b;
    std::span<const AGGREGATE_ELEMENT> set(f.elements);
    b.start(*f.function, set);
    EXPECT_EQ(b.lower, 1);
    EXPECT_EQ(b.upper, AGGREGATE_BOUNDS::SATURATED);
    f.values[0] = TV_FALSE;
    b.update(set, f.values.data(), 999999997, false);
    EXPECT_EQ(b.upper, AGGREGATE_BOUNDS::SATURATED); // two factors left, one saturated product
    f.values[2] = TV_TRUE_FROM_UNDEFINED;
    b.update(set, f.values.data(), 999999999, true);
    EXPECT_EQ(b.lower, 999999999);
    EXPECT_EQ(b.upper, AGGREGATE_BOUNDS::SATURATED);
    f.values[1] = TV_FALSE;
    b.update(set, f.values.data(), 999999998, false);
    EXPECT_EQ(b.lower, 999999999);
    EXPECT_EQ(b.upper, 999999999);
}

// "#min" and "#max" have no value over nothing: never surely true while nothing holds, surely
// false once nothing can.
TEST(SearchAggregateBounds, ExtremesOfNothingFail) {
    for (unsigned kind : {AGGREGATE_MIN, AGGREGATE_MAX}) {
        FIXTURE f;
        f.kind = kind;
        f.elements = {{TERM::integer(1), GATOM(0)}, {TERM::integer(2), GATOM(1)}};
        f.values.assign(2, TV_UNDEFINED);
        f.ground();
        AGGREGATE_BOUNDS b;
        std::span<const AGGREGATE_ELEMENT> set(f.elements);
        b.start(*f.function, set);
        AGGREGATE_GUARDS any; // 0 <= value, no upper guard
        EXPECT_EQ(verdict(b, any), AGGREGATE_OPEN) << aggregateName(kind);
        f.values[0] = TV_FALSE;
        b.update(set, f.values.data(), 1, false);
        EXPECT_EQ(verdict(b, any), AGGREGATE_OPEN) << aggregateName(kind);
        f.values[1] = TV_FALSE;
        b.update(set, f.values.data(), 2, false);
        EXPECT_EQ(verdict(b, any), AGGREGATE_FALSE) << aggregateName(kind);
    }
}
