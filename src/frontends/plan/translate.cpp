// The translation of a planning problem into a program over time steps.
//
// Every action and fluent atom gets the time as its last argument: "T$1" for the later state
// of a step, "T$" for the earlier one, 0 for the initial state. A law becomes one rule or
// constraint of program text, guarded by the time facts "$time", "$actiontime" and
// "$nexttime", and goes through the program reader in its internal mode, so that it passes
// the reader's own checks. A dynamic constraint derives "$abs" outside optimistic planning,
// which the after-grounding hook then forbids. The time facts, the goal rule and its
// constraint are built directly.
#include "frontends/plan/planning.h"
#include "model/depgraph.h"
#include "model/failure.h"
#include "model/program.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/safety.h"

#include <iostream>
#include <map>
#include <sstream>

namespace kex {

namespace {

// Turns a parsed planning problem into rules of the logic program, working on the shared globals
// PlanProblem, PlanSettings, EDB, IDB and Constraints. PlanCallbackAfterParsing runs the steps in
// a fixed order: it checks the background program, looks for cyclic executability, turns cost
// declarations into weak constraints, and may rewrite executability laws into "$exec_" atoms. It
// then binds and translates each law, limits the number of actions per step, adds the time facts
// and builds the goal. KRULE::save widens a law's if part with its declarations' domains, and
// KRULE::translate then reads that widened if part.
const std::string EXEC_PREFIX = "$exec_";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isAlnum(char c) {
    return isUpper(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Letters and digits stay, every other byte becomes "_" and two hex digits; parts are joined
// by "__", which no encoded byte produces. Distinct atoms thus give distinct names.
void appendEncoded(std::string &out, std::string_view text) {
    static const char HEX[] = "0123456789abcdef";
    for (char c : text) {
        if (isAlnum(c)) {
            out += c;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(c);
        out += '_';
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
}

// The fresh variable that a declaration's own variable becomes for the atom it binds.
std::string freshVariable(const std::string &variable, const KATOM &atom) {
    // Variable "Y" and atom p(a,X) give "Y_p__a__X". Each bound atom has its own suffix, so
    // bindings of two atoms never share a variable by accident.
    std::string name = variable + "_";
    appendEncoded(name, atom.name);
    for (const std::string &param : atom.params) {
        name += "__";
        appendEncoded(name, param);
    }
    return name;
}

std::string text(const KATOM &atom) {
    std::ostringstream s;
    s << atom;
    return s.str();
}
std::string text(const KLITERALS &literals) {
    std::ostringstream s;
    print_list(s, literals);
    return s.str();
}

[[noreturn]] void refuseWithStatement(const char *message, const KRULE &rule) {
    // Pending standard output is flushed first so the message follows it in order; the same
    // pattern recurs before each error and warning below.
    std::cout.flush();
    std::cerr << message << std::endl << "   " << rule << std::endl;
    planExit(EXIT_STATUS_ERROR);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One law

void KRULE::save() {
    // Collects the atoms whose declaration must be added to the if part. The head is always
    // collected. Fluents in the if part are collected when default-negated, or in language C with
    // a head, because translate turns those into default negation. Default-negated actions or
    // fluents in the after part are collected as well.
    const PLAN_PROBLEM &p = PlanProblem;
    std::vector<KATOM> needBinding;
    if (head) needBinding.push_back(*head);
    for (const KLITERAL &l : ifPart)
        if (p.isFluent(l.atom.name) && (l.naf || (PlanSettings.languageC() && head)))
            needBinding.push_back(l.atom);
    for (const KLITERAL &l : afterPart)
        if (l.naf && (p.isAction(l.atom.name) || p.isFluent(l.atom.name)))
            needBinding.push_back(l.atom);

    for (const KATOM &x : needBinding) {
        std::string_view name = x.name;
        // An "$exec_" head is bound through the declaration of its action.
        if (startsWith(name, EXEC_PREFIX)) name.remove_prefix(EXEC_PREFIX.size());
        const KRULE *decl = nullptr;
        for (const KRULE &d : p.declarations)
            if (d.head && d.head->name == name) {
                decl = &d;
                break;
            }
        // An atom with no declaration adds nothing.
        if (!decl) continue;
        const std::vector<std::string> &declParams = decl->head->params;
        // When arities differ, only the leading parameters are mapped by position.
        size_t shared = std::min(declParams.size(), x.params.size());
        for (const KLITERAL &r : decl->ifPart) {
            KLITERAL bound = r;
            for (std::string &param : bound.atom.params) {
                size_t i = 0;
                // If the declaration repeats a variable, the first position wins. Example:
                // declaration p(X) with if part q(X,Y) and atom p(a) give X at index 0, so
                // q(a,Y_p__a) is appended.
                while (i < shared && declParams[i] != param)
                    ++i;
                if (i < shared)
                    param = x.params[i];
                else if (!param.empty() && isUpper(param[0]))
                    param = freshVariable(param, x);
            }
            ifPart.push_back(std::move(bound));
        }
    }
}

bool KRULE::translate() {
    const PLAN_PROBLEM &p = PlanProblem;
    const bool languageC = PlanSettings.languageC();
    // Initial laws refer to state 0; all others refer to the later state T$1 of a step.
    const std::string t = init ? "0" : "T$1";
    // Action and "$exec_" heads take the $actiontime guard, which exists only for times 0..L-1, so
    // actions never occur at the last state.
    const bool actionHead = head && (p.isAction(head->name) || startsWith(head->name, EXEC_PREFIX));

    std::string headText;
    if (head) {
        KATOM h = *head;
        h.params.push_back(t);
        headText = text(h);
        // A total law makes the atom free: the head reads "h v -h".
        if (total) headText += " v -" + headText;
    }

    KLITERALS body;
    for (const KLITERAL &l : ifPart) {
        KLITERAL literal = l;
        bool action = p.isAction(l.atom.name);
        // Actions are allowed in an if part only when the head is an action, as in executability
        // laws.
        if (action && !actionHead) {
            std::cout.flush();
            std::cerr << "Actions must not be used in the if-part of causation rules." << std::endl;
            planExit(EXIT_STATUS_ERROR);
        }
        if (action || p.isFluent(l.atom.name)) {
            if (languageC && head) {
                // "caused f if g" in "C" reads: f holds unless -g is known.
                literal.naf = !literal.naf;
                literal.atom.negated = !literal.atom.negated;
            }
            literal.atom.params.push_back(t);
        }
        body.push_back(std::move(literal));
    }
    std::string bodyText = text(body);
    if (!afterPart.empty()) {
        KLITERALS after;
        for (const KLITERAL &l : afterPart) {
            KLITERAL literal = l;
            // Background predicates keep their arguments without a time.
            if (p.isAction(l.atom.name) || p.isFluent(l.atom.name) ||
                startsWith(l.atom.name, EXEC_PREFIX))
                literal.atom.params.push_back("T$");
            after.push_back(std::move(literal));
        }
        if (!ifPart.empty()) bodyText += ", ";
        bodyText += text(after);
    }
    // Example: "caused f if g after a" outside language C becomes f(T$1) :- g(T$1), a(T$),
    // $nexttime(T$,T$1). The after part takes precedence over the action-head guard.
    if (!ifPart.empty() || !afterPart.empty()) bodyText += ", ";
    if (!afterPart.empty())
        bodyText += "$nexttime(T$," + t + ")";
    else if (actionHead)
        bodyText += "$actiontime(" + t + ")";
    else if (head || !ifPart.empty())
        bodyText += "$time(" + t + ")";

    // Only a law with neither head nor if part derives $abs, and only outside optimistic planning;
    // any other headless law stays a plain constraint.
    if (!head && ifPart.empty() && !PlanSettings.optimistic()) headText = "$abs";
    std::ostringstream rule;
    rule << headText << " :- " << bodyText << ".";
    // The result is the reader's success; translateLaws refuses the law when it fails.
    return parseStringStream(rule);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Steps

void checkBackground() {
    // This check must run before translateCosts and constrainActions, which add weak constraints
    // and a #count aggregate of their own.
    if (!WConstraints.empty())
        planRefuse("Background knowledge must not contain weak constraints.");
    auto hasAggregate = [](const CONJUNCTION *body) {
        if (!body) return false;
        for (const LITERAL &l : *body)
            if (l.atom.getType() == PREDICATE_NAMES::TYPE_AGGREGATE || l.atom.isAggregate())
                return true;
        return false;
    };
    for (const CONSTRAINT &c : Constraints)
        if (hasAggregate(&c.getBody()))
            planRefuse("Background knowledge must not contain aggregates.");
    for (const RULE &r : IDB)
        if (hasAggregate(r.getBody()))
            planRefuse("Background knowledge must not contain aggregates.");

    // Only the rules are graphed. An unstratified or disjunctive component gives a single warning
    // and does not refuse the problem.
    DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_STRATIFICATION);
    if (graph.getComponentCount() != 0) {
        graph.computeSpecialEdges();
        for (unsigned long m = 0; m < graph.getComponentCount(); ++m)
            if (graph.unstratified[m] || graph.disjunctive[m]) {
                std::cout.flush();
                std::cerr << "Warning: Background knowledge is either unstratified or includes "
                             "disjunction."
                          << std::endl;
                break;
            }
    }

    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    auto clashes = [&](const std::string &name) {
        // A name clashes when the predicate table holds it either as written or with "-" in front.
        return predicates.find(name).second || predicates.find("-" + name).second;
    };
    for (const auto &[name, arity] : PlanProblem.fluents.byName())
        if (clashes(name))
            planRefuse("Predicate names used in the background knowledge can not be used as "
                       "fluent names.");
    for (const auto &[name, arity] : PlanProblem.actions.byName())
        if (clashes(name))
            planRefuse("Predicate names used in the background knowledge can not be used as "
                       "action names.");
}

// Whether executability depends cyclically on actions: an edge from each action in the if part
// of an executability law to the action it makes executable.
bool executabilityIsCyclic() {
    const PLAN_PROBLEM &p = PlanProblem;
    std::map<std::string, unsigned> ids;
    std::vector<std::vector<unsigned>> edges;
    // Ids are assigned in order of first appearance, and edges grows in step, so every id indexes
    // edges.
    auto id = [&](const std::string &name) {
        auto [it, inserted] = ids.emplace(name, static_cast<unsigned>(ids.size()));
        if (inserted) edges.emplace_back();
        return it->second;
    };
    for (const KRULE &law : p.krules) {
        // Only laws with an action head and a non-empty if part count, and only their positive
        // action literals add edges. Example: "a if b" together with "b if a" gives b→a and a→b,
        // which is a cycle; "a if a" alone is a self-loop.
        if (!law.head || law.ifPart.empty() || !p.isAction(law.head->name)) continue;
        for (const KLITERAL &l : law.ifPart)
            if (!l.naf && p.isAction(l.atom.name)) {
                unsigned from = id(l.atom.name);
                unsigned to = id(law.head->name);
                edges[from].push_back(to);
            }
    }
    // A cycle exists when depth-first search meets a node on its own path.
    std::vector<char> state(edges.size(), 0); // 0 new, 1 on the path, 2 done
    for (unsigned root = 0; root < edges.size(); ++root) {
        if (state[root]) continue;
        std::vector<std::pair<unsigned, size_t>> stack{{root, 0}};
        state[root] = 1;
        while (!stack.empty()) {
            // next is incremented before any push, because emplace_back may move the stack and
            // invalidate these references.
            auto &[node, next] = stack.back();
            if (next == edges[node].size()) {
                state[node] = 2;
                stack.pop_back();
                continue;
            }
            unsigned succ = edges[node][next++];
            if (state[succ] == 1) return true;
            if (state[succ] == 0) {
                state[succ] = 1;
                stack.emplace_back(succ, 0);
            }
        }
    }
    return false;
}

void translateCosts() {
    const PLAN_PROBLEM &p = PlanProblem;
    for (const KRULE &d : p.declarations) {
        if (!d.cost) continue;
        const std::string &cost = *d.cost;
        size_t colon = cost.find(':');
        // Example: cost "C:2" gives value "C" and level "2".
        std::string value = cost.substr(0, colon), level = cost.substr(colon + 1);
        bool timed = cost.find("T$1") != std::string::npos;

        KATOM action = *d.head;
        action.params.push_back("T$");
        // The atom has the form $costs_a(X,T$,2,C), where the level appears only when cost levels
        // are used. The action is timed at T$, the earlier state.
        std::string atom = "$costs_" + d.head->name + "(";
        for (const std::string &param : d.head->params)
            atom += param + ",";
        atom += "T$";
        if (p.costLevelsUsed) atom += "," + level;
        atom += "," + value + ")";

        std::ostringstream weak;
        weak << ":~ " << atom;
        // An uppercase value or level is a variable; the "0 <" test drops zero and negative costs
        // from the weak constraint.
        if (isUpper(value[0])) weak << ", 0 < " << value;
        if (isUpper(level[0])) weak << ", 0 < " << level;
        weak << ". [" << cost << "]";
        bool ok = parseStringStream(weak);

        std::ostringstream rule;
        rule << atom << " :- " << action;
        if (!d.ifPart.empty()) print_list(rule << ", ", d.ifPart);
        if (!d.afterPart.empty()) print_list(rule << ", ", d.afterPart);
        for (const KLITERAL &l : d.afterPart)
            for (const std::string &param : l.atom.params)
                if (param == "T$1") timed = true;
        if (timed) rule << ", $nexttime(T$,T$1)";
        rule << ".\n";
        // The second parse runs even when the first one failed, so both report their errors before
        // the refusal.
        ok = parseStringStream(rule) && ok;
        if (!ok) refuseWithStatement("Error while translating declaration:", d);
    }
}

// Executability depending on actions is read through "$exec_" atoms: the action is free at
// every step, the law derives its "$exec_" atom, and an action without it may not happen.
void rewriteCyclicExecutability() {
    // Must run before translateLaws, since it changes law heads and adds laws for that pass to
    // translate.
    PLAN_PROBLEM &p = PlanProblem;
    std::vector<KRULE> added;
    for (KRULE &law : p.krules) {
        if (!law.head || law.ifPart.empty() || !p.isAction(law.head->name)) continue;
        KRULE free;
        // The free law has an empty if part. Through save and translate it becomes a(X,T$1) v
        // -a(X,T$1) plus the declaration's domain, guarded by $actiontime(T$1).
        free.total = true;
        free.head = *law.head;
        added.push_back(std::move(free));

        KATOM action = *law.head;
        KATOM exec = action;
        exec.name = EXEC_PREFIX + action.name;
        action.params.push_back("T$1");
        KATOM execAtTime = exec;
        execAtTime.params.push_back("T$1");
        std::ostringstream constraint;
        // Every executability law adds its own free law and its own constraint, so an action with
        // two such laws gets both twice.
        constraint << ":- " << action << ", not " << execAtTime << ", $actiontime(T$1).";
        if (!parseStringStream(constraint)) InternalError("cyclic executability");

        // The law now derives $exec_a; translate still uses the $actiontime guard for it, and save
        // binds it through a's declaration.
        law.head = std::move(exec);
        law.total = false;
    }
    // New laws are appended after the loop because pushing into krules during the range loop could
    // invalidate it.
    for (KRULE &law : added)
        p.krules.push_back(std::move(law));
}

void translateLaws() {
    for (KRULE &law : PlanProblem.krules) {
        // The message shows the law as read, before save adds its bindings.
        KRULE asRead = law;
        // save must come first, since translate reads the if part that save extends.
        law.save();
        if (!law.translate()) refuseWithStatement("Error while translating rule:", asRead);
    }
}

void constrainActions() {
    const PLAN_PROBLEM &p = PlanProblem;
    // A maxActions of 0 means no upper bound.
    const unsigned minActions = PlanSettings.minActions, maxActions = PlanSettings.maxActions;
    if (minActions > 0 && maxActions != 0 && minActions > maxActions)
        planRefuse("-planminactions: Minimum number of actions must be less than or equal to "
                   "maximum number of actions per time.");
    const std::vector<std::string> &actions = p.actions.inOrder();
    // The stored arity counts the time argument as well, so k is the number of parameters written
    // before T.
    auto params = [&](const std::string &name) { return p.actions.byName().at(name) - 1; };
    // Lower bounds, or upper bounds above one, use a #count over a projection padded with 0 to
    // maxActionArity. Example with maxActionArity 2: "$proj_action(move,X1,0,T) :- move(X1,T)."
    // and ":-$actiontime(T), not 2 <= #count{A,X1,X2:$proj_action(A,X1,X2,T)}<= 3." for the bounds
    // 2 and 3.
    if (minActions > 0 || maxActions > 1) {
        std::ostringstream out;
        for (const std::string &a : actions) {
            unsigned k = params(a);
            out << "$proj_action(" << a << ",";
            for (unsigned j = 1; j <= p.maxActionArity; ++j)
                if (j <= k)
                    out << "X" << j << ",";
                else
                    out << "0,";
            out << "T) :- " << a << "(";
            for (unsigned j = 1; j <= k; ++j)
                out << "X" << j << ",";
            out << "T).\n";
        }
        out << ":-$actiontime(T), not " << minActions << " <= #count{A";
        for (unsigned j = 1; j <= p.maxActionArity; ++j)
            out << ",X" << j;
        out << ":$proj_action(A";
        for (unsigned j = 1; j <= p.maxActionArity; ++j)
            out << ",X" << j;
        out << ",T)}";
        if (maxActions != 0) out << "<= " << maxActions;
        out << ".\n";
        if (!parseStringStream(out)) InternalError("constrainNumberOfActions");
        return;
    }
    // When both bounds are zero, nothing is added; only the case maxActions == 1 with no minimum
    // goes on.
    if (maxActions != 1) return;
    // Two instances of one action differ in some parameter; two actions never meet.
    auto instance = [](const std::string &name, unsigned k, unsigned offset) {
        std::ostringstream s;
        s << name << '(';
        for (unsigned n = k; n >= 1; --n)
            s << 'X' << 2 * n - offset << ',';
        s << "T)";
        return s.str();
    };
    for (size_t i = 0; i < actions.size(); ++i) {
        unsigned k = params(actions[i]);
        std::string s1 = instance(actions[i], k, 0), s2 = instance(actions[i], k, 1);
        std::ostringstream out;
        for (unsigned n = k; n >= 1; --n)
            out << ":- " << s1 << ", " << s2 << ", X" << 2 * n << "!= X" << 2 * n - 1 << ".\n";
        for (size_t j = i + 1; j < actions.size(); ++j) {
            unsigned q = params(actions[j]);
            out << ":- " << s1 << ", " << actions[j] << '(';
            // The other action's variables start after 2k, so they never meet s1's. With k=2 and
            // q=1 this gives b(X5, T). A nullary action gets no pairwise constraint with itself.
            for (unsigned m = 2 * k + q; m >= 2 * k + 1; --m)
                out << 'X' << m << ", ";
            out << "T).\n";
        }
        if (!parseStringStream(out)) InternalError("processNoConc");
    }
}

// The plan length L and the facts of the states and steps 0..L.
unsigned addTimeFacts() {
    PLAN_SETTINGS &settings = PlanSettings;
    int length;
    // A length given in the problem overrides the setting and is written back to it. Without
    // either, the length is 0 and a warning is printed.
    if (PlanProblem.maxPlanLengthParsed >= 0) {
        length = PlanProblem.maxPlanLengthParsed;
        settings.maxPlanLength = length;
    } else if (settings.maxPlanLength >= 0) {
        length = settings.maxPlanLength;
    } else {
        length = 0;
        settings.maxPlanLength = 0;
        std::cout.flush();
        std::cerr << "Warning: No plan length given. Plan length defaults to zero." << std::endl;
    }
    if (MaxIntegerSeen < length) MaxIntegerSeen = length;
    if (MaxInteger >= 0 && MaxInteger < length) {
        std::cout.flush();
        std::cerr << "Warning: #maxint is smaller than plan length." << std::endl;
    }
    for (int t = 0; t <= length; ++t) {
        TERM now = TERM::integer(t);
        EDB.add(ATOM("$time", std::span<const TERM>(&now, 1), PREDICATE_NAMES::TYPE_EDB));
        // The last state has no step after it. With length 2 the facts are $time(0..2),
        // $actiontime(0), $actiontime(1), $nexttime(0,1) and $nexttime(1,2).
        if (t == length) break;
        TERM step[2] = {now, TERM::integer(t + 1)};
        // The span of length 1 takes only the first element of step.
        EDB.add(ATOM("$actiontime", std::span<const TERM>(step, 1), PREDICATE_NAMES::TYPE_EDB));
        EDB.add(ATOM("$nexttime", std::span<const TERM>(step, 2), PREDICATE_NAMES::TYPE_EDB));
    }
    return static_cast<unsigned>(length);
}

void addGoal(unsigned length) {
    const PLAN_PROBLEM &p = PlanProblem;
    if (!p.goal) planRefuse("No goal query has been specified.");
    const KLITERALS &goal = *p.goal;
    for (const KLITERAL &l : goal)
        if (!p.isFluent(l.atom.name))
            planRefuse("Only fluent literals allowed in planning goal queries.");

    CONJUNCTION notGoal;
    // The constraint ":- not $goal" removes every answer set in which the goal does not hold.
    notGoal.add(LITERAL(ATOM("$goal", std::span<const TERM>(), PREDICATE_NAMES::TYPE_IDB), true));
    Constraints.emplace_back(std::move(notGoal));

    // The goal's parameters become terms directly: this text never meets the program reader.
    std::map<std::string, unsigned> variables;
    unsigned nextVariable = 0;
    auto newVariable = [&]() {
        // Every "_" draws a fresh variable, while each named variable draws one only on its first
        // occurrence.
        if (nextVariable == MAX_VARIABLES) planRefuse("Goal query contains too many variables.");
        return TERM::variable(nextVariable++);
    };
    CONJUNCTION body;
    for (const KLITERAL &l : goal) {
        std::vector<TERM> terms;
        for (const std::string &param : l.atom.params) {
            if (param[0] >= '0' && param[0] <= '9') {
                terms.push_back(TERM::integer(std::stoi(param)));
            } else if (param == "_") {
                terms.push_back(newVariable());
            } else if (isUpper(param[0])) {
                auto it = variables.find(param);
                if (it == variables.end()) {
                    TERM v = newVariable();
                    variables.emplace(param, v.value);
                    terms.push_back(v);
                } else {
                    terms.push_back(TERM::variable(it->second));
                }
            } else {
                terms.push_back(TERM::constant(param));
            }
        }
        // The time argument is the plan length, so the goal is checked only in the final state.
        terms.push_back(TERM::integer(static_cast<int>(length)));
        ATOM atom = l.atom.negated ? newNegativeATOM(l.atom.name, terms)
                                   : ATOM(l.atom.name, terms, PREDICATE_NAMES::TYPE_IDB);
        body.add(LITERAL(std::move(atom), l.naf));
    }
    if (!isSafe(body)) {
        std::cout.flush();
        std::cerr << "Goal query is not safe:" << std::endl << "   ";
        print_list(std::cerr, goal);
        // The refusal shows the goal as read, followed by "? (" and the length.
        std::cerr << "? (" << length << ")" << std::endl;
        planExit(EXIT_STATUS_ERROR);
    }
    DISJUNCTION head;
    head.add(ATOM("$goal", std::span<const TERM>(), PREDICATE_NAMES::TYPE_IDB));
    // Completes the rule "$goal :- body".
    IDB.emplace_back(std::move(head), std::move(body));
}

} // namespace

void PlanCallbackAfterParsing() {
    PLAN_PROBLEM &p = PlanProblem;
    checkBackground();
    p.execCyclic = executabilityIsCyclic();
    translateCosts();
    if (p.execCyclic) rewriteCyclicExecutability();
    translateLaws();
    constrainActions();
    // The length must be known before addGoal, which places the goal at that time.
    unsigned length = addTimeFacts();
    addGoal(length);
    // Entered now so that they have indices once the table is frozen after instantiation.
    PlanAtoms.abs = GATOM(ATOM("$abs", std::span<const TERM>(), PREDICATE_NAMES::TYPE_IDB));
    PlanAtoms.goal = GATOM(ATOM("$goal", std::span<const TERM>(), PREDICATE_NAMES::TYPE_IDB));
}

} // namespace kex
