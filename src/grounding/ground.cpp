// Set-up, the component loop and clean-up of the grounder.
#include "grounding/grounding.h"
#include "model/builtin.h"
#include "model/program.h"

#include <iomanip>
#include <iostream>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace kex {

namespace {

// While the constraints are instantiated over the final I, blocks of 256 KiB and more come from
// the system and go back to it when freed. By then the allocator has raised that bound to the
// largest block freed so far, so the selectivity rows and index arrays built for the
// constraints, which are dropped at once, would stay in the heap (which never shrinks) beside
// the ground constraints, about a tenth of the peak of a large ground program. Afterwards the
// bound is the allocator's highest, so that the search reuses heap blocks as before.
class LARGE_BLOCKS_FROM_SYSTEM {
public:
#ifdef M_MMAP_THRESHOLD
    LARGE_BLOCKS_FROM_SYSTEM() {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    }
    ~LARGE_BLOCKS_FROM_SYSTEM() {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    }
#endif
    LARGE_BLOCKS_FROM_SYSTEM(const LARGE_BLOCKS_FROM_SYSTEM &) = delete;
    LARGE_BLOCKS_FROM_SYSTEM &operator=(const LARGE_BLOCKS_FROM_SYSTEM &) = delete;
};

} // namespace

GROUNDING::GROUNDING(const PREDICATE_GRAPH &graph, bool instantiateOnly,
                     const GROUNDING_SETTINGS &settings)
    : settings(settings), depgraph(&graph), instantiateOnly(instantiateOnly) {
    for (TERM &t : substitution)
        t = TERM::nullconst();
    indices.resize(ATOM::Predicates().size());
}

GROUNDING::~GROUNDING() = default;

// solved: nothing more will be derived. Builtin and aggregate predicates never are; every
// predicate of the graph is not until its component is done; the others (no rule mentions
// them) are from the start.
static bool initiallySolved(uint32_t p, const PREDICATE_GRAPH &graph) {
    PREDICATE_NAMES::TYPE t = ATOM::Predicates().type[p];
    if (t == PREDICATE_NAMES::TYPE_BUILTIN || t == PREDICATE_NAMES::TYPE_AGGREGATE) return false;
    return !graph.isNode(p);
}

void GROUNDING::startPredicate(uint32_t p) {
    allTrue[p] = true;
    solved[p] = initiallySolved(p, *depgraph);
    const ATOMSET *facts = EDB.getSet(p);
    const ATOMSET *derived = I.positive.getSet(p);
    extensionSize[p] =
        static_cast<unsigned>((facts ? facts->size() : 0) + (derived ? derived->size() : 0));
}

void GROUNDING::init() {
    for (TERM &t : substitution)
        t = TERM::nullconst();
    predicateCount = ATOM::Predicates().size();
    deltaStore = std::make_unique<INTERPRET>();
    nfStore = std::make_unique<INTERPRET>();
    Delta = deltaStore.get();
    NF = nfStore.get();
    allTrue = std::make_unique<bool[]>(predicateCount);
    solved = std::make_unique<bool[]>(predicateCount);
    extensionSize = std::make_unique<unsigned[]>(predicateCount);
    deltaStoreCount = std::make_unique<unsigned[]>(predicateCount);
    nfStoreCount = std::make_unique<unsigned[]>(predicateCount);
    deltaCount = deltaStoreCount.get();
    nfCount = nfStoreCount.get();
    dictionary = std::make_unique<DBDICTIONARY>();
    dictionary->setDelta(Delta);
    indices.clear();
    deltaIndexed.clear();
    indices.resize(predicateCount);
    for (uint32_t p = 0; p < predicateCount; ++p)
        startPredicate(p);
    atomsInLevel = atomsTotal = 0;
    level = 0;
    // Existential programs run in levels: one more than "-kernel=" gives, or than the
    // resumption level of a query.
    levelLimit = 0;
    if (settings.existential) {
        if (settings.kernelLevel >= 0)
            levelLimit = static_cast<unsigned>(settings.kernelLevel) + 1;
        else if (Query)
            levelLimit = static_cast<unsigned>(settings.resumptionLevel) + 1;
    }
    restartLevels = levelLimit > 1 && levelsMustRestart();
    if (restartLevels) {
        inputI = I;
        inputGroundRules = GroundIDB.size();
    }
    literalTries = candidatesTested = 0;
}

void GROUNDING::resetAndReinit() {
    dictionary->clear();
    for (uint32_t p = 0; p < predicateCount; ++p) {
        // A predicate with undefined atoms in I is not all true, whatever level this is.
        const ATOMSET *undefined = I.undefined.getSet(p);
        allTrue[p] = !undefined || undefined->empty();
        solved[p] = initiallySolved(p, *depgraph);
    }
}

bool GROUNDING::isAlreadyInstantiated(const RULE &rule, unsigned component) const {
    for (const ATOM &h : *rule.head) {
        uint32_t p = h.isAggregate() ? innerAtom(h).getIndex() : h.getIndex();
        unsigned c = componentOf(p);
        if (c != DG_NO_COMPONENT && c < component) return true;
    }
    return false;
}

void GROUNDING::printTimer() const {
    const TIMER &t = timer[TIMER_ONE_RULE];
    std::cerr << std::setfill(' ');
    if (t.seconds < 0 || t.microseconds < 0) {
        std::cerr << "TIMING ERROR.";
    } else {
        std::cerr << std::setw(5) << t.seconds << "." << std::setw(6) << std::setfill('0')
                  << t.microseconds << std::setfill(' ');
    }
    std::cerr << "   inst. time " << std::endl
              << "               ------------------------------" << std::endl
              << std::endl;
}

void GROUNDING::cleanMemory() {
    deleteIndices();
    filterLists.clear();
    dictionary.reset();
    deltaStore.reset();
    nfStore.reset();
    Delta = NF = nullptr;
    allTrue.reset();
    solved.reset();
    extensionSize.reset();
    deltaStoreCount.reset();
    nfStoreCount.reset();
    deltaCount = nfCount = nullptr;
    BUILTIN_TYPE::clearIndexBuiltinMap();
}

// Empties both parts of an interpretation of the semi-naive pair.
static void emptyInterpretation(INTERPRET &x) {
    x.positive.clear();
    x.undefined.clear();
}

bool GROUNDING::Ground(bool &errorOccurred) {
    errorOccurred = false;
    unsigned components = static_cast<unsigned>(depgraph->getComponentCount());

    // One clause of the component loop; false ends the grounding.
    auto clauseStep = [&](const RULE &rule, bool exitRule, unsigned iteration, unsigned comp,
                          bool &newAtoms) {
        if (hasUnstratifiedAggregates(rule, comp)) {
            // The program cannot be instantiated: an error, not a program without answers.
            errorOccurred = true;
            return false;
        }
        if (isAlreadyInstantiated(rule, comp)) return true;
        if (settings.clauseStatistics) {
            std::cerr << "               " << rule << std::endl;
            timer[TIMER_ONE_RULE].start();
        }
        InstantiateRule(rule, exitRule, newAtoms, iteration, comp);
        if (settings.clauseStatistics) {
            timer[TIMER_ONE_RULE].stop();
            printTimer();
            timer[TIMER_ONE_RULE] = TIMER{};
        }
        errorOccurred = false;
        if (status == GROUNDING_AGGREGATE_ERROR || status == GROUNDING_BUILTIN_ERROR) {
            errorOccurred = true;
            std::cerr << "Error occurs in " << std::endl << rule << std::endl;
        }
        if (status != GROUNDING_OK) {
            cleanMemory();
            return false;
        }
        return true;
    };

    int resumptions = -1;
    const SKOLEM_LEVELS &nullLevels = FUNCTION_TERM::FunctionIndex2SkolemLevel();
    bool more;
    do {
        atomsInLevel = 0;
        nullsDeferred = false;
        size_t recordedBefore = nullLevels.recorded();
        if (level != 0) {
            if (restartLevels)
                restartLevel();
            else
                resetAndReinit();
            // A level may start from another I: the filter's lists are built afresh.
            filterLists.clear();
        }
        for (unsigned i = 0; i < components; ++i) {
            bool last = Query && i + 1 == components;
            if (last) {
                timer[TIMER_INSTANTIATION].stop();
                timer[TIMER_QUERY].start();
            }
            dictionary->deltaChanging();
            emptyInterpretation(*Delta);
            emptyInterpretation(*NF);
            dictionary->deltaChanged();
            const PROGRAM &program = depgraph->getSubprogram(i);
            bool newAtoms = false;
            for (auto it = program.exit_begin(); it != program.exit_end(); ++it)
                if (!clauseStep(**it, true, 1, i, newAtoms)) return false;
            for (unsigned k = 0;; ++k) {
                newAtoms = false;
                dictionary->deltaChanging();
                std::swap(Delta, NF);
                std::swap(deltaCount, nfCount);
                dictionary->setDelta(Delta);
                dictionary->deltaChanged();
                emptyInterpretation(*NF);
                for (auto it = program.recursive_begin(); it != program.recursive_end(); ++it)
                    if (!clauseStep(**it, false, k, i, newAtoms)) return false;
                UpdateI();
                for (uint32_t p : deltaIndexed)
                    if (indices[p] && indices[p]->getIndexType() == INDEX_TYPE::INDEX_ON_I_DELTANF)
                        indices[p]->clearDelta();
                if (!newAtoms) break;
            }
            for (unsigned p : depgraph->getComponent(i)) {
                if (p >= predicateCount) continue;
                solved[p] = true;
                dictionary->complete(p);
            }
            if (last) {
                timer[TIMER_QUERY].stop();
                timer[TIMER_INSTANTIATION].start();
            }
        }
        atomsTotal += atomsInLevel;
        ++level;
        if (settings.statistics)
            std::cerr << atomsTotal << " atoms generated ( " << atomsInLevel
                      << " in the last level)." << std::endl;
        ++resumptions;
        // A level that builds on the last one has reached the fixpoint when it emits nothing;
        // one that starts again, when it made no function term: the next would repeat it. An
        // instance left for a deeper level is not repeated.
        more = (restartLevels ? nullLevels.recorded() != recordedBefore : atomsInLevel != 0) ||
               nullsDeferred;
    } while (levelLimit > level && more);
    if (settings.statistics) {
        std::cerr << "Resumptions to fixpoint: " << resumptions << std::endl;
        std::cerr << "Atoms generated: " << atomsTotal << std::endl;
    }

    timer[TIMER_POSTPROCESSING].start();
    if (!I.positive.empty()) SimplifyGroundIDB();
    dictionary->clear();
    dictionary->freeze();
    timer[TIMER_POSTPROCESSING].stop();

    timer[TIMER_GROUND_CONSTRAINTS].start();
    deleteIndices();
    LARGE_BLOCKS_FROM_SYSTEM largeBlocks;
    for (const CONSTRAINT &c : Constraints) {
        if (settings.clauseStatistics) {
            std::cerr << "               " << c << std::endl;
            timer[TIMER_ONE_RULE].start();
        }
        InstantiateConstraint(c, 1);
        if (settings.clauseStatistics) {
            timer[TIMER_ONE_RULE].stop();
            printTimer();
            timer[TIMER_ONE_RULE] = TIMER{};
        }
        if (failedInstantiation(c, errorOccurred)) {
            storeGroundConstraints();
            timer[TIMER_GROUND_CONSTRAINTS].stop();
            return false;
        }
    }
    storeGroundConstraints();
    timer[TIMER_GROUND_CONSTRAINTS].stop();

    for (const WEAKCONSTRAINT &w : WConstraints) {
        if (settings.clauseStatistics) {
            std::cerr << "               " << w << std::endl;
            timer[TIMER_ONE_RULE].start();
        }
        InstantiateWeakConstraint(w, 1);
        if (settings.clauseStatistics) {
            timer[TIMER_ONE_RULE].stop();
            printTimer();
            timer[TIMER_ONE_RULE] = TIMER{};
        }
        errorOccurred = false;
        if (status == GROUNDING_AGGREGATE_ERROR || status == GROUNDING_BUILTIN_ERROR) {
            errorOccurred = true;
            std::cerr << "Error occurs in " << std::endl << w << std::endl;
        }
        if (status != GROUNDING_OK) {
            cleanMemory();
            return false;
        }
    }
    cleanMemory();
    return true;
}

} // namespace kex
