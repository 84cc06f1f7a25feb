// The grounder: from the non-ground program to the ground program.
//
// Components of the dependency graph are instantiated in evaluation order. In each component
// the exit rules run once; the recursive rules then run in semi-naive iterations: what the
// previous iteration derived is Delta, what the current one derives goes to NF, and at the
// end of the iteration Delta is merged into I and the two exchange roles, until an iteration
// derives nothing new. A rule is instantiated by walking its ordered body literal by literal,
// matching each positive literal against candidate atoms through a cell and extending the
// substitution; every complete match goes to an emitter, which drops it (a head atom is
// already true), derives a fact (into NF's true part) or stores a ground rule (its head atoms
// into NF's undefined part), leaving out the body literals that are already decided. After the
// last component the ground rules are simplified against the final true atoms, and the
// constraints and weak constraints are instantiated over the final I.
//
// Atoms in term form are (predicate, tuple id) pairs; every membership test substitutes the
// literal's arguments into a scratch buffer and looks the tuple up without interning it, so a
// probe allocates nothing and a tuple that was never built is known to be absent at once.
#pragma once

#include "grounding/backjumping.h"
#include "grounding/cell.h"
#include "grounding/dictionary.h"
#include "grounding/index.h"
#include "grounding/order.h"
#include "grounding/settings.h"
#include "model/aggregate.h"
#include "model/atomset.h"
#include "model/depgraph.h"
#include "model/page_allocator.h"
#include "model/rule.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace kex {

enum GROUNDING_STATUS : int {
    GROUNDING_OK = 0,
    GROUNDING_STOP = 1,
    GROUNDING_AGGREGATE_ERROR = 2,
    GROUNDING_BUILTIN_ERROR = 3,
};

using PREDICATE_GRAPH = DEPGRAPH<ATOM>;

class GROUNDING {
public:
    // ---- ground.cpp: set-up, the component loop, clean-up -----------------------------------
    // The graph is the predicate graph of IDB (the driver's, built with DG_BY_PREDICATE and
    // DG_SPECIAL_ORDERING); it must outlive the grounder.
    GROUNDING(const PREDICATE_GRAPH &graph, bool instantiateOnly,
              const GROUNDING_SETTINGS &settings = GROUNDING_SETTINGS());
    GROUNDING(const GROUNDING &) = delete;
    GROUNDING &operator=(const GROUNDING &) = delete;
    ~GROUNDING();

    void init();
    // allTrue, solved and extensionSize of the predicate at the start of a level over EDB and
    // I as they are.
    void startPredicate(uint32_t p);
    // Instantiates the whole program; false when it stopped early (an error, a constraint
    // violated in every model). errorOccurred tells an error from the rest.
    bool Ground(bool &errorOccurred);
    void resetAndReinit();
    bool isAlreadyInstantiated(const RULE &rule, unsigned component) const;
    void printTimer() const;
    void cleanMemory();
    void storeGroundConstraints();
    // The component of a predicate, DG_NO_COMPONENT when it is no node of the graph.
    unsigned componentOf(uint32_t predicate) const {
        return depgraph->isNode(predicate) ? depgraph->getNodeComponent(predicate)
                                           : DG_NO_COMPONENT;
    }

    // ---- instantiate.cpp: one clause, semi-naive bookkeeping --------------------------------
    void InstantiateRule(const RULE &rule, bool exitRule, bool &newAtoms, unsigned iteration,
                         unsigned component);
    template <class CLAUSE>
    using EMITTER = void (GROUNDING::*)(const CLAUSE &, bool &, unsigned);
    // Walks the ordered body and hands every complete instance to the emitter; headVars are
    // a rule's head variables (none for constraints).
    template <class CLAUSE>
    void InstantiateBody(OrderedBody &body, TYPECLAUSE kind, bool exitRule, const CLAUSE &clause,
                         bool &newAtoms, EMITTER<CLAUSE> emitter, unsigned component,
                         VARIABLE_SET headVars);
    void UpdateI();
    bool negativeLiteralIsFalse(const LITERAL &l);

    // ---- emit.cpp: ground rules and simplification ------------------------------------------
    void AddToGroundIDB(const RULE &rule, bool &newAtoms, unsigned component);
    // Whether a head atom is true in I, Delta or NF.
    bool trueHead(const DISJUNCTION &head);
    void fillGConjunction(GCONJUNCTION &ground, const CONJUNCTION &body, const INTERPRET *x);
    void SimplifyGroundIDB();

    // ---- constraints.cpp --------------------------------------------------------------------
    void InstantiateConstraint(const CONSTRAINT &constraint, unsigned iteration);
    void InstantiateWeakConstraint(const WEAKCONSTRAINT &constraint, unsigned iteration);
    void AddToGroundCONSTRAINTS(const CONSTRAINT &constraint, bool &newAtoms, unsigned component);
    void AddToGroundWEAKCONSTRAINTS(const WEAKCONSTRAINT &constraint, bool &newAtoms,
                                    unsigned component);
    bool failedInstantiation(const CONSTRAINT &constraint, bool &errorOccurred);

    // ---- backjumping.cpp: the moves back of the body walk ----------------------------------
    static VARIABLE_SET computeHeadVars(const RULE &rule);
    // Goes back from the current position to the target (-1: before the first literal),
    // undoing what each literal on the way bound; the target keeps its cell.
    void backToLit(const OrderedBody &body, unsigned &current, int target);
    // Where the walk goes after the literal at p failed; -1 when the order is exhausted.
    int failureTarget(BACKJUMPING &bj, int p, bool arrivedForward, int &outputBinderLimit);
    // The closest binder of the literal at p that a jump may end on: where the walk goes
    // after the literal failed on arrival, or after the aggregate at p was violated (then -1
    // ends the body).
    int closestBinderTarget(BACKJUMPING &bj, int p);
    // The solution jump after an emitted instance; true when the body is finished.
    bool backFromSolutionFound(const OrderedBody &body, unsigned &current, BACKJUMPING &bj,
                               int &outputBinderLimit);

    // ---- aggregates.cpp: aggregate literals -------------------------------------------------
    // True (after the message) when an aggregate of the rule ranges over a predicate that is
    // not complete before the component.
    bool hasUnstratifiedAggregates(const RULE &rule, unsigned component) const;
    // Fills the bounds and the undefined elements of the literal's aggregate under the
    // substitution.
    bool MatchAggregate(const LITERAL &literal);
    // True when the literal is false under the substitution; performs an assignment.
    bool checkViolatedAggregate(const LITERAL &literal);
    // The ground aggregate literal of the instance, unless the literal is decided.
    void addGroundAggregate(GCONJUNCTION &ground, const LITERAL &literal);
    // The aggregate of a body literal, whose function is the working state of its evaluation.
    static AGGREGATEATOM &workingAggregate(const LITERAL &literal);
    // Gives that state back its value before evaluation.
    static void resetAggregate(const LITERAL &literal);

    // ---- levels.cpp: how a level follows the last one ----------------------------------------
    // Whether a rule reads through a negative literal or an aggregate the atoms of a predicate
    // that a later level can still extend, or the ground rules can keep atoms undefined; then
    // no level may keep what an earlier one derived.
    bool levelsMustRestart() const;
    // The start of a level that does not build on the last one: I and the ground program as
    // the grounder found them, and everything derived from them reset.
    void restartLevel();

    // ---- nulls.cpp: null terms of existential levels -----------------------------------------
    // Whether every head atom of the instance already exists up to null terms.
    bool isomorphisms(const DISJUNCTION &head);
    // Whether the head builds a null of the level that nests deeper than the level allows an
    // instance that is not certain; then the levels recorded after the first nullsBefore (those
    // of the head's new terms) are forgotten and the level is marked as not the last.
    bool nullsBeyondLevel(const DISJUNCTION &head, size_t nullsBefore);
    // A function term built in the current level.
    bool isSkolem(const TERM &t) const;
    // Whether the current-level nulls of a map consistently onto b's terms, all else equal.
    bool checkIsomorphism(const ATOM &a, const ATOM &b) const;
    bool isomorphicMatchNullLiteral(const ATOM &a, const INTERPRET *x) const;
    // Whether an atom agreeing with a on the argument, in I or Delta, is an image of a.
    bool isomorphicMatch(const ATOM &a, unsigned argument);

    // ---- match.cpp: cells and matching ------------------------------------------------------
    // Opens the cell of the literal at the position under the current substitution.
    void openCell(cell &c, const LITERAL &literal, CONSIDER_INTERPRETATION consider,
                  int indexedArgument);
    // Points the cell at the candidates of its current phase; loadFromPhase goes on from the
    // given phase until one has candidates or none is left.
    void loadPhase(cell &c);
    void loadFromPhase(cell &c, size_t phase);
    // Moves to the next candidate, entering later phases when one is used up.
    void goToNextSubstAtom(cell &c);
    bool Match(const LITERAL &literal, cell &c);
    // Matches the cell's literal against the candidate, binding its unbound variables; on
    // failure the caller undoes the bindings (Restore).
    bool unify(cell &c, uint32_t tuple);
    bool MatchFunctionTerm(const TERM &pattern, const TERM &candidate);
    // The membership test of a literal whose arguments are all bound; leaves the instance's
    // tuple in *tuple when given.
    bool matchBoundLiteral(const LITERAL &literal, CONSIDER_INTERPRETATION consider,
                           uint32_t *tuple = nullptr);
    bool MatchBuiltin(const LITERAL &literal, cell *c);
    // Undoes what the literal of the cell bound.
    void Restore(const cell &c);

    // ---- delta filter (instantiate.cpp, match.cpp): the literal before the delta literal ---
    // Fills walkFilter for the body's current order.
    void setupDeltaFilter(const OrderedBody &body, const BACKJUMPING &bj);
    // Notes positions [from, to) of a narrowed cell's range as passed over.
    void passOver(cell &c, uint32_t from, uint32_t to);
    // Tries what the cell passed over while passedMarks asks for it, gathering its marks.
    void settlePassed(cell &c);
    // Whether the test at the position, between the filtered and the delta literal, holds.
    bool testHolds(unsigned position);

    // ---- index.cpp: argument indices --------------------------------------------------------
    void computeIndices(const OrderedBody &body);
    int chooseParameter(const ATOM &atom, int position, const int *binders, bool recursive);
    // The bound argument of the atom with the greatest selectivity (the first among equals),
    // an argument being bound when isBound holds for each of its variables; -1 when none is
    // bound, or all are (a membership test needs no index).
    template <class BOUND>
    int mostSelectiveBoundArgument(const ATOM &atom, bool recursive, BOUND isBound);
    void createIndexFor(const ATOM &atom, unsigned argument, bool recursive);
    void fillIndex(INDEX_TYPE &index, unsigned argument, const ATOMSET *set,
                   PART_OF_INTERPRET part);
    // Keeps the I parts of the indices current as Delta is merged into I.
    void indexEnterI(const ATOM &atom, PART_OF_INTERPRET part);
    void indexLeaveIUndefined(const ATOM &atom);
    void deleteIndices();

    // ---- probes (match.cpp): atoms under the substitution without building them ------------
    // The tuple id of the atom's arguments under the substitution, or ID_SET::NONE when no
    // atom with these arguments exists; interns function terms as a substituting copy would.
    uint32_t instanceTuple(const ATOM &atom);
    // The same, interning the tuple; *fresh tells that the tuple was new, so that no atom holds
    // it yet.
    uint32_t internInstance(const ATOM &atom, bool *fresh = nullptr);
    // The value of a term under the substitution.
    TERM valueOf(const TERM &t);

    // ---- state ------------------------------------------------------------------------------
    GROUNDING_SETTINGS settings;                      // what to do, fixed at construction
    TERM substitution[MAX_VARIABLES];                 // by variable number; unbound = null constant
    std::unique_ptr<bool[]> allTrue;                  // by predicate: every derived atom is true
    std::unique_ptr<bool[]> solved;                   // by predicate: nothing more will be derived
    std::unique_ptr<unsigned[]> extensionSize;        // by predicate: atoms in EDB and I
    std::unique_ptr<INTERPRET> deltaStore;            // one of the two semi-naive interpretations
    std::unique_ptr<INTERPRET> nfStore;               // the other one
    INTERPRET *Delta = nullptr;                       // derived in the previous iteration
    INTERPRET *NF = nullptr;                          // derived in the current iteration
    std::unique_ptr<unsigned[]> deltaStoreCount;      // by predicate: atoms of deltaStore
    std::unique_ptr<unsigned[]> nfStoreCount;         // by predicate: atoms of nfStore
    unsigned *deltaCount = nullptr;                   // by predicate: atoms in Delta
    unsigned *nfCount = nullptr;                      // by predicate: atoms in NF
    std::vector<std::unique_ptr<INDEX_TYPE>> indices; // by predicate: its index object, or null
    std::vector<uint32_t> deltaIndexed; // predicates whose index serves Delta parts, once each
    const PREDICATE_GRAPH *depgraph;    // components in evaluation order (borrowed)
    bool instantiateOnly;               // "-instantiate"
    int status = GROUNDING_OK;          // GROUNDING_STATUS
    unsigned atomsInLevel = 0;          // instances emitted in the current level
    unsigned atomsTotal = 0;            // summed over the levels
    unsigned level = 0;                 // level of existential grounding, 0 at first
    unsigned levelLimit = 0;            // levels to run at most; 0 = a single pass
    bool restartLevels = false;         // every level starts again from inputI
    bool nullsDeferred = false;         // the level left an instance to a deeper level
    INTERPRET inputI;                   // I at init, when levels restart
    size_t inputGroundRules = 0;        // ground rules at init, when levels restart
    std::unique_ptr<DBDICTIONARY> dictionary; // selectivities
    size_t predicateCount = 0;                // predicates when init ran
    uint64_t literalTries = 0;                // literals tried by the body walks
    uint64_t candidatesTested = 0;            // candidate atoms compared by Match
    DELTA_FILTER walkFilter;                  // the filter of the order being walked
    FILTER_LISTS filterLists;                 // atoms by an argument, for the filter
    PASSED_MARKS passedMarks;                 // of the filtered literal being tried

    // Scratch, reused so that the hot paths allocate nothing.
    std::vector<TERM> probeScratch;        // arguments of a probed instance
    std::vector<cell> walkCells;           // by position: the cells of the body walk
    const OrderedBody *walkBody = nullptr; // the body being walked, while it is
    cell aggregateCell;                    // candidates of an aggregate's atom
    std::vector<uint32_t> headTuples;      // tuples of the head atoms of an instance
    std::vector<GATOM> headScratch;        // ground head atoms of an instance
    // Ground constraints in blocks until all are known: a growing array would hold its old and
    // new copies at once, which sets the peak memory of a program with many constraints. The
    // blocks come straight from the system, so each one moved and freed is given back at once.
    using CONSTRAINT_BLOCK = std::vector<GCONSTRAINT, PAGE_ALLOCATOR<GCONSTRAINT>>;
    std::vector<CONSTRAINT_BLOCK> newConstraints;
    std::vector<TERM> functionScratch; // variables a function-term match bound
};

template <class BOUND>
int GROUNDING::mostSelectiveBoundArgument(const ATOM &atom, bool recursive, BOUND isBound) {
    if (!atom.hasParams()) return -1;
    std::span<const TERM> args = atom.getParams();
    int chosen = -1;
    double best = -1.0;
    unsigned boundCount = 0;
    for (unsigned i = 0; i < args.size(); ++i) {
        bool bound = true;
        forEachVariable(args[i], [&](unsigned v) { bound = bound && isBound(v); });
        if (!bound) continue;
        ++boundCount;
        double s = dictionary->getSelectivity(atom, recursive, i);
        if (s > best) {
            best = s;
            chosen = static_cast<int>(i);
        }
    }
    return boundCount == args.size() ? -1 : chosen;
}

} // namespace kex
