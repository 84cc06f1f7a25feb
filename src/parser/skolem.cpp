// Skolem terms for the existential variables of "#exists" rules.
//
// Each existential variable of a head atom is replaced by a function term with a functor of
// its own ("f", a run-wide counter, "_", the variable's number) whose arguments are the atom's
// other arguments, so each instance of those arguments names a different null. All occurrences
// of one variable in one atom share that term.
#include "model/program.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/state.h"

#include <algorithm>
#include <sstream>

namespace kex {

void skolemize(DISJUNCTION &head, const std::vector<TERM> &existVars) {
    for (const TERM &t : existVars) {
        if (!t.isVar()) {
            reportError("only variables can be existentially quantified");
            return;
        }
    }
    OptionExistentQuant = true;
    auto existential = [&](const TERM &t) {
        return std::find(existVars.begin(), existVars.end(), t) != existVars.end();
    };
    for (ATOM &atom : head) {
        std::span<const TERM> params = atom.getParams();
        if (params.empty()) continue;
        std::vector<TERM> others;
        bool ground = true;
        for (const TERM &t : params) {
            if (existential(t)) continue;
            others.push_back(t);
            if (!t.isGround()) ground = false;
        }
        if (others.size() == params.size()) continue;
        std::vector<TERM> args(params.begin(), params.end());
        std::vector<std::pair<TERM, TERM>> made; // variable -> its Skolem term in this atom
        for (TERM &t : args) {
            if (!existential(t)) continue;
            auto known =
                std::find_if(made.begin(), made.end(), [&](auto &m) { return m.first == t; });
            if (known != made.end()) {
                t = known->second;
                continue;
            }
            std::ostringstream functor;
            functor << 'f' << ruleId++ << t;
            uint32_t f = FUNCTION_TERM::addSkolemFunctor(functor.str());
            TERM skolem = FUNCTION_TERM::make(f, others, ground);
            FUNCTION_TERM::FunctionIndex2SkolemLevel().insert(skolem.value, 0);
            made.emplace_back(t, skolem);
            t = skolem;
        }
        atom.setParams(args);
    }
}

} // namespace kex
