// Look-ahead results kept from one fill of the candidate cache to the next.
//
// A fill walks the atoms in index order and looks ahead on every candidate whose two-literal
// count reaches the average; a choice changes the propagation of only the candidates near it,
// so most of those look-aheads give what they gave at the fill before. This keeps, for every
// candidate, what its step of the fill produced (its look-ahead records, the cache items, the
// atoms it took for the shortcut of two-atom disjunctions, its statistics) and, for every
// record, the atoms its propagation assigned and the support counts it read. Each real
// assignment and each undo dirties the records that read what changed, and the fill redoes,
// in index order, only the steps whose inputs changed; a failed look-ahead is still asserted at
// its own point of the pass, and the steps after it that it touches are redone.
//
// The pre-filter's counts, its sum and count and the candidate flags are kept up to date from
// the rules whose state changed. The items of all steps are kept in one set ordered by key
// (GreaterEqualHeuristic::appendKey) and then by the position of the step: its first capacity
// items are the cache a plain fill would build, among equals the later first.
//
// Unfounded-set propagation and aggregates read more than the neighbourhood of the atoms a
// look-ahead assigns, and that is part of its footprint too: the atoms whose sources and ranks
// an unfounded-set computation read (dirtied when a real level changes a source or a rank, when
// their value changes, or when a rule they head changes its state), and the aggregate functions
// whose elements or atoms it assigned (dirtied when any element or atom of the function changes
// its value).
//
// With weak constraints a record keeps its costs rebased: what its own look-ahead added at each
// level, and the weights it eliminated. A fill adds back the cost at its start and what failed
// look-aheads before the step added at this level (an epoch: the later steps are ranked
// again), which is what the plain pass records. A look-ahead that met a weak constraint reads
// the cost against the best cost: its record is made again when the cost rises, the best cost
// falls or whether the best is known optimal changes, and at any change of them if one of its
// comparisons reached the best cost. Criteria that are no ranking by key, and cost
// criteria under a combination other than a sum of the records, fill the cache by the plain
// passes.
#pragma once

#include "model/cost.h"
#include "model/rule.h"
#include "search/heuristic.h"
#include "search/id_heap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kex {

class MODEL_GENERATOR;
class GINTERPRET;
class HeuristicPT;

// Test settings: LookaheadReuse off makes every fill look ahead afresh (the plain passes);
// LookaheadReuseChecks makes every kept record be recomputed where it is used and every record
// nothing dirtied at the start of every fill, and the kept counts too, and ends the run with
// an internal error at a difference; LookaheadReuseSteady keeps the results at every fill after
// the first, however little keeping them saves.
extern bool LookaheadReuse;
extern bool LookaheadReuseChecks;
extern bool LookaheadReuseSteady;

// A vector that grows by chunks: growing moves nothing and needs no room for twice its size.
template <class T>
class CHUNKED {
public:
    T &operator[](size_t i) { return chunks[i >> SHIFT][i & MASK]; }
    const T &operator[](size_t i) const { return chunks[i >> SHIFT][i & MASK]; }
    size_t size() const { return count; }
    // Empty; the chunks stay for what comes next.
    void clear() { count = 0; }
    T &emplace_back() {
        if (count >> SHIFT == chunks.size()) chunks.push_back(std::make_unique<T[]>(MASK + 1));
        T &t = (*this)[count++];
        t = T();
        return t;
    }
    void swap(CHUNKED &o) noexcept {
        chunks.swap(o.chunks);
        std::swap(count, o.count);
    }

private:
    static constexpr unsigned SHIFT = 12;
    static constexpr size_t MASK = (size_t{1} << SHIFT) - 1;
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t count = 0;
};

class LOOKAHEAD_REUSE {
public:
    LOOKAHEAD_REUSE() = default;
    LOOKAHEAD_REUSE(const LOOKAHEAD_REUSE &) = delete;
    LOOKAHEAD_REUSE &operator=(const LOOKAHEAD_REUSE &) = delete;

    // Whether the generator's program and options let results be kept; every run starts anew.
    void start(MODEL_GENERATOR &generator);
    void stop();
    // Whether the kept state follows the search now. Where most look-aheads must be made
    // again anyway (dense programs, frequent inconsistent levels), keeping them costs more than
    // it saves: fills then go by the plain passes for a while, and the state starts anew after.
    bool active() const { return enabled; }
    // Whether this fill goes by the kept state (else by the plain passes).
    bool takesFill(const GINTERPRET &I);

    // A fill of the cache in place of the plain passes; false when the level is inconsistent.
    bool fill(HeuristicPT &pt, GINTERPRET &I);

    // The undo of a real level restores the trail entry at position (its atom's old value).
    void undone(size_t position, int atom) {
        if (position < watermark) {
            if (atom >= 0) touchAtom(static_cast<uint32_t>(atom));
            watermark = position;
        }
    }

    // Set while a look-ahead of a fill runs: propagation notes the support counts it reads
    // outside the trail and the support log.
    bool recording = false;
    void supportRead(uint32_t atom) { extraReads.push_back(atom); }
    // Called by a recording look-ahead before it undoes itself.
    void capture(const GINTERPRET &I, size_t trailStart, int lookaheadLevel);

    // Unfounded-set propagation. Whether source changes are reported: from the start of a run
    // on, also while the fills go by the plain passes, since their undo comes later.
    bool tracksSources() const { return allowed && gus; }
    // A real level (not a look-ahead) changed the atom's source or rank.
    void sourceChanged(int level, uint32_t atom) {
        sourceTrail.emplace_back(level, atom);
        touchSource(atom);
    }
    // The levels above this one were undone, and with them their source changes.
    void levelClosed(int level) {
        while (!sourceTrail.empty() && sourceTrail.back().first > level) {
            touchSource(sourceTrail.back().second);
            sourceTrail.pop_back();
        }
    }
    // A recording look-ahead read the atom's source, rank or mark.
    void sourceRead(uint32_t atom) { sourceReads.push_back(atom); }

    // What the last fill left, for the tests: the atom was marked looked ahead positive, and
    // the two-literal count of its candidates.
    bool marked(uint32_t atom) const;
    uint32_t twoLiteralCount(uint32_t atom) const;

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    enum KIND : unsigned { AS_TRUE = 0, AS_FALSE = 1, AS_MBT = 2 };
    enum SUB : unsigned { POS = 0, SHORTCUT = 1, NEG = 2 }; // item positions within a step
    enum BITS : unsigned {
        TWO_OPEN = 1,      // unsatisfied, exactly two open literals
        BODY_TRUE = 2,     // unsatisfied, the body fully true
        POS_BODY_TRUE = 4, // unsatisfied, the positive body fully true
        // unsatisfied, the positive body true or must-be-true: it offers its head to the
        // positive candidates alone
        POS_BODY_OFFERS = 8,
        ONE_OPEN = 16, // a weak constraint: unsatisfied, exactly one open literal
    };

    // A look-ahead's result, never changed once made; shared by the items that use it.
    // Its integers are counts of one propagation, within 32 bits; with weak constraints the
    // whole record, costs too, lies in fullCounters.
    struct RECORD {
        std::array<uint32_t, 12> counts{};
        uint32_t atom = 0;
        uint32_t refs = 0;
        uint32_t generation = 0;
        uint8_t kind = 0;
        bool current = false; // the atom's current record of its kind
    };
    struct DEPENDENT {
        uint32_t record, generation;
    };
    // A list of the records that read something: an array of 2^(size class - 1) entries in
    // the pool of its class (none in class 0), the oldest entry first.
    struct LIST {
        uint32_t at = 0;
        uint32_t size : 27 = 0, sizeClass : 5 = 0;
        uint32_t capacity() const { return sizeClass == 0 ? 0 : uint32_t{1} << (sizeClass - 1); }
    };
    // The arrays of one size class, in chunks of at least 2^CHUNK_SHIFT entries: growing moves
    // none of them. Arrays of lists walked for the last time wait for the next list of the
    // class, but those of a chunk of their own are freed.
    struct LIST_CLASS {
        std::vector<std::unique_ptr<DEPENDENT[]>> chunks;
        std::vector<uint32_t> unused;
        uint32_t count = 0;
    };
    static constexpr unsigned CHUNK_SHIFT = 9, SIZE_CLASSES = 28;
    // A record whose aggregate comparisons come out alike only while a bound of a function
    // stays on one side of the limit.
    struct LIMIT {
        int64_t limit;
        DEPENDENT d;
    };
    // By the side that is dirtied: the lower bound above, the lower bound below, the upper
    // bound above, the upper bound below its limit; each a heap, the limit crossed first on
    // top, so a move of a bound visits only the limits it crosses. Entries of records made
    // again stay until they are crossed, or until the heap reaches compactAt.
    struct LIMITS {
        std::vector<LIMIT> side[4];
        uint32_t compactAt[4] = {16, 16, 16, 16};
    };
    struct SUPPORT_READ {
        uint32_t atom, before, decrements;
    };
    // What one step of the fill produced.
    struct STEP {
        uint8_t lookaheads = 0, inconsistent = 0, cached = 0, failed = 0; // at most 5 each
        bool executed = false;                                            // it made a HandlePT
        bool claimsSelf = false; // it marked its atom looked ahead positive
        uint32_t claimed = NONE; // the other atom its shortcut marked
    };
    using KEY = std::vector<GreaterEqualHeuristic::KEY>;
    // Items by key, the better first; the items of one key by step, in item ids.
    using RANKED = std::map<KEY, ID_HEAP, std::greater<KEY>>;

    // the fill
    void rebuild(GINTERPRET &I);
    void flushStart(GINTERPRET &I);
    void flushMid(GINTERPRET &I);
    bool processStep(uint32_t k, GINTERPRET &I, STEP &now);
    bool handle(uint32_t k, bool negative, GINTERPRET &I, STEP &now);
    bool assertOpposite(GINTERPRET &I);
    void reconcileClaims(uint32_t k, const STEP &before, const STEP &now);
    void addTotals(const STEP &s, bool add);
    bool plainRepeat(HeuristicPT &pt, bool counted);
    void judge(uint64_t performed);
    void copyInto(HeuristicPT &pt) const;

    // costs
    bool costsRankByKey() const;
    bool costsFit(const GINTERPRET &I) const;
    void rebase(HeuristicCounters &h, const GINTERPRET &I) const;
    void shifted(const HeuristicCounters &record, uint32_t epoch, bool real,
                 HeuristicCounters &out) const;
    void checkCostState(const GINTERPRET &I);
    void newEpoch(const GINTERPRET &I);

    // records
    uint32_t obtain(uint32_t atom, unsigned kind, GINTERPRET &I);
    void verify(uint32_t record, GINTERPRET &I);
    void checkRecords(GINTERPRET &I);
    uint32_t newRecord();
    // The atom's slot, made on first use; an item's place in the arrays by slot, or NONE.
    uint32_t slot(uint32_t atom);
    uint32_t itemIndex(uint32_t id) const {
        uint32_t s = slotOf[id / 3];
        return s == NONE ? NONE : 3 * s + id % 3;
    }
    // The record's counters, in the scratch of the slot (0 or 1) where they are not kept whole.
    const HeuristicCounters &counters(uint32_t record, unsigned slot) const;
    void release(uint32_t record);
    DEPENDENT *entries(const LIST &list) {
        LIST_CLASS &c = listClasses[list.sizeClass];
        unsigned shift = list.sizeClass - 1,
                 perChunk = shift >= CHUNK_SHIFT ? 0 : CHUNK_SHIFT - shift; // log2 arrays
        return c.chunks[list.at >> perChunk].get() +
               (size_t{list.at & ((uint32_t{1} << perChunk) - 1)} << shift);
    }
    // Moves the list's entries into an array of the class.
    void reallocate(LIST &list, unsigned sizeClass);
    void freeArray(LIST &list);
    void append(LIST &list, DEPENDENT d);
    void dirtyList(LIST &list);
    void dirty(uint32_t record);

    // items
    void insertItem(uint32_t id, uint32_t atom, bool negative, uint32_t L, uint32_t R);
    void retract(uint32_t k);

    // the pre-filter's state
    unsigned ruleBits(const GRULE &r) const;
    unsigned constraintBits(uint32_t c) const;
    unsigned bitsOf(uint32_t id) const;
    void applyRule(uint32_t r, unsigned from, unsigned to);
    void applyConstraint(uint32_t c, unsigned from, unsigned to);
    void markAffected(uint32_t atom);
    bool recount(uint32_t atom, const GINTERPRET &I);
    void bucketRemove(uint32_t atom);
    void bucketAdd(uint32_t atom, uint32_t total);
    void checkCounts(const GINTERPRET &I);

    // changes
    void touchAtom(uint32_t atom) {
        if (!atomPending[atom]) {
            atomPending[atom] = 1;
            pendingAtoms.push_back(atom);
        }
    }
    void touchSource(uint32_t atom) {
        if (!sourcePending[atom]) {
            sourcePending[atom] = 1;
            pendingSources.push_back(atom);
        }
    }
    void flushSources();
    void gatherTrail(const GINTERPRET &I, std::vector<uint32_t> *fresh);
    void valueChanged(uint32_t atom, const GINTERPRET &I);
    void registerReads(DEPENDENT d);
    void addLimit(uint32_t function, unsigned side, int64_t limit, DEPENDENT d);
    void dirtyFunction(uint32_t function);
    void checkLimits();
    void addPendingRule(uint32_t id);
    void weakOneOpen(uint32_t id);
    void walkRule(uint32_t id);
    template <class F>
    void forEachRuleOf(uint32_t atom, F f) const;
    template <class F>
    void forEachAtomOfRule(uint32_t id, F f) const;
    void push(uint32_t atom);
    void pushNext(uint32_t atom);
    void pushHeadMates(uint32_t atom, uint32_t above);

    MODEL_GENERATOR *g = nullptr;
    bool allowed = false; // the program and the options let results be kept
    bool enabled = false; // they are kept now
    // The last window of kept fills: look-aheads the plain passes make, and those made again.
    uint64_t windowFills = 0, windowPerformed = 0, windowComputed = 0, poorWindows = 0;
    uint64_t plainFills = 0;               // fills left to the plain passes
    std::vector<unsigned char> madeBefore; // by atom * 3 + kind: looked ahead in this run
    uint64_t backoff = 0;                  // fills given to them after the next poor window
    bool needRebuild = true;
    bool negpts = true;
    bool complement = true;
    bool gus = false;        // the program has unfounded-set propagation
    bool aggregates = false; // and aggregate atoms
    bool costs = false;      // and weak-constraint levels
    bool costsChecked = false;
    bool itemForm = true;
    bool newerFirst = true; // of two items with equal keys, the later step's ranks first
    // Rule ids: the rules, the constraints, then the weak constraints.
    uint32_t atoms = 0, ruleCount = 0, weakStart = 0;

    // Records; the current one of each atom and kind.
    CHUNKED<RECORD> records;
    // By record: its generation while it is current, else the complement; a registration is
    // live when its generation is there. Dense, for the walks over lists of registrations.
    std::vector<uint32_t> liveGeneration;
    bool alive(DEPENDENT d) const { return liveGeneration[d.record] == d.generation; }
    std::vector<HeuristicCounters> fullCounters; // by record, with costs
    mutable HeuristicCounters expanded[2];       // counters()'s scratch
    std::vector<uint32_t> freeRecords;
    std::vector<uint32_t> currentRecord; // by slot * 3 + kind
    std::array<LIST_CLASS, SIZE_CLASSES> listClasses;
    std::vector<LIST> assignedBy, supportReadBy; // by atom
    std::vector<uint32_t> supportLimit;          // by atom: support counts from here on read alike
    std::vector<LIST> sourceReadBy;              // by atom
    std::vector<LIST> functionReadBy;            // by aggregate function
    // By "#count" and "#sum" function: the records whose comparisons a move of its bounds
    // may cross, in a pool of those that have any (NONE); the functions whose bounds moved.
    std::vector<uint32_t> limitsOf;
    std::vector<LIMITS> limitPool;
    std::vector<uint32_t> movedFunctions;
    std::vector<unsigned char> functionMoved;
    // Records whose look-ahead met a weak constraint: with every cost it compared below the best
    // cost (they stay while the cost only falls and the best only rises), or not.
    LIST costBelow, costAt;
    // Records whose look-ahead raised the cost.
    LIST costRaised;
    // Records kept only until the next change, and how many reads one record may register.
    LIST volatileRecords;
    size_t recordReads = 0;
    // What they read as of the last flush.
    bool hadBest = false, lastOptimumKnown = false;
    COST lastCost, lastBest;
    // The fill's cost at its start, and the epochs: from the step at position on, the levels
    // that failed look-aheads of this fill changed (their base and value).
    struct EPOCH {
        uint32_t position;
        std::vector<HEURISTIC_COST::ENTRY> shift;
    };
    COST fillCost;
    std::vector<EPOCH> epochs;
    size_t costTrailSeen = 0;
    std::vector<uint32_t> itemEpoch; // by slot * 3 + SUB, with costs
    uint64_t registrations = 0;
    std::vector<uint64_t> walkedAt; // by rule id: registrations at its last walk

    // The footprint of the look-ahead being recorded.
    std::vector<uint32_t> footAssigned;
    std::vector<SUPPORT_READ> footSupport;
    std::vector<uint32_t> extraReads, sourceReads;
    // By atom: what the look-ahead being recorded did with the atom, where stamp is footClock:
    // assigned it, read its support count (at supportSlot in footSupport), read its source.
    enum READ_BITS : uint8_t { FOOT = 1, SUPPORT = 2, SOURCE = 4 };
    std::vector<uint32_t> stamp, supportSlot;
    std::vector<uint8_t> stampBits;
    bool stamped(uint32_t atom, unsigned bit) const {
        return stamp[atom] == footClock && (stampBits[atom] & bit) != 0;
    }
    void setStamp(uint32_t atom, unsigned bit) {
        if (stamp[atom] != footClock) {
            stamp[atom] = footClock;
            stampBits[atom] = 0;
        }
        stampBits[atom] = static_cast<uint8_t>(stampBits[atom] | bit);
    }
    std::vector<uint32_t> functionStamp; // by aggregate function
    uint32_t footClock = 0;

    // The pre-filter's state as of the start of the last fill.
    std::vector<unsigned char> bits;           // by rule id
    std::vector<uint32_t> posCount, negCount;  // two-literal counts, by atom
    std::vector<uint32_t> headReady, negReady; // rules that make the atom a candidate
    std::vector<uint32_t> total;               // of a candidate's counts
    std::vector<uint32_t> contribution;        // to the sum
    std::vector<unsigned char> flags;          // 1 positive, 2 negative candidate
    uint64_t sum = 0, n = 0;
    std::vector<uint32_t> bucketFirst, bucketNext, bucketPrev; // candidates by total
    uint64_t lastThreshold = 0;

    // Steps and their items.
    std::vector<STEP> steps;     // by slot
    std::vector<uint32_t> claim; // by atom: the step that marked it looked ahead positive
    uint64_t totalLookaheads = 0, totalInconsistent = 0, totalCached = 0, totalFailed = 0;
    uint64_t executedSteps = 0;
    // Items have the id atom * 3 + SUB, the order of the steps; the item of POS and NEG is the
    // atom's literal, the item of SHORTCUT that of the atom its shortcut marked. What items
    // and records keep lies by candidate: an atom that had a record or an item has a slot, and
    // the arrays below are by slot * 3 + SUB (or kind), shortcutAtom by slot.
    std::vector<uint32_t> slotOf; // by atom
    uint32_t slots = 0;
    std::vector<uint32_t> itemL, itemR;
    std::vector<uint32_t> shortcutAtom;
    std::vector<uint32_t> itemClass; // its key's entry in ranked, by number
    std::vector<uint32_t> itemPlace; // its place in the entry's heap
    // The places of item ids in the heaps.
    struct PLACES {
        LOOKAHEAD_REUSE *reuse;
        uint32_t &operator[](uint32_t id) const {
            return reuse->itemPlace[size_t{3} * reuse->slotOf[id / 3] + id % 3];
        }
    };
    std::vector<RANKED::iterator> classes; // the entries of ranked, by number
    std::vector<uint32_t> freeClasses;
    mutable std::vector<uint32_t> frontier; // copyInto's scratch
    RANKED ranked;
    KEY keyScratch;
    HeuristicItem scratchItem;
    // copyInto's records of an item, against the fill's cost.
    mutable HeuristicCounters keptL, keptR;

    // The pass: the atoms whose steps are redone, smallest first.
    std::vector<uint32_t> heap;
    std::vector<unsigned char> queued, queuedNext;
    std::vector<uint32_t> nextFill; // steps to redo at the next fill
    bool inPass = false;
    uint32_t current = 0;

    // Changes since the last fill.
    size_t watermark = 0; // trail entries below it are known to the kept state
    std::vector<uint32_t> pendingAtoms, pendingRules, fresh;
    std::vector<unsigned char> atomPending, rulePending;
    // Source changes of real levels still open, and those not yet flushed.
    std::vector<std::pair<int, uint32_t>> sourceTrail;
    std::vector<uint32_t> pendingSources;
    std::vector<unsigned char> sourcePending; // by atom
    std::vector<uint32_t> ruleStamp;          // by rule id: the pass flush that last looked at it
    uint32_t flushClock = 0;
    std::vector<uint32_t> affected;
    std::vector<unsigned char> atomAffected;
};

} // namespace kex
