// Secure plans: the after-grounding hook, the security test with its cache, and the candidate
// check of secure mode.
//
// A plan is secure when every trajectory that starts in an allowed initial state executes all
// its actions at their steps and reaches the goal. checkPlan builds from the ground program a
// check program whose answer sets are exactly the trajectories that follow the plan and fail
// it ("$abs" for a plan that cannot be executed, or the goal missed), and asks a second model
// generator for one answer set: none means secure.
#include "frontends/plan/planning.h"
#include "model/aggregate.h"
#include "model/depgraph.h"
#include "model/program.h"
#include "search/generate.h"

#include <cassert>
#include <deque>
#include <iostream>
#include <map>

namespace kex {

unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;
PLAN_ATOMS PlanAtoms;

namespace {

// Verdicts of one check method, the newest plan at the front of the deque.
struct PLAN_CACHE {
    std::map<std::vector<uint32_t>, bool> verdicts; // plan (its action atoms, ascending)
    std::deque<std::vector<uint32_t>> order;
};
PLAN_CACHE collectedPlans[2];

// Per step, the ground rules that cause a fluent of the next state.
std::vector<std::vector<GRULE>> causationRules;

bool isStratified(const GRULES &rules) {
    DEPGRAPH<GATOM> graph(rules, GCONSTRAINTS(), DG_STRATIFICATION);
    if (graph.getComponentCount() == 0) return true;
    graph.computeSpecialEdges();
    for (unsigned long m = 0; m < graph.getComponentCount(); ++m)
        if (graph.unstratified[m]) return false;
    return true;
}

// The strong complement's name: one leading "-" added or removed.
std::string complementName(std::string_view name) {
    if (!name.empty() && name[0] == '-') return std::string(name.substr(1));
    std::string negated(1, '-');
    negated.append(name);
    return negated;
}

// Whether every set of the given causation rules of one step that can fire together is
// stratified. Two rules cannot fire together when a literal over the state before the step
// in the first contradicts the second's body. A rule without such partners is always
// chosen; a rule with partners is tried left out, and chosen with its partners excluded.
// The enumeration keeps its open choices on a stack, so a long run of rules costs no
// recursion; the chosen rules and the exclusions are undone to each choice's marks.
class MUX_STRAT {
public:
    MUX_STRAT(std::vector<const GRULE *> rules, unsigned step) : rules(std::move(rules)) {
        findMutualExclusions(step);
    }

    bool test() {
        const size_t n = rules.size();
        std::vector<char> excluded(n, 0);
        std::vector<size_t> chosen, undo;
        struct CHOICE {
            size_t rule, chosenMark, undoMark;
            bool withTried;
        };
        std::vector<CHOICE> choices;
        size_t d = 0;
        for (;;) {
            for (; d < n; ++d) {
                if (excluded[d]) continue;
                if (partners[d].empty())
                    chosen.push_back(d);
                else
                    choices.push_back({d, chosen.size(), undo.size(), false});
            }
            if (!stratified(chosen)) return false;
            while (!choices.empty() && choices.back().withTried)
                choices.pop_back();
            if (choices.empty()) return true;
            CHOICE &c = choices.back();
            c.withTried = true;
            chosen.resize(c.chosenMark);
            for (size_t k = c.undoMark; k < undo.size(); ++k)
                excluded[undo[k]] = 0;
            undo.resize(c.undoMark);
            for (size_t j : partners[c.rule])
                if (!excluded[j]) {
                    excluded[j] = 1;
                    undo.push_back(j);
                }
            chosen.push_back(c.rule);
            d = c.rule + 1;
        }
    }

private:
    bool stratified(const std::vector<size_t> &chosen) const {
        GRULES copies;
        copies.reserve(chosen.size());
        for (size_t k : chosen)
            copies.push_back(*rules[k]);
        return isStratified(copies);
    }

    // For each pair i < j: a literal x of rule i over a fluent of the step's state, and in
    // rule j's body (up to its first negative literal when x is negative) x's atom with the
    // other sign, or, for a positive x, x's strong complement.
    void findMutualExclusions(unsigned step) {
        const PLAN_ATOMS &atoms = PlanAtoms;
        partners.assign(rules.size(), {});
        for (size_t i = 0; i < rules.size(); ++i)
            for (const GLITERAL &x : *rules[i]->body) {
                uint32_t xi = x.atom.index;
                if (!atoms.fluents.flags[xi] || atoms.time[xi] != static_cast<int>(step)) continue;
                const ATOM &xa = x.atom.getAtom();
                const std::string complement =
                    x.negative ? std::string() : complementName(xa.getName());
                for (size_t j = i + 1; j < rules.size(); ++j)
                    for (const GLITERAL &y : *rules[j]->body) {
                        if (x.negative) {
                            if (y.negative) break;
                            if (y.atom == x.atom) partners[i].push_back(j);
                        } else if (y.negative) {
                            if (y.atom == x.atom) partners[i].push_back(j);
                        } else {
                            const ATOM &ya = y.atom.getAtom();
                            if (ya.getName() == complement && ya.getTuple() == xa.getTuple())
                                partners[i].push_back(j);
                        }
                    }
            }
    }

    std::vector<const GRULE *> rules;
    std::vector<std::vector<size_t>> partners; // by rule: the later rules it excludes
};

// Whether the step is mux-stratified. A negative cycle among some of its causation rules lies
// inside one component of the graph of all of them, and only rules with a dependency inside
// that component take part in it: each unstratified component is enumerated on its own, over
// those rules. (A set that fails there extends to a failing set of the whole step, and back.)
bool stepIsMuxStratified(unsigned step) {
    const std::vector<GRULE> &rules = causationRules[step];
    DEPGRAPH<GATOM> graph(rules, GCONSTRAINTS(), DG_STRATIFICATION);
    if (graph.getComponentCount() == 0) return true;
    graph.computeSpecialEdges();
    for (unsigned m = 0; m < graph.getComponentCount(); ++m) {
        if (!graph.unstratified[m]) continue;
        std::vector<const GRULE *> members;
        for (const GRULE &r : rules) {
            unsigned heads = 0;
            for (const GATOM &h : r.head->atoms)
                if (graph.getAtomComponent(h) == m) ++heads;
            bool inside = heads >= 2;
            if (heads == 1)
                for (const GLITERAL &l : *r.body)
                    if (graph.getAtomComponent(l.atom) == m) {
                        inside = true;
                        break;
                    }
            if (inside) members.push_back(&r);
        }
        if (!MUX_STRAT(std::move(members), step).test()) return false;
    }
    return true;
}

// A literal of an action that the plan contradicts: a positive literal of an action false in
// the model, or a negative one of an action true or must-be-true in it.
bool contradicted(const GLITERAL &l, const GINTERPRET &model) {
    if (!PlanAtoms.actions.flags[l.atom.index]) return false;
    bool held = holds(model.getValue(l.atom.index));
    return l.negative ? held : !held;
}

GLITERAL positive(GATOM a) {
    return GLITERAL(a, false);
}

// The check's own model callback: the first answer set settles the question.
bool stopAtFirstAnswer(MODEL_GENERATOR *, const INTERPRET *, const GINTERPRET *) {
    return false;
}

// Whether the check program has an answer set, found by a generator of its own that stops at
// the first one. The main search's generator and its counters stay as they are: the check
// rules are copies, and a generator initialises the counters of its rules when it starts.
bool checkProgramHasAnswerSet(GRULES &rules, GCONSTRAINTS &constraints) {
    const PLAN_SETTINGS &settings = PlanSettings;
    GWEAKCONSTRAINTS noWeakConstraints;
    const unsigned oneAnswer = 1;
    MODEL_GENERATOR check(
        rules, constraints, noWeakConstraints, nullptr, nullptr, nullptr, oneAnswer, nullptr,
        MODEL_GENERATOR::FLAG_MODEL_CHECKS | MODEL_GENERATOR::FLAG_GUS, stopAtFirstAnswer, nullptr,
        false, nullptr, false, false, false, false, 0, AGGREGATEATOM::aggregateFunctionsCount,
        settings.heuristics, settings.heuristicCombination, settings.checkSearch);
    check.run();
    return check.answerSetsComputed != 0;
}

} // namespace

void resetPlanChecks() {
    for (PLAN_CACHE &cache : collectedPlans)
        cache = PLAN_CACHE();
    causationRules.clear();
    PlanAtoms = PLAN_ATOMS();
}

void classifyPlanAtoms() {
    PLAN_ATOMS &atoms = PlanAtoms;
    const PLAN_PROBLEM &p = PlanProblem;
    const GATOM_TABLE &table = GATOM::table();
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    // The kind of each predicate once, not of each atom: 1 fluent, 2 action, 3 cost.
    std::vector<char> kind(predicates.size(), 0);
    for (size_t q = 0; q < predicates.size(); ++q) {
        const std::string &name = predicates.getName(q);
        std::string_view bare = name;
        if (!bare.empty() && bare[0] == '-') bare.remove_prefix(1);
        if (p.fluents.contains(bare))
            kind[q] = 1;
        else if (p.actions.contains(name))
            kind[q] = 2;
        else if (p.costsUsed && name.starts_with("$costs_"))
            kind[q] = 3;
    }
    atoms.fluents = GATOMSET();
    atoms.actions = GATOMSET();
    atoms.costs = GATOMSET();
    atoms.time.assign(table.size(), -1);
    for (uint32_t i = 0; i < table.size(); ++i) {
        const ATOM &a = table[i];
        if (a.isAggregate() || a.getIndex() >= kind.size()) continue;
        char k = kind[a.getIndex()];
        if (k == 0) continue;
        (k == 1 ? atoms.fluents : k == 2 ? atoms.actions : atoms.costs).flags[i] = 1;
        std::span<const TERM> params = a.getParams();
        if (k != 3 && !params.empty() && params.back().isInt())
            atoms.time[i] = params.back().getInt();
    }
    atoms.ready = true;
}

void PlanCallbackAfterGrounding() {
    const PLAN_SETTINGS &settings = PlanSettings;
    classifyPlanAtoms();
    if (!settings.optimistic() && I.positive.contains(PlanAtoms.abs.getAtom())) {
        // Instantiation found a dynamic constraint violated in every trajectory: no plan.
        planExit(EXIT_STATUS_OK);
    }
    GCONJUNCTION noAbs;
    noAbs.add(positive(PlanAtoms.abs));
    GroundConstraints.emplace_back(std::move(noAbs));

    if (isStratified(GroundIDB)) return;
    // Only the mux-stratification test reads the causation rules, and only the secure and
    // the interactive modes test.
    if (settings.optimistic() || !(settings.secure() || settings.interactive())) return;
    const unsigned length = static_cast<unsigned>(std::max(settings.maxPlanLength, 0));
    causationRules.assign(length, {});
    for (const GRULE &r : GroundIDB) {
        if (!r.head || r.head->empty() || !r.body) continue;
        uint32_t h = (*r.head)[0].index;
        int t = PlanAtoms.time[h];
        if (!PlanAtoms.fluents.flags[h] || t <= 0 || t > static_cast<int>(length)) continue;
        causationRules[t - 1].push_back(r);
    }
    for (unsigned s = length; s-- > 0;)
        if (!stepIsMuxStratified(s)) {
            std::cout.flush();
            std::cerr << "Warning: The domain is probably not mux-stratified, secure check "
                         "might not work correctly."
                      << std::endl;
            return;
        }
}

bool checkPlan(const GINTERPRET &model, const GRULES &rules, const GCONSTRAINTS &constraints,
               unsigned method) {
    assert(method < 2);
    ++planCheckCounter;
    PLAN_CACHE &cache = collectedPlans[method];
    std::vector<uint32_t> plan = planActions(model);
    if (auto it = cache.verdicts.find(plan); it != cache.verdicts.end()) {
        ++planCacheHit;
        return it->second;
    }
    const PLAN_ATOMS &atoms = PlanAtoms;

    GRULES checkRules;
    GCONSTRAINTS checkConstraints;
    for (uint32_t a : plan) {
        GDISJUNCTION head;
        head.add(atoms.abs);
        GCONJUNCTION body;
        body.add(GLITERAL(GATOM(a), true));
        checkRules.emplace_back(std::move(head), std::move(body));
    }
    for (const GRULE &r : rules) {
        uint32_t first = r.head && !r.head->empty() ? (*r.head)[0].index : ~0u;
        if (first != ~0u && atoms.actions.flags[first]) {
            // The planned action happens exactly where it is executable.
            if (!model.isTrue(first)) continue;
            GDISJUNCTION head;
            head.add(GATOM(first));
            if (r.body)
                checkRules.emplace_back(std::move(head), GCONJUNCTION(*r.body));
            else
                checkRules.emplace_back(std::move(head));
            continue;
        }
        bool drop = false;
        if (r.body)
            for (const GLITERAL &l : *r.body)
                if (contradicted(l, model)) {
                    drop = true;
                    break;
                }
        if (!drop) checkRules.push_back(r);
    }
    bool goalSeen = false;
    for (const GCONSTRAINT &c : constraints) {
        if (c.empty()) {
            checkConstraints.push_back(c);
            continue;
        }
        const GATOM first = c[0].atom;
        if (first == atoms.goal) {
            goalSeen = true;
            continue;
        }
        if (first == atoms.abs || first.getAtom().isAggregate()) continue;
        const GLITERAL *decisive = nullptr;
        for (const GLITERAL &l : c) {
            uint32_t i = l.atom.index;
            if ((atoms.fluents.flags[i] && atoms.time[i] > 0) || atoms.actions.flags[i]) {
                decisive = &l;
                break;
            }
        }
        if (!decisive) {
            checkConstraints.push_back(c);
            continue;
        }
        if (contradicted(*decisive, model)) continue; // cannot be violated
        if (method == 0) {
            GDISJUNCTION head;
            head.add(atoms.abs);
            checkRules.emplace_back(std::move(head), GCONJUNCTION(c.getBody()));
        } else {
            GCONSTRAINT extended(c.getBody());
            extended.add(GLITERAL(atoms.abs, true));
            extended.undefPosBody = c.undefPosBody;
            extended.undefNegBody = c.undefNegBody;
            checkConstraints.push_back(std::move(extended));
        }
    }
    GCONJUNCTION last;
    if (goalSeen) last.add(positive(atoms.goal));
    last.add(GLITERAL(atoms.abs, true));
    checkConstraints.emplace_back(std::move(last));

    bool secure = !checkProgramHasAnswerSet(checkRules, checkConstraints);

    cache.verdicts[plan] = secure;
    cache.order.push_front(plan);
    if (cache.order.size() > PlanSettings.planCacheSize) {
        for (unsigned n = PlanSettings.planCacheSize / 10 + 1; n > 0 && !cache.order.empty(); --n) {
            cache.verdicts.erase(cache.order.back());
            cache.order.pop_back();
        }
    }
    return secure;
}

bool PlanCallbackCheck(MODEL_GENERATOR *, const INTERPRET *, const GINTERPRET *model) {
    const PLAN_SETTINGS &settings = PlanSettings;
    if (!settings.secure()) return true;
    const auto check = [&](int method) {
        return checkPlan(*model, GroundIDB, GroundConstraints, static_cast<unsigned>(method));
    };
    if (settings.soundCheck >= 0 && check(settings.soundCheck)) return true;
    if (settings.completeCheck >= 0 && check(settings.completeCheck)) return true;
    return check(settings.checkMethod);
}

} // namespace kex
