// Plan output: the trajectory state by state, the plan line with its cost and security label,
// and the questions of interactive planning.
//
// A literal prints without its time argument. Within a state or step, atoms that
// instantiation decided (fluent names in name order, each followed by its strong negation)
// come before the atoms of the model, which follow the ground-atom order.
#include "frontends/plan/planning.h"
#include "model/program.h"
#include "search/generate.h"

#include <iostream>
#include <set>

namespace kex {

namespace {

// The plans printed so far in secure mode.
std::set<std::vector<uint32_t>> collectedPrintedPlans;

// Prints each model as a plan: outside secure mode the trajectory state by state with the actions
// between, then one plan line with its security label and, when costs are used, the cost.
// printPlan sorts the true ground atoms of the model by the flags in PlanAtoms into one bucket per
// time step. The bucket comes from the atom's last argument, and an atom whose last argument is
// not an integer gets time -1 and lands nowhere. In secure mode the set collectedPrintedPlans,
// keyed by planActions, lets each plan print only once. PlanCallback drives printPlan and, in
// interactive mode, asks its questions on standard input.
int timeOf(const ATOM &atom) {
    std::span<const TERM> params = atom.getParams();
    return params.empty() || !params.back().isInt() ? -1 : params.back().getInt();
}

// The atom without its time argument.
void printWithoutTime(std::ostream &out, const ATOM &atom) {
    out << atom.getName();
    std::span<const TERM> params = atom.getParams();
    // The last argument is the time, so p(a,3) prints as p(a) and p(3) as bare p.
    if (params.size() <= 1) return;
    out << '(';
    for (size_t i = 0; i + 1 < params.size(); ++i) {
        if (i) out << ',';
        out << params[i];
    }
    out << ')';
}

void printLiterals(std::ostream &out, const std::vector<ATOM> &atoms) {
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (i) out << ", ";
        printWithoutTime(out, atoms[i]);
    }
}

// The cost of an action: the cost atom of its name whose arguments up to the time are the
// action's own, time included.
void printStateOrActions(std::ostream &out, const std::vector<ATOM> &actions,
                         const std::vector<ATOM> *costAtoms) {
    const bool levels = PlanProblem.costLevelsUsed;
    for (size_t i = 0; i < actions.size(); ++i) {
        const ATOM &action = actions[i];
        if (i) out << ", ";
        printWithoutTime(out, action);
        if (!costAtoms) continue;
        // A cost atom matches when its name is "$costs_" plus the action name and its leading
        // arguments equal all of the action's, time included, with at least one more after them;
        // the first match ends the search. For example, buy(x,2) with $costs_buy(x,2,5) prints
        // buy(x):5.
        std::string costName = "$costs_" + action.getName();
        std::span<const TERM> args = action.getParams();
        for (const ATOM &c : *costAtoms) {
            std::span<const TERM> cargs = c.getParams();
            if (c.getName() != costName || cargs.size() < args.size() + 1) continue;
            if (!std::equal(args.begin(), args.end(), cargs.begin())) continue;
            TERM cost = cargs.back();
            // A zero cost prints nothing after the action.
            if (cost.isInt() && cost.getInt() == 0) break;
            out << ':';
            if (levels) {
                // With levels, the last argument and the one before it are printed as
                // <last:before>.
                out << '<' << cost << ':' << cargs[cargs.size() - 2] << '>';
            } else {
                out << cost;
            }
            break;
        }
    }
}

void printSteps(std::ostream &out, const std::vector<std::vector<ATOM>> &steps, size_t step,
                const std::vector<ATOM> *costAtoms) {
    if (steps[step].empty())
        out << "(no action)";
    else
        printStateOrActions(out, steps[step], costAtoms);
}

} // namespace

std::vector<uint32_t> planActions(const GINTERPRET &model) {
    std::vector<uint32_t> plan;
    const GATOMSET &actions = PlanAtoms.actions;
    // Indices run over all ground atoms, so the plan holds the true action atoms in increasing
    // index order.
    for (uint32_t i = 0; i < actions.flags.size(); ++i)
        if (actions.flags[i] && model.isTrue(i)) plan.push_back(i);
    return plan;
}

bool printPlan(const INTERPRET &facts, const GINTERPRET *model, bool notFirst, bool withCosts) {
    const PLAN_SETTINGS &settings = PlanSettings;
    const PLAN_PROBLEM &p = PlanProblem;
    const bool secure = settings.secure();
    // An unset or negative length gives only STATE 0 and an empty plan line.
    const size_t length = settings.maxPlanLength < 0 ? 0 : settings.maxPlanLength;
    if (secure) {
        std::vector<uint32_t> plan;
        if (model) plan = planActions(*model);
        // A plan seen before returns false before anything is printed. A null model keys as the
        // empty plan, so it too prints only once.
        if (!collectedPrintedPlans.insert(std::move(plan)).second) return false;
    }

    // L+1 states surround L action steps.
    std::vector<std::vector<ATOM>> states(length + 1), steps(length);
    std::vector<ATOM> costAtoms;
    auto place = [&](std::vector<std::vector<ATOM>> &into, const ATOM &atom) {
        int t = timeOf(atom);
        if (t >= 0 && static_cast<size_t>(t) < into.size()) into[t].push_back(atom);
    };
    if (!secure) {
        const PREDICATE_NAMES &predicates = ATOM::Predicates();
        // Fluent facts come first, each fluent name followed by its "-" twin. The model loop below
        // skips fluents already among the facts so that none prints twice.
        for (const auto &[name, arity] : p.fluents.byName())
            for (const std::string &twin : {name, "-" + name}) {
                auto [index, found] = predicates.find(twin);
                if (!found) continue;
                ATOMSET::FIND_RESULT atoms = facts.positive.findPredicate(index);
                for (; !atoms.empty(); ++atoms)
                    place(states, *atoms);
            }
    }
    if (model) {
        const GATOM_TABLE &table = GATOM::table();
        for (uint32_t i = 0; i < model->values.size(); ++i) {
            if (!model->isTrue(i)) continue;
            const ATOM &atom = table[i];
            if (PlanAtoms.actions.flags[i])
                place(steps, atom);
            else if (p.costsUsed && PlanAtoms.costs.flags[i])
                costAtoms.push_back(atom);
            else if (!secure && PlanAtoms.fluents.flags[i] && !facts.positive.contains(atom))
                place(states, atom);
        }
    }

    std::ostream &out = std::cout;
    const std::vector<ATOM> *costs = p.costsUsed ? &costAtoms : nullptr;
    // Plans after the first are separated by an empty line unless silent.
    if (notFirst && !settings.silent) out << '\n';
    if (!secure)
        for (size_t t = 0; t <= length; ++t) {
            out << "STATE " << t << ": ";
            printLiterals(out, states[t]);
            out << '\n';
            // The last state has no actions after it.
            if (t == length) break;
            out << "ACTIONS: ";
            printSteps(out, steps, t, costs);
            out << '\n';
        }
    // The sound check wins. The complete check runs only when the sound check is unset or fails,
    // and both need a model.
    if (model && settings.soundCheck >= 0 &&
        checkPlan(*model, GroundIDB, GroundConstraints, settings.soundCheck))
        out << "PLAN (secure): ";
    else if (model && settings.completeCheck >= 0 &&
             checkPlan(*model, GroundIDB, GroundConstraints, settings.completeCheck))
        out << "PLAN (security unknown): ";
    else
        out << "PLAN: ";
    for (size_t t = 0; t < length; ++t) {
        if (t) out << "; ";
        printSteps(out, steps, t, costs);
    }
    if (withCosts && model) {
        out << "  COST: ";
        const COST &cost = model->cost;
        if (p.costLevelsUsed) {
            out << '<';
            // Costs are kept thousandfold. For example, 5000 at level 1 prints as [5:1].
            for (unsigned level = 1; level <= cost.getLevels(); ++level)
                out << (level > 1 ? "," : "") << '[' << cost.at(level) / 1000 << ':' << level
                    << ']';
            out << '>';
        } else if (cost.getLevels() == 0) {
            out << '0';
        } else {
            out << cost.at(1) / 1000;
        }
    }
    out << '\n';
    return true;
}

bool readYesNo(FILE *in) {
    // Only the first character decides, and only a lowercase 'y' answers yes; the rest of the line
    // is read and dropped.
    int first = std::fgetc(in);
    int c = first;
    while (c != EOF && c != '\n')
        c = std::fgetc(in);
    // Clearing the end-of-file state lets later questions read again.
    if (c == EOF) std::clearerr(in);
    return first == 'y';
}

bool PlanCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model) {
    const PLAN_SETTINGS &settings = PlanSettings;
    // Without a model the trajectory holds only the facts, every step prints "(no action)" and no
    // cost is shown.
    if (!model) {
        printPlan(*facts, nullptr, false, false);
        return false;
    }
    bool printed =
        printPlan(*facts, model, generator->answerSetsPrinted != 0, PlanProblem.costsUsed);
    if (printed) countReportedAnswer(generator);
    if (!settings.interactive()) return true;
    std::ostream &out = std::cout;
    // Secure mode prints only plans that passed the check, so the question is asked only outside
    // it.
    if (!settings.secure()) {
        out << "\nCheck whether that plan is secure (y/n)? ";
        out.flush();
        if (readYesNo(stdin)) {
            bool secure = checkPlan(*model, GroundIDB, GroundConstraints,
                                    static_cast<unsigned>(settings.checkMethod));
            out << (secure ? "The plan is secure." : "The plan is NOT secure.") << '\n';
        }
    }
    out << "\nSearch for other plans (y/n)? ";
    out.flush();
    // The answer to this question is the callback's result.
    return readYesNo(stdin);
}

} // namespace kex
