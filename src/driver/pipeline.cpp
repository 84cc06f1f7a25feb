#include "driver/pipeline.h"

#include "driver/answers.h"
#include "driver/exit.h"
#include "driver/globals.h"
#include "driver/stages.h"
#include "driver/stats.h"
#include "grounding/grounding_prop.h"
#include "rewrite/magic.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace kex {

namespace {

void printRules(std::ostream &out, const auto &list) {
    print_list(out, list.begin(), list.end(), "\n");
    out << '\n';
}

void printNonGroundDumps(unsigned dumps) {
    if (dumps & DUMP_EDB) {
        std::cout << '{';
        EDB.foreach (AtomPrinter{std::cout});
        std::cout << "}\n";
    }
    if (dumps & DUMP_IDB) printRules(std::cout, IDB);
    if (dumps & DUMP_CONSTRAINTS) printRules(std::cout, Constraints);
    if (dumps & DUMP_WCONSTRAINTS) printRules(std::cout, WConstraints);
    std::cout.flush();
}

void printGroundDumps(unsigned dumps) {
    if (dumps & DUMP_GIDB) printRules(std::cout, GroundIDB);
    if (dumps & DUMP_GCONSTRAINTS) printRules(std::cout, GroundConstraints);
    if (dumps & DUMP_GWCONSTRAINTS) printRules(std::cout, GroundWConstraints);
    if (dumps & DUMP_INTERPRET) {
        std::cout << "< {";
        I.positive.foreach (AtomPrinter{std::cout});
        std::cout << "} , {";
        I.undefined.foreach (AtomPrinter{std::cout});
        std::cout << "} >\n";
    }
    std::cout.flush();
}

void printFacts(std::ostream &out, const VATOMSET &facts) {
    facts.foreach ([&](const ATOM &a) { out << a << ".\n"; });
}

// The query rule is the system's own and the reader takes no "#query" atoms: in the residual
// program its instances are comments, so that the rest reads back as a program.
struct QUERY_COMMENTS {
    uint32_t query = ID_TABLE::NONE; // the "#query" predicate, if there is one

    QUERY_COMMENTS() {
        auto [index, known] = ATOM::Predicates().find("#query");
        if (known) query = static_cast<uint32_t>(index);
    }
    void facts(std::ostream &out, const VATOMSET &set) const {
        set.foreach (
            [&](const ATOM &a) { out << (a.getIndex() == query ? "% " : "") << a << ".\n"; });
    }
    void rules(std::ostream &out, const GRULES &rules) const {
        for (size_t i = 0; i < rules.size(); ++i) {
            if (i != 0) out << '\n';
            const GRULE &r = rules[i];
            bool internal =
                r.head && std::any_of(r.head->begin(), r.head->end(), [&](const GATOM &a) {
                    return a.getAtom().getIndex() == query;
                });
            if (internal) out << "% ";
            out << r;
        }
        out << '\n';
    }
};

} // namespace

void rewritingPasses(const REWRITE_SETTINGS &rewriting, unsigned queryConstraints) {
    timer[TIMER_BASIC_REWRITING].start();
    basicRewritingStage(rewriting);
    timer[TIMER_BASIC_REWRITING].stop();

    if (OptionProjectionRewrite) {
        timer[TIMER_PROJECTION].start();
        projectionRewritingStage();
        renameHiddenPredicates();
        timer[TIMER_PROJECTION].stop();
    }
    if (OptionSubsumptionChecking) {
        timer[TIMER_SUBSUMPTION].start();
        subsumptionStage();
        timer[TIMER_SUBSUMPTION].stop();
    }
    bool magicSets = OptionDisjunctiveMagicSets || OptionOptimizedDisjunctiveMagicSets;
    if (magicSets && rewriting.instantiate) {
        // Under "-instantiate" no query is answered: the residual program is that of the whole
        // program, and it must read back, which the magic predicates' names would not.
        if (OptionMagicSetsExplicit) {
            std::cout.flush();
            std::cerr << "Warning: Only the instantiation is asked for (-instantiate)." << std::endl
                      << "Warning: Magic Sets not applied." << std::endl;
        }
        magicSets = false;
    }
    if (magicSets) {
        if (!hasNegativeLiterals) {
            timer[TIMER_MAGIC_SETS].start();
            Magic(hasAggregates, queryConstraints);
            timer[TIMER_MAGIC_SETS].stop();
        } else if (OptionMagicSetsExplicit) {
            std::cout.flush();
            std::cerr << "Warning: The program contains negative literals." << std::endl
                      << "The correctness of Magic Sets is only guaranteed for super-coherent "
                         "programs."
                      << std::endl;
            Magic(hasAggregates, queryConstraints);
        }
    }
}

namespace {

// A query with variables all of which are existential is answered by the constraint on its
// "#query" atom; when rewriting removed the rule, only the cautious verdict still depends on
// whether the program has an answer set at all.
bool removedQueryRuleDecides() {
    bool allExistential = Query && IsQueryBoolean && !IsQueryGround;
    return !(allExistential && OptionFrontend == FRONTEND_CAUTIOUS);
}

void finalStatistics() {
    if (OptionStatsLevel != 0) PrintFinalStatistics(nullptr);
}

// Adds the weight of a weak constraint at its level, when that is one of the levels.
void addWeakConstraintCost(COST &cost, const GWEAKCONSTRAINT &w, unsigned levels) {
    if (!w.level.isInt() || !w.weight.isInt()) return;
    unsigned level = static_cast<unsigned>(w.level.getInt());
    if (level >= 1 && level <= levels) cost.add(level, w.weight.value);
}

// A decided program: no ground rules are left, so its one model holds the facts and the atoms
// of I's true part, and every other atom is false. Instantiation may still have left it
// constraints and weak constraints over those atoms (the variable-free path keeps them as
// written): they are read in that model.
bool holdsInDecidedModel(const GLITERAL &l) {
    const ATOM &a = GATOM::table()[l.atom.index];
    bool isTrue = EDB.contains(a) || I.positive.contains(a);
    return isTrue != l.negative;
}

template <class LITERALS>
bool violatedInDecidedModel(const LITERALS &body) {
    return std::all_of(body.begin(), body.end(), holdsInDecidedModel);
}

[[noreturn]] void printDecidedProgram(const COST &bound) {
    for (const GCONSTRAINT &c : GroundConstraints)
        if (violatedInDecidedModel(c)) SafeExit(EXIT_STATUS_OK); // no answer set
    COST cost = violatedCost(MaxWeakConstraintLevel);
    bool violated = !ViolatedWConstraints.empty();
    for (const GWEAKCONSTRAINT &w : GroundWConstraints) {
        if (!violatedInDecidedModel(w)) continue;
        addWeakConstraintCost(cost, w, MaxWeakConstraintLevel);
        violated = true;
    }
    if (exceedsCostBound(cost, bound)) SafeExit(EXIT_STATUS_ERROR);
    timer[TIMER_TOTAL].stop();
    if (OptionFrontend == FRONTEND_PLAIN) {
        bool weak = !WConstraints.empty();
        if (weak) std::cout << "Best model: ";
        printModel(std::cout, &I, nullptr);
        std::cout << '\n';
        if (weak) {
            std::cout << "Cost ([Weight:Level]): ";
            if (violated)
                std::cout << cost;
            else
                std::cout << "<0>";
            std::cout << '\n';
        }
        std::cout.flush();
    } else if (OptionFrontend == FRONTEND_SQL) {
        sqlOutputStage(&I);
    } else if (callback != nullptr) {
        callback(nullptr, &I, nullptr);
    }
    finalStatistics();
    SafeExit(EXIT_STATUS_OK);
}

} // namespace

// The count of query constraints is not compared with the constraints left: basic rewriting
// may have deleted some of them. Each constraint carries its own mark instead.
void Magic(bool aggregates, unsigned /*queryConstraints*/) {
    const char *reason = nullptr;
    if (!Query)
        reason = "No query supplied.";
    else if (std::any_of(Constraints.begin(), Constraints.end(),
                         [](const CONSTRAINT &c) { return !c.queryConstraint; }))
        reason = "The program contains integrity constraints.";
    else if (!WConstraints.empty())
        reason = "The program contains weak constraints.";
    else if (aggregates)
        reason = "The program contains aggregates.";
    else if (hasFunctionTerms(IDB, Constraints, Query.get()))
        reason = "The program contains function terms.";
    else if (OptionFrontend == FRONTEND_BRAVE || OptionFrontend == FRONTEND_CAUTIOUS) {
        if (IDB.empty()) reason = "IDB is empty or has become empty due to optimizations.";
    } else if (!OptionMagicSetsExplicit) {
        reason = "Neither brave nor cautious reasoning was specified.";
    }
    if (reason == nullptr) {
        magicSetsStage();
        return;
    }
    if (OptionMagicSetsExplicit) {
        std::cout.flush();
        std::cerr << "Warning: " << reason << std::endl
                  << "Warning: Magic Sets not applied." << std::endl;
    }
}

void renameHiddenPredicates() {
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    size_t count = predicates.size();
    unsigned k = 0;
    for (size_t p = 0; p < count; ++p) {
        if (!predicates.hidden[p] || predicates.type[p] == PREDICATE_NAMES::TYPE_AGGREGATE ||
            predicates.getName(p) == "#query")
            continue;
        std::string name = "pred" + std::to_string(k);
        while (predicates.find(name).second)
            name = "pred" + std::to_string(++k);
        predicates.rename(p, name);
        ++k;
    }
}

COST makeCostBound(const std::vector<uint64_t> &entries, unsigned levels) {
    COST bound(levels, COST::NO_BOUND);
    for (unsigned level = 1; level <= levels && level <= entries.size(); ++level) {
        uint64_t entry = entries[level - 1];
        // A thousandfold past the largest sum bounds nothing.
        if (entry == NO_COST_BOUND || entry > COST::MAX_SUM / 1000) continue;
        bound.set(level, entry * 1000);
    }
    return bound;
}

COST violatedCost(unsigned levels) {
    COST violated(levels, 0);
    for (const GWEAKCONSTRAINT &w : ViolatedWConstraints)
        addWeakConstraintCost(violated, w, levels);
    return violated;
}

bool exceedsCostBound(const COST &violated, const COST &bound) {
    return violated > bound;
}

void printResidualProgram(std::ostream &out) {
    QUERY_COMMENTS comments;
    if (OptionPrintFacts) {
        out << "% EDB facts:\n";
        printFacts(out, EDB);
    }
    if (!I.positive.empty()) {
        out << "% Facts derived to be true in every answer set:\n";
        comments.facts(out, I.positive);
    }
    if (!GroundIDB.empty() || !GroundConstraints.empty() || !GroundWConstraints.empty())
        out << "% Residual ground instantiation of the program:\n";
    comments.rules(out, GroundIDB);
    printRules(out, GroundConstraints);
    printRules(out, GroundWConstraints);
    if (OptionPrintSATlike) {
        const GATOM_TABLE &table = GATOM::table();
        for (size_t i = 0; i < table.size(); ++i)
            out << i << '\t' << table[i] << '\n';
    }
    out.flush();
}

void runPipeline(MAIN_SETTINGS &settings, unsigned queryConstraints, bool rewriteProgram) {
    if (rewriteProgram) {
        REWRITE_SETTINGS rewriting = rewriteSettings();
        rewriting.instantiate = settings.instantiate;
        rewritingPasses(rewriting, queryConstraints);
    }
    printNonGroundDumps(settings.dumps);

    if (queryRuleRemoved && !settings.instantiate && removedQueryRuleDecides()) {
        // The query has no answer; nothing needs to be instantiated. Under "-instantiate" the
        // residual program is still the output.
        GATOM::frozen = true;
        QueryI = std::make_unique<GINTERPRET>(0, TV_FALSE);
        if (OptionStatsLevel != 0) {
            PrintStatisticsAfterGrounding();
            PrintFinalStatistics(nullptr);
        }
        SafeExit(EXIT_STATUS_OK);
    }

    timer[TIMER_INSTANTIATION].start();
    if (OptionGroundingReorder < 2 && hasBuiltins)
        exitWithError("Options -OGo0 and -OGo1 are not applicable if builtins are used.");
    bool errorOccurred = false;
    bool ok;
    // The fast path never consults I, so the facts of rule-defined predicates (which the reader
    // keeps in I) would stay undecided atoms of the ground program and the search would treat
    // them as unknown; such a program goes to the general grounder unless only its residual
    // program is printed.
    bool factsInI = !I.positive.empty() && !settings.instantiate;
    if (OptionGroundingProp && IsIDBGround && IsConstraintsGround && IsWConstraintsGround &&
        IsQueryGround && !hasBuiltins && !factsInI) {
        ok = GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB,
                                      GroundConstraints, GroundWConstraints, ViolatedWConstraints,
                                      settings.instantiate);
    } else {
        ok = groundingStage(settings.instantiate, errorOccurred);
    }
    timer[TIMER_INSTANTIATION].stop();

    printGroundDumps(settings.dumps);

    COST bound = makeCostBound(settings.costBound, MaxWeakConstraintLevel);
    COST violated = violatedCost(MaxWeakConstraintLevel);
    if (exceedsCostBound(violated, bound)) SafeExit(EXIT_STATUS_ERROR);

    GATOM::frozen = true;
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
    if (OptionStatsLevel != 0) PrintStatisticsAfterGrounding();

    if (settings.depgraph) depgraphDumpStage();

    if (settings.instantiate) {
        printResidualProgram(std::cout);
        finalStatistics();
        SafeExit(errorOccurred ? EXIT_STATUS_ERROR : EXIT_STATUS_OK);
    }
    if (!ok) {
        finalStatistics();
        SafeExit(errorOccurred ? EXIT_STATUS_ERROR : EXIT_STATUS_OK);
    }
    if (CallbackAfterGrounding != nullptr) CallbackAfterGrounding();

    if (GroundIDB.empty() && !optionWellFounded) printDecidedProgram(bound);
    modelSearchStage(settings, bound, violated);
}

} // namespace kex
