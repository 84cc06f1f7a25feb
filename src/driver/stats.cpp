/*
 * Prints run statistics on standard error: the size of the residual instantiation right after
 * grounding, and the search counters and phase times at the end of a run. The Herbrand estimates
 * all follow one scheme: universeSize gives U, and each predicate, rule or constraint adds U
 * raised to its arity or to its number of distinct variables. The final statistics stop any phase
 * timer still running, then add the generator's timers to the total timer. A run with no generator
 * still prints every line, through the null-generator paths.
 */
#include "driver/stats.h"

#include "driver/stages.h"
#include "model/aggregate.h"
#include "search/generate.h"

#include <iostream>
#include <unordered_set>

namespace kex {

namespace {

// Repeated unsigned multiplication that wraps modulo 2^32 without notice; an exponent of 0 gives
// 1, e.g. power(3, 2) = 9 and power(3, 0) = 1.
unsigned power(unsigned base, size_t exponent) {
    unsigned result = 1;
    for (size_t i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

// Aggregate atoms add nothing; the set keeps each variable number once, so p(X, X) counts one
// variable.
void addAtomVars(const ATOM &atom, std::set<unsigned> &variables) {
    if (atom.isAggregate()) return;
    for (const TERM &t : atom.getParams())
        if (t.isVar()) variables.insert(t.value);
}

// Sums the ground-set sizes of the body's aggregate literals; ordinary literals add 0, so a body
// without aggregates gives 0.
template <class C>
unsigned aggregateSetSizes(const C &body) {
    unsigned size = 0;
    for (const GLITERAL &l : body) {
        const ATOM &atom = l.atom.getAtom();
        if (atom.isAggregate())
            size += static_cast<unsigned>(atom.getAggregate().getFunction().getGroundSet().size());
    }
    return size;
}

// One statistics line: the padded label, the value and a newline on standard error.
template <class T>
void line(const char *label, const T &value) {
    std::cerr << label << value << std::endl;
}

// A time to the answer sets, instantiation included; "n/a" when there is none.
void answerTimeLine(const char *label, const TIMER *time) {
    std::cerr << label;
    if (time != nullptr)
        std::cerr << *time;
    else
        std::cerr << "n/a";
    std::cerr << std::endl << " (including instantiation)" << std::endl;
}

} // namespace

// Every tuple of the shared term-tuple table is scanned and each distinct integer counted once:
// tuples (1, a) and (1, 2) add 2 integers. The constants are counted as the size of the interned
// string table.
uint64_t universeSize() {
    // Integers live in the terms themselves; those of the program are the ones its argument
    // tuples hold.
    std::unordered_set<int> integers;
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    for (size_t id = 0; id < tuples.size(); ++id)
        for (const TERM &t : tuples.get(static_cast<uint32_t>(id)))
            if (t.isInt()) integers.insert(t.getInt());
    return static_cast<uint64_t>(TERM::Strings().size()) + integers.size();
}

// Each predicate of the given kind adds U^arity; with U = 3, arities 2 and 0 give 9 + 1 = 10.
unsigned tallyGroundAtoms(PREDICATE_NAMES::TYPE kind, unsigned U) {
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    unsigned total = 0;
    for (size_t p = 0; p < predicates.size(); ++p)
        if (predicates.type[p] == kind) total += power(U, predicates.arity[p]);
    return total;
}

// Literals whose atom has the aggregate type are skipped here, and addAtomVars skips aggregate
// atoms as well.
void addVarsTo(const CONJUNCTION &body, std::set<unsigned> &variables) {
    for (const LITERAL &l : body)
        if (l.atom.getType() != PREDICATE_NAMES::TYPE_AGGREGATE) addAtomVars(l.atom, variables);
}

// Variables of the body and the head go into one set, so a variable shared by both counts once; a
// rule over X and Y with U = 4 adds 16, and a ground rule adds 1.
unsigned tallyGroundRules(const RULES &rules, unsigned U) {
    unsigned total = 0;
    for (const RULE &r : rules) {
        std::set<unsigned> variables;
        if (r.body) addVarsTo(*r.body, variables);
        if (r.head)
            for (const ATOM &a : *r.head)
                addAtomVars(a, variables);
        total += power(U, variables.size());
    }
    return total;
}

// As for rules, but only the body's variables count, since a constraint has no head.
unsigned tallyGroundConstraints(const CONSTRAINTS &constraints, unsigned U) {
    unsigned total = 0;
    for (const CONSTRAINT &c : constraints) {
        std::set<unsigned> variables;
        addVarsTo(c.getBody(), variables);
        total += power(U, variables.size());
    }
    return total;
}

// Rules add head size, body size and aggregate set sizes, constraints add their size and aggregate
// sets, and weak constraints add only their size.
unsigned tallyStructuralSize(const GRULES &rules, const GCONSTRAINTS &constraints,
                             const GWEAKCONSTRAINTS &weakConstraints) {
    unsigned total = 0;
    for (const GRULE &r : rules) {
        if (r.head) total += static_cast<unsigned>(r.head->size());
        if (r.body) total += static_cast<unsigned>(r.body->size()) + aggregateSetSizes(*r.body);
    }
    for (const GCONSTRAINT &c : constraints)
        total += static_cast<unsigned>(c.size()) + aggregateSetSizes(c.getBody());
    for (const GWEAKCONSTRAINT &w : weakConstraints)
        total += static_cast<unsigned>(w.size());
    return total;
}

// Standard output is flushed first so that pending answers appear before these lines. Level 1
// prints only the residual counts and level 2 the estimates. The structural size follows either
// branch.
void PrintStatisticsAfterGrounding() {
    std::cout.flush();
    std::cerr << "\n\n";
    std::cerr << "Options: "
              << "  ORb = " << OptionBasicRewrite << "  ORp = " << OptionProjectionRewrite
              << "  ORdr = " << OptionRewriteDeleteRules
              << "  ODMS = " << OptionDisjunctiveMagicSets
              << "  ODMS+ = " << OptionSubsumptionCheckingAfterDMS
              << "  OODMS = " << OptionOptimizedDisjunctiveMagicSets
              << "  OS = " << OptionSubsumptionChecking << "  OGp = " << OptionGroundingProp
              << "  OGo = " << OptionGroundingReorder << "  OGs = " << OptionGroundingSemiNaive
              << "  OH = " << OptionUseHeuristics << "  OPf = " << OptionPartialChecksForwards
              << std::endl
              << std::endl;
    if (OptionStatsLevel == 1) {
        std::cerr << std::endl << "Residual Instantiation" << std::endl;
        line(" Rules                    : ", GroundIDB.size());
        line(" Constraints              : ", GroundConstraints.size());
        line(" Weak Constraints         : ", GroundWConstraints.size());
    } else if (OptionStatsLevel > 1) {
        // The 64-bit universe size is narrowed to unsigned, as every tally takes it.
        unsigned U = static_cast<unsigned>(universeSize());
        std::cerr << std::endl;
        line("Predicates                : ", ATOM::Predicates().size());
        // The Herbrand base adds the EDB and IDB predicate estimates; other predicate kinds are
        // left out.
        line("|Herbrand Base|           : ", tallyGroundAtoms(PREDICATE_NAMES::TYPE_EDB, U) +
                                                 tallyGroundAtoms(PREDICATE_NAMES::TYPE_IDB, U));
        line("|Residual Herbrand Univ.| : ", U);
        line("|Residual Herbrand Base|  : ", GINTERPRET::SIZE);
        line("Facts (EDB)               : ", EDB.size());
        line("Rules (IDB)               : ", IDB.size());
        line(" are ground?              : ", IsIDBGround ? "yes" : "no");
        line(" full grounding           : ", tallyGroundRules(IDB, U));
        line(" actual grounding         : ", GroundIDB.size());
        line("Constraints               : ", Constraints.size());
        line(" are ground?              : ", IsConstraintsGround ? "yes" : "no");
        line(" full grounding           : ", tallyGroundConstraints(Constraints, U));
        line(" actual grounding         : ", GroundConstraints.size());
        line("Weak Constraints          : ", WConstraints.size());
        line(" (actual) grounding       : ", GroundWConstraints.size());
        std::cerr << std::endl;
        line("I.positive                : ", I.positive.size());
    }
    // The ground-program size is widened to 64 bits before the EDB facts are added to it.
    uint64_t structural = static_cast<uint64_t>(tallyStructuralSize(GroundIDB, GroundConstraints,
                                                                    GroundWConstraints)) +
                          EDB.size();
    line("Structural Size           : ", structural);
}

void PrintFinalStatistics(const MODEL_GENERATOR *generator) {
    std::cout.flush();
    // A phase that is still running is measured up to now rather than printed as an error.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
        if (timer[i].running) timer[i].stop();

    const TIMER &total = timer[TIMER_TOTAL];
    // With a generator, each answer time is the driver's total plus the generator's first-answer
    // or total timer, and "n/a" when no answer set was computed.
    if (generator != nullptr) {
        printGeneratorStatistics(*generator, std::cerr);
        bool any = generator->answerSetsComputed != 0;
        // The search leaves its timers stopped, and so is the total by now.
        TIMER first = total + generator->firstAnswerTimer;
        TIMER all = total + generator->totalTimer;
        answerTimeLine("Time for first answer set : ", any ? &first : nullptr);
        answerTimeLine("Time for all answer sets  : ", any ? &all : nullptr);
    } else {
        // Without a generator, both answer times are the driver's total.
        answerTimeLine("Time for first answer set : ", &total);
        answerTimeLine("Time for all answer sets  : ", &total);
    }
    if (OptionStatsLevel > 1) {
        line("Parsing                   : ", timer[TIMER_PARSING]);
        line("Rewriting-Basic           : ", timer[TIMER_BASIC_REWRITING]);
        line("Rewriting-Projection      : ", timer[TIMER_PROJECTION]);
        line("SubsumptionChecking       : ", timer[TIMER_SUBSUMPTION]);
        line("Magic Set rewriting       : ", timer[TIMER_MAGIC_SETS]);
    }
    // Instantiation time appears at every level, unlike the phase timers around it, which need
    // level 2.
    line("Instantiation time        : ", timer[TIMER_INSTANTIATION]);
    if (OptionStatsLevel > 1) {
        line(" Depgraph                 : ", timer[TIMER_DEPGRAPH]);
        line(" Postprocessing           : ", timer[TIMER_POSTPROCESSING]);
        line(" Constraints              : ", timer[TIMER_GROUND_CONSTRAINTS]);
        line(" Indexing                 : ", timer[TIMER_INDEXING]);
        if (OptionFrontend == FRONTEND_PLANNING_K) printPlanningCounters(std::cerr);
    }
    // With null, this prints the timer lines of an empty generator.
    printGeneratorTimers(generator, std::cerr);
    std::cerr << std::endl
              << "(Timers are informational only and must not be used for benchmarks.  See"
              << std::endl
              << "<README.md in the KEX sources> for further information.)" << std::endl;
}

} // namespace kex
