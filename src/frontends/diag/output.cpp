// The diagnosis output: one line "Diagnosis:" per answer set, followed by the hypotheses whose
// atom "_sol(i)" is true, first those in the facts that instantiation decided, then those of
// the model by ground-atom index.
//
// The hypothesis of a "_sol" atom is found through its constant in an index built once by the
// translation; the ground "_sol" atoms are collected once, at the first model, so that a
// diagnosis costs the number of hypotheses rather than the number of ground atoms.
#include "frontends/diag/diagnosis.h"
#include "model/gatom.h"
#include "search/callbacks.h"

#include <cassert>
#include <iostream>
#include <sstream>
#include <string>

namespace kex {

namespace {

constexpr uint32_t NONE = 0xffffffffu;

struct DIAG_OUTPUT {
    const std::vector<WEIGHTEDATOM> *hypotheses = nullptr;
    bool silent = false;
    uint32_t solPredicate = NONE;     // "_sol", NONE when no hypothesis exists
    std::vector<uint32_t> byConstant; // name index of the constant k -> hypothesis k - 1
    bool groundCollected = false;     // groundSol holds every ground "_sol" atom
    std::vector<std::pair<uint32_t, uint32_t>> groundSol; // (ground atom, hypothesis) ascending
    std::string line;                                     // the diagnosis being written
};

DIAG_OUTPUT &output() {
    static DIAG_OUTPUT state;
    return state;
}

// The hypothesis that the atom _sol(k) names. The translation makes "_sol" atoms only for the
// hypothesis numbers; NONE for any other.
uint32_t hypothesisOf(const DIAG_OUTPUT &out, const ATOM &sol) {
    assert(sol.getArity() == 1 && sol.getParam(0).isConstant());
    uint32_t name = sol.getParam(0).value;
    uint32_t h = name < out.byConstant.size() ? out.byConstant[name] : NONE;
    assert(h != NONE);
    return h;
}

void appendHypothesis(DIAG_OUTPUT &out, uint32_t h) {
    if (h == NONE) return;
    std::ostringstream text;
    text << (*out.hypotheses)[h].atom;
    out.line += ' ';
    out.line += text.str();
}

} // namespace

void prepareDiagnosisOutput(const std::vector<WEIGHTEDATOM> &hypotheses,
                            const DIAG_SETTINGS &settings) {
    DIAG_OUTPUT &out = output();
    out.hypotheses = &hypotheses;
    out.silent = settings.silent;
    out.groundCollected = false;
    out.groundSol.clear();
    out.byConstant.clear();
    auto [sol, found] = ATOM::Predicates().find("_sol");
    out.solPredicate = found ? static_cast<uint32_t>(sol) : NONE;
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        auto [name, known] = TERM::Strings().find(std::to_string(i));
        assert(known);
        if (name >= out.byConstant.size()) out.byConstant.resize(name + 1, NONE);
        out.byConstant[name] = static_cast<uint32_t>(i - 1);
    }
}

bool DiagCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model) {
    DIAG_OUTPUT &out = output();
    out.line = "Diagnosis:";
    if (out.solPredicate != NONE) {
        if (facts != nullptr)
            if (const ATOMSET *sols = facts->positive.getSet(out.solPredicate))
                for (const ATOM &sol : *sols)
                    appendHypothesis(out, hypothesisOf(out, sol));
        if (model != nullptr) {
            if (!out.groundCollected) {
                const GATOM_TABLE &table = GATOM::table();
                for (uint32_t g = 0; g < GATOMSET::SIZE; ++g)
                    if (table[g].getIndex() == out.solPredicate)
                        out.groundSol.emplace_back(g, hypothesisOf(out, table[g]));
                out.groundCollected = true;
            }
            for (auto [g, h] : out.groundSol)
                if (model->isTrue(g)) appendHypothesis(out, h);
        }
    }
    out.line += '\n';
    if (!out.silent) out.line += '\n';
    std::cout << out.line;
    std::cout.flush();
    countReportedAnswer(generator);
    return true;
}

} // namespace kex
