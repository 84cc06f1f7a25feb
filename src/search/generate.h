// The model generator: the search for the stable models of a ground program.
//
// The driver builds one generator over the ground program after instantiation and either runs
// the search (run) or prints the deterministic consequences (detcons); the callbacks read and
// write the members of the first block below (answer counting, the first-answer timer, the
// stop request, the optimisation mode) and the driver's second search pass uses the best model
// and the lower bound.
//
// The generator does not own the ground program: it keeps its counters inside the ground rules
// and constraints and restores them when a run ends. Every change the search makes is logged
// (the interpretation trails its values and costs, the counter and support stacks everything
// else) and undone level by level. Propagation walks the occurrence lists of the atom that
// changed and decides every inference by comparing counters.
//
// Files: generator.cpp (construction, occurrence tables, initialisation, undo), propagate.cpp
// (propagation), search.cpp (the search loop, candidates, optimisation), check.cpp (the model
// check and the counter check mode), wellfounded.cpp (initial propagation, detcons),
// unfounded.cpp (unfounded-set propagation), stats.cpp (statistics).
#pragma once

#include "model/atomset.h"
#include "model/cost.h"
#include "model/depgraph.h"
#include "model/gatom.h"
#include "model/rule.h"
#include "search/aggregate.h"
#include "search/cache.h"
#include "search/callbacks.h"
#include "search/heuristic.h"
#include "search/reuse.h"
#include "search/undo_log.h"
#include "search/unfounded.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

namespace kex {

// Per-atom lists of element numbers in one flat array: the list of atom a is
// items[start[a], start[a + 1]).
struct OCCURRENCES {
    std::vector<uint32_t> start; // one more entry than atoms
    std::vector<uint32_t> items;

    std::span<const uint32_t> operator[](uint32_t a) const {
        return {items.data() + start[a], items.data() + start[a + 1]};
    }
    bool empty(uint32_t a) const { return start[a] == start[a + 1]; }
    void clear() {
        start = {};
        items = {};
    }
};

// Per atom, the satisfied flags of its constraints as words of a bit array and the bits it has
// there, where its constraints lie in runs that this makes at least twice as short: the list
// of atom a is items[start[a], start[a + 1]), empty where the plain list is walked instead.
struct FLAG_RUNS {
    struct RUN {
        uint32_t word, mask;
    };
    std::vector<uint32_t> start; // one more entry than atoms
    std::vector<RUN> items;

    std::span<const RUN> operator[](uint32_t a) const {
        return {items.data() + start[a], items.data() + start[a + 1]};
    }
    // From the lists of each atom, ascending.
    void build(const OCCURRENCES &lists, size_t atoms);
    void clear() {
        start = {};
        items = {};
    }
};

// The settings of the search that the command line gives.
struct SEARCH_OPTIONS {
    int statsLevel = 0;                   // 0, 1 "-stats", 2 "-stats++"
    bool partialChecksForwards = false;   // "-OPf"
    bool positivePTsOnly = false;         // "--pospts"
    unsigned modelCheckMode = 0;          // "-OMm="
    bool printFacts = true;               // "-nofacts" clears it (detcons)
    bool useHeuristics = true;            // "-OH": branch by look-ahead; "-OH-": the rule walk
    unsigned ptCacheSize = 5;             // "--ptcache=": candidates kept per fill
    bool considerComplementaryPT = true;  // "--complpt": look ahead on the complement too
    bool canChooseComplementaryPT = true; // "--canchoosecomplpt": the complement may go first
};

// Test hook: every generator constructed while it is set checks its counters (checkCounters and
// failOnMismatch below) and ends the run with an internal error at the first difference.
extern bool SearchCounterChecks;

// Test hook: cleared, a look-ahead leaves the lost atoms that no rule of lower rank supports to
// the expansion, as real levels do (the plain form of its repairs, which finds the same
// unfounded atoms).
extern bool PathRepairs;

// Test hook: every generator constructed while it is set compares whole costs level by level
// (the plain form) instead of keeping the order of its cost against the best cost up to date.
extern bool PlainCostComparisons;

class MODEL_GENERATOR {
public:
    enum SEARCH_STATE { SEARCH_CONTINUE = 0, SEARCH_STOP = 1, SEARCH_BACKTRACK = 2 };
    enum FLAGS : unsigned { FLAG_HCF = 1, FLAG_MODEL_CHECKS = 2, FLAG_GUS = 4 };

    // ----- read and written by the callbacks and the driver -----
    unsigned answerSetsComputed = 0; // answer sets known optimal, counted before the callback
    unsigned answerSetsPrinted = 0;  // answers the callbacks reported; only they count it
    unsigned maxModels = 0;          // "-n=", 0 = no limit
    SEARCH_STATE searchState = SEARCH_CONTINUE; // a callback sets SEARCH_STOP to end the search

    TIMER firstAnswerTimer; // start of the search to the first reported answer
    TIMER totalTimer;       // the whole search
    TIMER callbackTimer;    // time spent in the callbacks

    bool groundWeakConstraintsExist = false; // ground or violated weak constraints exist
    bool weakConstraintsExist = false;       // the non-ground program has weak constraints
    bool traceWeakConstraints = false;       // "-wctrace"
    bool optimumKnown = true;                // the current best model is known optimal
    bool costBoundGiven = false;             // "-costbound="

    MODEL_CALLBACK callback = nullptr;     // the stored model callback
    std::unique_ptr<GINTERPRET> bestModel; // copy of the best model so far, null before one
    std::unique_ptr<COST> lowerBound;      // cost a model must reach to be known optimal

    // ----- construction -----
    // The empty generator of the final statistics: nothing to search, model checks on.
    MODEL_GENERATOR() = default;
    MODEL_GENERATOR(GRULES &rules, GCONSTRAINTS &constraints, GWEAKCONSTRAINTS &weakConstraints,
                    const CONJUNCTION *query, const VATOMSET *facts,
                    const INTERPRET *interpretation, const unsigned &models, const COST *costBound,
                    unsigned flags, MODEL_CALLBACK callback, MODEL_CALLBACK callbackCheck,
                    bool hasAggregates, const COST *violatedCost, bool groundWeakConstraintsExist,
                    bool weakConstraintsExist, bool traceWeakConstraints, bool costBoundGiven,
                    unsigned costLevels, unsigned aggregateFunctionCount,
                    std::vector<unsigned> heuristicSequence,
                    std::vector<unsigned> combinationSequence, const SEARCH_OPTIONS &options);
    MODEL_GENERATOR(const MODEL_GENERATOR &) = delete;
    MODEL_GENERATOR &operator=(const MODEL_GENERATOR &) = delete;
    ~MODEL_GENERATOR();

    // ----- public operations -----
    void run();
    void detcons(bool wellFounded);
    void printStatistics(std::ostream &out) const;
    void printTimers(std::ostream &out) const;

    SEARCH_OPTIONS options; // the empty generator of the statistics takes the driver's too

    // ----- test hooks -----
    // The counter check mode: after every propagation and every level close (and wherever
    // else counterCheckpoint is called, such as after a look-ahead is undone) every counter
    // and support count is recomputed from the interpretation; each difference found counts
    // in counterMismatches, and with failOnMismatch set ends the run with an internal error at
    // once. SearchCounterChecks turns both on for every generator built while it is set.
    bool checkCounters = false;
    bool failOnMismatch = false;
    unsigned counterMismatches = 0;
    void counterCheckpoint(const GINTERPRET &I) {
        if (checkCounters) verifyCounters(I);
    }
    void verifyCounters(const GINTERPRET &I);
    // Recomputes the counters of every rule and constraint and the support counts from I and
    // compares them with the stored ones, then checks the sources of unfounded-set
    // propagation; true when something differs.
    bool countersDiffer(const GINTERPRET &I) const;

    // ----- statistics -----
    unsigned maxLevel = 0;
    std::vector<unsigned> levelCounts;
    unsigned inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0;
    unsigned answerSetCandidates = 0, modelChecks = 0, forwardChecks = 0;
    unsigned failedForwardChecks = 0, backtrackingChecks = 0, quickBacktrackingChecks = 0;
    unsigned lookaheadsPerformed = 0, inconsistentLookaheads = 0, pruningLookaheads = 0;
    bool initiallyInconsistent = false;

    TIMER initialisationTimer, wellFoundedTimer, depgraphTimer, modelCheckTimer;
    TIMER partialCheckTimer, quickCheckTimer, ptTimer;

    // ----- state (public for the tests) -----
    std::unique_ptr<COST> bestCost; // null until the first initial propagation
    std::unique_ptr<COST> costBound;
    HeuristicCounters heuristicCounters;

private:
    friend class HeuristicPT;
    friend class LOOKAHEAD_REUSE;
    friend class AGGREGATE_PROPAGATION;
    friend struct LookaheadTestAccess; // the look-ahead counter tests

    // The possibly-true literal walk over the rules.
    struct PT {
        uint32_t rule = 0;     // current rule
        uint32_t position = 0; // of the literal in the head or in the body
        bool headMode = true;  // a head atom (else a negative body literal)
    };
    // One open level of the search: the state of its loop over possibly-true literals.
    struct FRAME {
        PT walk;
        GLITERAL literal;       // the literal being tried
        bool first = true;      // its first value is the literal itself
        bool counted = false;   // a choice at this level has succeeded
        size_t chosenMark = 0;  // length of chosenAtomList when the literal was assumed
        uint32_t firstOpen = 0; // every rule before it is satisfied at this level
        bool inChild = false;   // the literal's level is open
    };
    using PENDING = std::pair<TruthValue, uint32_t>;

    // generator.cpp
    void dedupeHeads();
    void buildOccurrences();
    bool initialiseLinearDataStructures(GINTERPRET &I);
    bool initialiseRules(const GINTERPRET &I);
    bool initialiseConstraints(const GINTERPRET &I);
    void initialiseWeakConstraints(GINTERPRET &I);
    void done();
    void closeLevel(GINTERPRET &I, size_t chosenMark);
    void seedCostLevels(COST &cost) const;

    // propagate.cpp
    bool Propagate(GINTERPRET &I);
    void Propagate_Derive_False(uint32_t a, GINTERPRET &I);
    void Propagate_Derive_MustBeTrue(uint32_t a, GINTERPRET &I);
    void Propagate_Derive_TrueFromUndefined(uint32_t a, GINTERPRET &I);
    void Propagate_Derive_TrueFromMustBeTrue(uint32_t a, GINTERPRET &I);
    bool PropagateNegative(uint32_t a, GINTERPRET &I);
    bool PropagateMustBeTrue(uint32_t a, GINTERPRET &I);
    bool PropagatePositiveFromMustBeTrue(uint32_t a, GINTERPRET &I);
    bool PropagatePositiveFromUndefined(uint32_t a, GINTERPRET &I);
    bool Propagate_RuleBecomesSatisfiedByBody(GRULE &r, GINTERPRET &I);
    bool Propagate_RuleBecomesSatisfiedByHead(GRULE &r, uint32_t a, GINTERPRET &I);
    // The rule satisfied by its head atom a: the supports it gave the other head atoms go.
    // Out of line, so that the rule of one head atom takes a short path.
    [[gnu::noinline]] bool withdrawOtherHeads(GRULE &r, uint32_t a, std::span<const GATOM> head,
                                              GINTERPRET &I);
    bool Propagate_DeriveFromRule(const GRULE &r, GINTERPRET &I);
    bool Propagate_DeriveMBTFromHead(const GRULE &r, GINTERPRET &I);
    bool Propagate_DeriveFromConstraint(const GCONSTRAINT &k, GINTERPRET &I);
    bool Propagate_OnePotentiallySupportingRule(uint32_t a, GINTERPRET &I);
    bool withdrawSupport(uint32_t h, const GRULE &r, GINTERPRET &I);
    bool withdrawTrueHeadSupport(GRULE &r, const GINTERPRET &I);
    bool weakConstraintStep(GWEAKCONSTRAINT &w, GINTERPRET &I);
    bool possibleInferenceFromWeakConstraint(const GWEAKCONSTRAINT &w, const COST &current);
    void inferFromWeakConstraints(GINTERPRET &I);
    void setupCostOrder();
    void startCostOrder(const GINTERPRET &I);
    // The order of I's cost against the best cost, three-way.
    int costAgainstBest(const GINTERPRET &I) const {
        return costOrderActive ? costOrder.compare() : I.cost.compare(*bestCost);
    }
    bool costOrderDiffers(const GINTERPRET &I);
    // The constraints of the atom's list, in the table of its sign, that are not yet satisfied
    // become so.
    void satisfyConstraints(uint32_t a, const OCCURRENCES &lists, const FLAG_RUNS &runs) {
        if (!lists.empty(a)) satisfyListed(a, lists, runs);
    }
    void satisfyListed(uint32_t a, const OCCURRENCES &lists, const FLAG_RUNS &runs);
    void satisfyWeakConstraint(uint32_t w);
    bool constraintIsSatisfied(uint32_t c) const { return bitOf(constraintSatisfied, c); }
    bool weakIsSatisfied(uint32_t w) const { return bitOf(weakSatisfied, w); }
    uint32_t weakIndex(const GWEAKCONSTRAINT &w) const {
        return static_cast<uint32_t>(&w - weakConstraints->data());
    }
    static bool bitOf(const std::vector<uint32_t> &bits, uint32_t i) {
        return ((bits[i >> 5] >> (i & 31)) & 1u) != 0;
    }
    // A word of flags is logged whole; the log undoes its entries newest first, so two flags
    // of one word set at different levels come back one at a time.
    void setSatisfied(std::vector<uint32_t> &bits, uint32_t i) {
        uint32_t &word = bits[i >> 5];
        setCounter(word, word | (uint32_t{1} << (i & 31)));
    }
    void bodyLiteralTrue(GRULE &r, GINTERPRET &I, bool &ok, bool countBodiesTrue);
    void setCounter(uint32_t &counter, uint32_t value) {
        counterStack.push(level, &counter);
        counter = value;
    }
    void decrement(uint32_t &counter) {
        assert(counter > 0 && "counter below zero");
        setCounter(counter, counter - 1);
    }
    void setSupport(uint32_t a, uint32_t value) {
        supportStack.push(level, &potentiallySupportingRules[a]);
        potentiallySupportingRules[a] = value;
    }

    // search.cpp
    void findModelsContaining(GINTERPRET &I);
    bool openLevel(GINTERPRET &I); // steps of a level up to its first literal
    bool levelLoop(GINTERPRET &I); // the rest of a level after its literal's level closed
    void assertFirst(const GLITERAL &literal, bool first, GINTERPRET &I);
    bool assumeComplementaryPTLiteral(bool first, const GLITERAL &literal, GINTERPRET &I);
    bool findNextPTRule(PT &pt, bool wrap, uint32_t first, const GINTERPRET &I) const;
    bool nextPTLiteral(PT &pt, uint32_t first, const GINTERPRET &I) const;
    bool qualifies(uint32_t r, PT &pt, const GINTERPRET &I) const;
    GLITERAL literalOf(const PT &pt) const;
    bool levelLiteral(GINTERPRET &I, size_t index, bool next, PT &walk, uint32_t firstOpen,
                      GLITERAL &literal, bool &first);
    enum COMPLETION { COMPLETION_NONE, COMPLETION_CHANGED, COMPLETION_FAILED };
    COMPLETION falsifyUnsupported(GINTERPRET &I);
    void foundModelCandidate(GINTERPRET &I);
    bool Totalise(GINTERPRET &I);
    // A must-be-true atom may still become true once the undefined atoms are false: through an
    // aggregate over them, or, when only positive literals are branched on, through a rule
    // whose negative body they complete. Then the must-be-true atoms are judged at the end.
    bool mustBeTrueWaitsForTotalisation() const {
        return aggregates.active() || options.positivePTsOnly;
    }
    // The cost-order slot of a weak constraint's level (NO_SLOT when no order is kept for it).
    uint32_t slotOfWeak(const GWEAKCONSTRAINT &w) const {
        size_t index = static_cast<size_t>(&w - weakConstraints->data());
        assert(index < weakSlot.size());
        return weakSlot[index];
    }
    void foundStableModel(const GINTERPRET &I);
    void choose(uint32_t a);

    // lookahead.cpp
    void initialiseLookahead();
    void freeLookahead();
    bool Lookahead(uint32_t a, bool asFalse, bool asTrue, GINTERPRET &I);
    bool CalculateHeuristicValue(uint32_t a, bool negative, GINTERPRET &I,
                                 HeuristicCounters *literalRecord,
                                 HeuristicCounters *complementRecord);
    bool LookaheadPropagate(GINTERPRET &I);
    bool isPositivePT(uint32_t a, const GINTERPRET &I) const;
    bool isNegativePT(uint32_t a, const GINTERPRET &I) const;
    bool isPositivePTOnly(uint32_t a, const GINTERPRET &I) const; // "--pospts"
    // The other undefined head atom of a's only supporting rule when that rule has two open
    // head atoms and a true body; a itself when there is none.
    uint32_t shortcutPartner(uint32_t a, const GINTERPRET &I) const;
    void initialiseBinaryClauseOccurrences(uint32_t a);
    void addNegativeBinaryClauseOccurrences(uint32_t a);
    void addEliminatedWCCost(const GWEAKCONSTRAINT &w);
    // The costs of the look-ahead's record: made ready after its reset, complete after its
    // propagation.
    void startCostRecords();
    void finishCostRecords(const GINTERPRET &I);
    bool openHeuristicLevel(GINTERPRET &I, size_t index, GLITERAL &literal, bool &first,
                            bool &candidate);
    bool nextHeuristicLiteral(size_t index, GLITERAL &literal, bool &first, bool &candidate);
    void heuristicLiteral(const CACHED_LITERAL &item, GLITERAL &literal, bool &first) const;
    void traceChoice(const GLITERAL &literal, bool first) const; // ChoiceTrace
    void traceStatistics() const;
    void stateSnapshot(const GINTERPRET &I, std::vector<uint64_t> &out) const;

    // check.cpp
    bool checkModel(GINTERPRET &I, GATOMSET *unfounded, bool *found);

    // wellfounded.cpp
    bool ComputeWellFounded(GINTERPRET &I);

    // unfounded.cpp
    void setupUnfoundedSets();
    void startUnfoundedSets(const GINTERPRET &I);
    void buildSourceTables();
    void splitOccurrences();
    void initNonHCFRules();
    void markLost(uint32_t a, const GINTERPRET &I);
    // The rule stopped being able to support h: h loses its source if that was the rule.
    void sourceWithdrawn(uint32_t h, const GRULE &r, const GINTERPRET &I) {
        if (!gusEnabled) return;
        if (reuse.recording) reuse.sourceRead(h);
        if (gusSource[h] == static_cast<uint32_t>(&r - rules->data())) markLost(h, I);
    }
    // The source and the rank of an atom change under the counter log; the kept look-ahead
    // results learn of changes at real levels.
    void setSource(uint32_t a, uint32_t ri) {
        setCounter(gusSource[a], ri);
        if (!lookingAhead && reuse.tracksSources()) reuse.sourceChanged(level, a);
    }
    void setRank(uint32_t a, uint32_t rank) {
        setCounter(gusRank[a], rank);
        if (!lookingAhead && reuse.tracksSources()) reuse.sourceChanged(level, a);
    }
    void headBecameMustBeTrue(uint32_t ruleIndex, uint32_t a, const GINTERPRET &I);
    void dropPendingComponents();
    bool propagateComponents(GINTERPRET &I);
    bool computeGUS(uint32_t component, GINTERPRET &I);
    bool repairSource(uint32_t h, uint32_t component, const GINTERPRET &I);
    bool sourceAlongPath(uint32_t h, uint32_t component, const GINTERPRET &I);
    bool canSupport(const GRULE &r, uint32_t component, const GINTERPRET &I) const;
    bool trueByExternal(const GRULE &r, uint32_t component, const GINTERPRET &I) const;
    uint32_t headIn(const GRULE &r, uint32_t component) const;
    bool sourcesDiffer(const GINTERPRET &I) const;

    // The rule that supports a when it is a's only potentially supporting one: the rule whose
    // true head atom is a, or else its first unsatisfied rule; null when there is none.
    const GRULE *soleSupport(uint32_t a) const {
        for (uint32_t ri : headOccurrences[a]) {
            const GRULE &r = (*rules)[ri];
            if (r.trueHeadPos != 0 ? headOf(r)[r.trueHeadPos - 1].index == a
                                   : r.satisfied == UNSATISFIED)
                return &r;
        }
        return nullptr;
    }
    uint32_t openBody(const GRULE &r) const {
        return (r.undefPosBody - r.mbtPosBody) + r.undefNegBody;
    }
    uint32_t openCount(const GRULE &r) const { return r.undefHead + openBody(r); }
    bool bodyFullyTrue(const GRULE &r) const { return r.undefPosBody == 0 && r.undefNegBody == 0; }
    // With only positive possibly-true literals, a must-be-true body atom counts as true: every
    // answer set of the level holds it, and a rule that waits for it would offer no literal
    // while its head may still need one, so that the level's totalisation loses answer sets.
    bool positiveBodyOffers(const GRULE &r) const { return r.undefPosBody == r.mbtPosBody; }
    static std::span<const GATOM> headOf(const GRULE &r) {
        return r.head ? std::span<const GATOM>(r.head->atoms) : std::span<const GATOM>();
    }

    // The ground program, not owned.
    GRULES *rules = nullptr;
    GCONSTRAINTS *constraints = nullptr;
    GWEAKCONSTRAINTS *weakConstraints = nullptr;
    const CONJUNCTION *query = nullptr;
    const VATOMSET *edb = nullptr;
    const INTERPRET *interpretation = nullptr;
    unsigned flags = FLAG_MODEL_CHECKS;
    MODEL_CALLBACK callbackCheck = nullptr;
    bool hasAggregates = false;
    unsigned costLevels = 0;
    unsigned aggregateFunctionCount = 0;
    std::vector<unsigned> heuristicSequence, combinationSequence;
    std::unique_ptr<DEPGRAPH<GATOM>> groundGraph;

    // Per atom, fixed at construction.
    std::vector<unsigned char> aggregateAtom;   // its predicate is an aggregate
    std::vector<unsigned char> nonHCFComponent; // its component has a head cycle
    std::vector<uint32_t> usedCostLevels;       // levels some weak constraint adds to

    // Occurrence tables, by atom.
    OCCURRENCES headOccurrences, posBodyOccurrences, negBodyOccurrences;
    OCCURRENCES posConstraintOccurrences, negConstraintOccurrences;
    OCCURRENCES posWeakOccurrences, negWeakOccurrences;
    FLAG_RUNS posConstraintRuns, negConstraintRuns;
    std::vector<uint32_t> potentiallySupportingRules;
    // Whether each constraint and each weak constraint is satisfied (a body literal is false),
    // a bit each: an atom that becomes false walks many constraints, and the walk reads one
    // dense array instead of every constraint's own fields.
    std::vector<uint32_t> constraintSatisfied, weakSatisfied;

    AGGREGATE_PROPAGATION aggregates; // aggregate.cpp

    // Undo logs and queues.
    STACK<uint32_t> counterStack;
    STACK<uint32_t> supportStack;
    std::vector<PENDING> propagationQueue;
    size_t queueHead = 0;

    int level = 0;
    bool lookingAhead = false; // the innermost level is a look-ahead's
    // For the kept look-ahead results: a weak constraint came closer to violation, and a cost
    // compared against the best cost came out at it or above.
    bool weakTouched = false, costAtBound = false;
    bool wellFoundedMode = false;
    bool costChanged = false;
    std::unique_ptr<GATOMSET> chosenAtoms;
    std::vector<uint32_t> chosenAtomList;
    GATOMSET unfoundedSet;
    bool unfoundedSetFound = false;
    unsigned lastCheckedLevel = 0;
    unsigned lastCandidateLevel = 0;
    std::vector<FRAME> frames; // the open levels of the search, innermost last
    // The completion of a candidate (falsifyUnsupported): per rule its positive body atoms not
    // yet supported, per atom whether it is supported, and the atoms found supported.
    std::vector<uint32_t> completionPending;
    std::vector<unsigned char> completionSupported;
    std::vector<uint32_t> completionQueue;
    COST scratchCost; // a cost plus one weight, without allocating (the plain form)

    // The order of the interpretation's cost against the best cost (propagate.cpp), kept up to
    // date at every violation, undo and new best model while costOrderActive is set.
    COST_ORDER costOrder;                   // slots: the levels weak constraints add to
    bool costOrderActive = false;           // a run with a best cost, not the plain form
    bool plainCosts = false;                // PlainCostComparisons at construction
    std::vector<uint32_t> weakSlot;         // per weak constraint: the slot of its level
    OCCURRENCES weakBySlot;                 // per slot: its weak constraints, in list order
    std::vector<COST::VALUE> slotMaxWeight; // per slot: the heaviest weight there
    std::vector<uint32_t> weakCandidates;   // scratch of inferFromWeakConstraints

    // Unfounded-set propagation (unfounded.cpp).
    enum : unsigned char { GUS_SOURCED, GUS_LOST, GUS_FOUND }; // gusMark
    static constexpr uint32_t NO_SOURCE = UINT32_MAX;
    bool gusEnabled = false;             // some recursive head-cycle-free component
    std::vector<uint32_t> gusComponents; // those components
    NoDupComponentQueue componentQueue;  // components with lost atoms
    std::vector<uint32_t> gusComponent;  // per atom: its component if that one is examined
    std::vector<uint32_t> gusSource;     // per atom: its source rule, logged on counterStack
    // Per atom: above the ranks of its source's body atoms in its component. A found atom
    // takes one above the highest of them, so that an atom of no higher rank than another is
    // never sourced through it.
    std::vector<uint32_t> gusRank;
    bool gusRanked = true; // the ranks have not run out: repairs by rank allowed
    // False from a repair along a path in a look-ahead on: the ranks no longer order the
    // sources, so the look-ahead's later repairs are left to the expansion. Its undo restores
    // the sources, and the ranks order them again.
    bool gusRanksHold = true;
    std::vector<unsigned char> gusMark; // per atom: lost, or lost and found again
    std::vector<uint32_t> gusLostHead;  // per component: its first lost atom
    std::vector<uint32_t> gusNextLost;  // per atom: the next lost atom of its component
    std::vector<uint32_t> gusLost;      // the lost atoms of the component being examined
    std::vector<std::pair<uint32_t, uint32_t>> gusSeeds; // (atom, rule) found supported at once
    std::vector<uint32_t> gusFound;        // atoms found a source, consequences pending
    std::vector<uint32_t> gusPendingRules; // rules whose gusBodyCount is in use
    std::vector<uint32_t> posBodyFront;    // per atom: its recursive positive-body rules
    std::vector<uint32_t> gusFrontHead;    // per posBodyOccurrences entry: head in component
    std::vector<uint32_t> gusInsideStart, gusInside; // per headOccurrences entry: body in it
    // The search of sourceAlongPath: the atoms it reached, stamped, each with the atom it can
    // support and the rule it would do it by; at most PATH_BUDGET atoms a search.
    static constexpr uint32_t PATH_BUDGET = 512;
    struct PATH_STEP {
        uint32_t atom, supports, rule;
    };
    std::vector<PATH_STEP> gusPath;
    std::vector<std::pair<uint32_t, uint32_t>> gusPathQueue; // (rank, step) to expand
    std::vector<uint32_t> gusWalkStamp;
    uint32_t gusWalkClock = 0;

    // Look-ahead (lookahead.cpp).
    std::vector<PENDING> lookaheadQueue; // values forced by failed look-aheads
    std::vector<unsigned char> lookedAheadPositive, lookedAheadNegative; // per atom, per fill
    std::vector<uint32_t> twoLiteralClausesPositive, twoLiteralClausesNegative;
    HeuristicCounters literalCounters, complementCounters;
    HeuristicPT heuristicPT;        // the candidate caches of the open levels
    size_t costFillMark = 0;        // the cost trail's length at the fill's start
    std::vector<uint32_t> costSeen; // per cost slot: costSeenClock when recorded
    uint32_t costSeenClock = 0;
    std::vector<uint32_t> eliminatedIndex;         // per cost slot: its place in eliminatedWCCost
    std::vector<uint64_t> stateBefore, stateAfter; // LookaheadStateChecks
    LOOKAHEAD_REUSE reuse;                         // results kept across fills (reuse.cpp)
};

} // namespace kex
