#include "driver/answers.h"

#include "parser/odbc.h"
#include "search/generate.h"

#include <iostream>
#include <vector>

namespace kex {

namespace {

// The output filter per predicate, decided on first sight during one printModel call: with
// "-filter=" or "-pfilter=" the test looks names up in sets, which is worth doing once per
// predicate rather than once per atom.
class CENSOR {
public:
    bool hides(const ATOM &atom) {
        if (PredFilter.empty() && PredPFilter.empty())
            return ATOM::Predicates().hidden[atom.getIndex()] != 0;
        uint32_t p = atom.getIndex();
        if (p >= decided.size()) decided.resize(ATOM::Predicates().size(), UNKNOWN);
        if (decided[p] == UNKNOWN) decided[p] = atom.isCensored() ? HIDDEN : SHOWN;
        return decided[p] == HIDDEN;
    }

private:
    enum : signed char { UNKNOWN = -1, SHOWN = 0, HIDDEN = 1 };
    std::vector<signed char> decided; // by predicate index
};

// The ground atoms of "#query", in increasing index order. The ground-atom table only grows
// and its entries never change, so the list is extended by scanning the new entries only.
const std::vector<uint32_t> &queryAtoms() {
    static std::vector<uint32_t> atoms;
    static size_t scanned = 0;
    const GATOM_TABLE &table = GATOM::table();
    if (scanned < table.size()) {
        auto [query, known] = ATOM::Predicates().find("#query");
        for (; scanned < table.size(); ++scanned)
            if (known && table[scanned].getIndex() == query)
                atoms.push_back(static_cast<uint32_t>(scanned));
    }
    return atoms;
}

bool isTrueIn(const GINTERPRET *model, uint32_t atom) {
    return model != nullptr && atom < model->values.size() && isTrue(model->values[atom]);
}

// One reported answer: counted, the first one stops the first-answer timer, and the model
// limit of "-n=" stops the search.
void newQueryI(TruthValue initial) {
    QueryI = std::make_unique<GINTERPRET>(0, initial);
}

// The verdict on a ground query that one answer set decides; the search ends with it.
bool reportVerdict(MODEL_GENERATOR *generator, const char *verdict, bool blankLine,
                   const INTERPRET *facts, const GINTERPRET *model) {
    printQuery(std::cout);
    std::cout << verdict;
    if (OptionPrintWitness) {
        std::cout << ", evidenced by ";
        printModel(std::cout, facts, model);
    } else {
        std::cout << '.';
    }
    std::cout << '\n';
    if (blankLine && !OptionSilent) std::cout << '\n';
    std::cout.flush();
    QueryAnswered = true;
    countReportedAnswer(generator);
    return false;
}

// A tuple that holds a null says nothing about a value; user function terms are values.
void printTuple(std::ostream &out, const ATOM &atom) {
    std::span<const TERM> terms = atom.getParams();
    for (const TERM &t : terms)
        if (t.isFunction() && t.getFunction().null) return;
    print_list(out, terms.begin(), terms.end(), ", ");
    out << '\n';
}

} // namespace

void printModel(std::ostream &out, const INTERPRET *facts, const GINTERPRET *model) {
    static bool exportPending = true;
    CENSOR censor;
    bool first = true;
    auto print = [&](const ATOM &atom) {
        if (censor.hides(atom)) return;
        if (!first) out << ", ";
        first = false;
        if (ObjectsExist)
            atom.printWithoutObjectID(out);
        else
            out << atom;
    };
    out << '{';
    if (OptionPrintFacts) EDB.foreach (print);
    if (facts != nullptr) facts->positive.foreach (print);
    if (model != nullptr) {
        const GATOM_TABLE &table = GATOM::table();
        size_t size = std::min<size_t>(GINTERPRET::SIZE, model->values.size());
        for (size_t i = 0; i < size; ++i)
            if (isTrue(model->values[i])) print(table[i]);
    }
    out << '}';
    if (exportPending) {
        exportPending = false;
        odbcExport(facts, model);
    }
}

void printQuery(std::ostream &out) {
    if (Query) print_list(out, Query->begin(), Query->end(), ", ");
}

bool DatalogCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model) {
    bool weak = generator != nullptr &&
                (generator->groundWeakConstraintsExist || generator->weakConstraintsExist);
    if (!OptionSilent && generator != nullptr && generator->answerSetsPrinted != 0)
        std::cout << '\n';
    if (weak) {
        if (generator->optimumKnown && !generator->costBoundGiven)
            std::cout << "Best model: ";
        else if (generator->traceWeakConstraints)
            std::cout << "Current model [maybe not optimal]: ";
    }
    printModel(std::cout, facts, model);
    std::cout << '\n';
    if (generator != nullptr && generator->optimumKnown) countReportedAnswer(generator);
    if (weak) {
        std::cout << "Cost ([Weight:Level]): ";
        if (model != nullptr && model->cost.getLevels() > 0)
            std::cout << model->cost;
        else
            std::cout << "<0>";
        std::cout << '\n';
    }
    std::cout.flush();
    return true;
}

bool BraveCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model) {
    if (IsQueryBoolean) {
        // One answer set satisfying the query proves the verdict.
        return reportVerdict(generator, " is bravely true", true, facts, model);
    }
    if (generator == nullptr) {
        newQueryI(TV_FALSE);
        return true;
    }
    // The first answer set of a search starts a fresh union; a missing one is created whatever
    // the count says (a trace model or the second pass may come first).
    if (generator->answerSetsComputed == 1 || !QueryI) newQueryI(TV_FALSE);
    for (uint32_t atom : queryAtoms())
        if (isTrueIn(model, atom) && atom < QueryI->values.size())
            QueryI->values[atom] = TV_TRUE_FROM_UNDEFINED;
    return true;
}

bool CautiousCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model) {
    if (IsQueryBoolean) {
        // The query was made a constraint, so every answer set found violates it.
        return reportVerdict(generator, " is cautiously false", false, facts, model);
    }
    if (generator == nullptr) {
        newQueryI(TV_FALSE);
        return true;
    }
    if (generator->answerSetsComputed == 1 || !QueryI) newQueryI(TV_TRUE_FROM_UNDEFINED);
    bool found = false;
    for (uint32_t atom : queryAtoms()) {
        if (atom >= QueryI->values.size()) continue;
        if (isTrueIn(model, atom))
            found |= isTrue(QueryI->values[atom]);
        else
            QueryI->values[atom] = TV_FALSE;
    }
    // An empty intersection cannot grow again: the search may stop.
    return found;
}

void printQueryI(std::ostream &out, const INTERPRET &facts, const GINTERPRET *answer) {
    auto [query, known] = ATOM::Predicates().find("#query");
    if (known)
        for (auto r = facts.positive.findPredicate(static_cast<uint32_t>(query)); !r.empty(); ++r)
            printTuple(out, *r);
    const GATOM_TABLE &table = GATOM::table();
    for (uint32_t atom : queryAtoms())
        if (atom < GINTERPRET::SIZE && isTrueIn(answer, atom)) printTuple(out, table[atom]);
    out.flush();
}

} // namespace kex
