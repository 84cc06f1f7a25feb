// Projection of body variables.
//
// Per rule or constraint: count, for every variable, the positive ordinary literals it occurs
// in, with any other occurrence (head, negative literal, builtin, aggregate) counting as two.
// A variable of count one is local to its literal. The first pass replaces each literal with a
// local variable by an auxiliary atom over its other arguments, taking along every builtin
// over the literal's variables; the second pass pushes builtins into the remaining positive
// literals that bind all their variables. The body is then rebuilt: auxiliary atoms first, then
// the literals and builtins no auxiliary rule took.
//
// An auxiliary predicate's name describes the projection: the literal's predicate, each
// argument position that is projected away, constant or repeated, and each builtin taken with
// the positions of its variables in the literal. Equal names mean equal projections, so a name
// already in the predicate table already has its rule. Predicates and symbolic constants are
// written by their interning index, so that no text of the user's can make two different
// projections read alike; the driver renames these predicates before anything is printed.
#include "rewrite/rewrite.h"

#include "model/aggregate.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace kex {

namespace {

constexpr uint32_t NO_LITERAL = ~0u;

class PROJECTION {
public:
    explicit PROJECTION(RULES &rules) : rules(rules) {}

    // Rewrites the body of a rule (head given) or a constraint (head null) and appends the
    // auxiliary rules it needs to the rules.
    void project(const DISJUNCTION *head, CONJUNCTION &body);
    // Appends the auxiliary rules of the last body.
    void flush() {
        for (RULE &r : pending)
            rules.push_back(std::move(r));
        pending.clear();
    }

private:
    // Records the variables of a place that is not a positive ordinary literal; false for a
    // function term, which leaves the rule alone.
    bool share(std::span<const TERM> terms);
    bool countVariables(const DISJUNCTION *head, const CONJUNCTION &body);
    void projectLocalVariables(const CONJUNCTION &body);
    void pushDownBuiltins(const CONJUNCTION &body);
    // Ends the literal's turn: no variable has a position any more.
    void clearPositions(const ATOM &l);
    // Appends each builtin of the body all of whose variables occur in the current literal:
    // first the literal's description when one is given, then the builtin's own.
    bool takeBuiltins(const CONJUNCTION &body, const std::string *literalDescription,
                      std::string &name, CONJUNCTION &auxBody);
    // The literal that the auxiliary atom stands for, its rule made when the name is new.
    void makeAuxiliary(std::string &name, std::span<const TERM> arguments, const LITERAL &l,
                       CONJUNCTION &auxBody);

    RULES &rules;
    std::vector<RULE> pending; // auxiliary rules of the current body, appended at its end

    // Scratch of the current body.
    uint32_t count[MAX_VARIABLES];     // occurrences, places other than positive literals as 2
    uint32_t countedBy[MAX_VARIABLES]; // the literal that counted the variable last
    uint32_t position[MAX_VARIABLES];  // 1-based position in the current literal; 0 = none
    std::vector<char> done;            // by body position: taken into an auxiliary rule
    std::vector<LITERAL> auxiliaries;  // the auxiliary atoms in the order made
};

void appendConstant(std::string &name, size_t k, const TERM &t) {
    name += std::to_string(k);
    name += '=';
    if (t.isInt()) {
        name += "int[";
        name += std::to_string(t.getInt());
    } else {
        name += "str[";
        name += std::to_string(t.value);
    }
    name += ']';
}

bool isBuiltin(const LITERAL &l) {
    return l.atom.getType() == PREDICATE_NAMES::TYPE_BUILTIN;
}

bool PROJECTION::share(std::span<const TERM> terms) {
    for (const TERM &t : terms) {
        if (t.isFunction()) return false;
        if (t.isVar()) count[t.value] = 2;
    }
    return true;
}

bool PROJECTION::countVariables(const DISJUNCTION *head, const CONJUNCTION &body) {
    std::fill(std::begin(count), std::end(count), 0);
    std::fill(std::begin(countedBy), std::end(countedBy), NO_LITERAL);
    if (head)
        for (const ATOM &a : *head)
            if (!share(a.getParams())) return false;
    for (uint32_t j = 0; j < body.size(); ++j) {
        const LITERAL &l = body[j];
        if (isBuiltin(l)) {
            if (!share(l.atom.getParams())) return false;
        } else if (l.atom.isAggregate()) {
            const AGGREGATEATOM &a = l.atom.getAggregate();
            TERM guards[] = {a.lowerGuard, a.upperGuard};
            if (!share(guards)) return false;
            for (const LITERAL &inner : a.getFunction().conjunction)
                if (!share(inner.atom.getParams())) return false;
        } else if (l.negative) {
            if (!share(l.atom.getParams())) return false;
        } else {
            for (const TERM &t : l.atom.getParams()) {
                if (t.isFunction()) return false;
                if (!t.isVar() || countedBy[t.value] == j) continue;
                countedBy[t.value] = j;
                ++count[t.value];
            }
        }
    }
    return true;
}

void PROJECTION::clearPositions(const ATOM &l) {
    for (const TERM &t : l.getParams())
        if (t.isVar()) position[t.value] = 0;
}

bool PROJECTION::takeBuiltins(const CONJUNCTION &body, const std::string *literalDescription,
                              std::string &name, CONJUNCTION &auxBody) {
    bool took = false;
    std::string description;
    for (size_t b = 0; b < body.size(); ++b) {
        const LITERAL &builtin = body[b];
        if (!isBuiltin(builtin)) continue;
        description.clear();
        bool inLiteral = true;
        std::span<const TERM> params = builtin.atom.getParams();
        for (size_t p = 0; p < params.size() && inLiteral; ++p) {
            const TERM &t = params[p];
            if (!t.isVar()) {
                description += ",[";
                appendConstant(description, p + 1, t);
                description += ']';
            } else if (position[t.value] == 0) {
                inLiteral = false;
            } else {
                description += ',';
                description += std::to_string(position[t.value]);
            }
        }
        if (!inLiteral) continue;
        if (literalDescription) name += *literalDescription;
        if (builtin.negative) name += '_';
        name += builtin.atom.getName();
        name += description;
        auxBody.add(builtin);
        done[b] = 1;
        took = true;
    }
    return took;
}

void PROJECTION::makeAuxiliary(std::string &name, std::span<const TERM> arguments, const LITERAL &l,
                               CONJUNCTION &auxBody) {
    name += '"';
    bool exists = ATOM::Predicates().find(name).second;
    ATOM aux(name, arguments, PREDICATE_NAMES::TYPE_IDB);
    if (!exists) {
        auxBody.add(l);
        pending.emplace_back(DISJUNCTION(std::vector<ATOM>{aux}), std::move(auxBody));
    }
    auxiliaries.emplace_back(std::move(aux), false);
}

void PROJECTION::projectLocalVariables(const CONJUNCTION &body) {
    std::vector<TERM> kept;
    for (uint32_t v = 0; v < MAX_VARIABLES; ++v) {
        if (count[v] != 1) continue;
        uint32_t j = countedBy[v];
        assert(j < body.size() && !body[j].negative);
        if (done[j]) continue;
        done[j] = 1;
        const LITERAL &l = body[j];
        std::string name = "\"_" + std::to_string(l.atom.getIndex());
        kept.clear();
        std::span<const TERM> params = l.atom.getParams();
        for (size_t k = 1; k <= params.size(); ++k) {
            const TERM &t = params[k - 1];
            if (!t.isVar()) {
                name += ",[";
                appendConstant(name, k, t);
                name += ']';
                continue;
            }
            uint32_t previous = position[t.value];
            if (count[t.value] == 1) {
                name += ',';
                name += std::to_string(k);
                if (previous != 0) name += '=' + std::to_string(previous);
            } else {
                if (previous != 0)
                    name += ",[" + std::to_string(k) + '=' + std::to_string(previous) + ']';
                kept.push_back(t);
            }
            position[t.value] = static_cast<uint32_t>(k);
        }
        CONJUNCTION auxBody;
        takeBuiltins(body, nullptr, name, auxBody);
        clearPositions(l.atom);
        makeAuxiliary(name, kept, l, auxBody);
    }
}

void PROJECTION::pushDownBuiltins(const CONJUNCTION &body) {
    std::string description;
    for (size_t j = 0; j < body.positiveSize(); ++j) {
        const LITERAL &l = body[j];
        if (done[j] || isBuiltin(l) || l.atom.isAggregate() || !l.atom.hasParams()) continue;
        // The literal's own description: constants and repeated variables only.
        description.clear();
        std::span<const TERM> params = l.atom.getParams();
        for (size_t k = 1; k <= params.size(); ++k) {
            const TERM &t = params[k - 1];
            if (!t.isVar()) {
                description += ",[";
                appendConstant(description, k, t);
                description += ']';
                continue;
            }
            if (uint32_t previous = position[t.value]; previous != 0)
                description += ",[" + std::to_string(k) + '=' + std::to_string(previous) + ']';
            position[t.value] = static_cast<uint32_t>(k);
        }
        std::string name = "\"_" + std::to_string(l.atom.getIndex());
        CONJUNCTION auxBody;
        bool took = takeBuiltins(body, &description, name, auxBody);
        clearPositions(l.atom);
        if (!took) continue;
        done[j] = 1;
        makeAuxiliary(name, params, l, auxBody);
    }
}

void PROJECTION::project(const DISJUNCTION *head, CONJUNCTION &body) {
    unsigned candidates = 0;
    for (auto l = body.pos_begin(); l != body.pos_end() && candidates < 2; ++l)
        if (!isBuiltin(*l)) ++candidates;
    if (candidates < 2) return;
    if (!countVariables(head, body)) return;

    std::fill(std::begin(position), std::end(position), 0);
    done.assign(body.size(), 0);
    auxiliaries.clear();
    projectLocalVariables(body);
    if (std::any_of(body.begin(), body.end(), isBuiltin)) pushDownBuiltins(body);
    if (auxiliaries.empty()) return;

    CONJUNCTION rebuilt;
    rebuilt.reserve(auxiliaries.size() + body.size());
    for (LITERAL &aux : auxiliaries)
        rebuilt.add(std::move(aux));
    for (size_t j = 0; j < body.size(); ++j)
        if (!done[j]) rebuilt.add(body[j]);
    body = std::move(rebuilt);
}

} // namespace

void ProjectionRewriting(RULES &rules) {
    PROJECTION projection(rules);
    size_t count = rules.size();
    for (size_t i = 0; i < count; ++i) {
        RULE &r = rules[i];
        if (r.body) projection.project(r.head.get(), *r.body);
        // Appended only now: a new rule may move the vector, and r with it.
        projection.flush();
    }
}

void ProjectionRewriting(CONSTRAINTS &constraints, RULES &rules) {
    PROJECTION projection(rules);
    for (CONSTRAINT &c : constraints) {
        projection.project(nullptr, c);
        projection.flush();
    }
}

} // namespace kex
