// Small builders for program fragments in unit tests that run without the reader: atoms,
// literals, rules and constraints in term form and in ground form.
#pragma once

#include "model/aggregate.h"
#include "model/atom.h"
#include "model/gatom.h"
#include "model/output.h"
#include "model/program.h"
#include "model/rule.h"
#include "support/print.h"
#include "support/scoped.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kex::test {

inline TERM c(std::string_view name) {
    return TERM(name);
}
inline TERM v(unsigned number) {
    return TERM::variable(number);
}
inline TERM i(int value) {
    return TERM::integer(value);
}

// An atom of a predicate defined by rules, unless another kind is given (TYPE_UNKNOWN leaves
// the kind to whatever defines the predicate first).
inline ATOM atom(std::string_view pred, std::vector<TERM> args = {},
                 PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::TYPE_IDB) {
    return ATOM(pred, std::span<const TERM>(args), kind);
}
inline LITERAL pos(const ATOM &a) {
    return LITERAL(a, false);
}
inline LITERAL neg(const ATOM &a) {
    return LITERAL(a, true);
}

inline CONJUNCTION conjunction(const std::vector<LITERAL> &literals) {
    CONJUNCTION c;
    for (const LITERAL &l : literals)
        c.add(l);
    return c;
}

// A rule; an empty body list makes a rule without body.
inline RULE rule(std::vector<ATOM> head, const std::vector<LITERAL> &body = {}) {
    DISJUNCTION h{std::move(head)};
    if (body.empty()) return RULE(std::move(h));
    return RULE(std::move(h), conjunction(body));
}
// A rule without head.
inline RULE headless(const std::vector<LITERAL> &body) {
    RULE r;
    r.body = std::make_unique<CONJUNCTION>(conjunction(body));
    return r;
}
inline CONSTRAINT constraint(const std::vector<LITERAL> &body) {
    return CONSTRAINT(conjunction(body));
}

// Ground forms.
inline GATOM gatom(const ATOM &a) {
    return GATOM(a);
}
inline GLITERAL gpos(GATOM a) {
    return GLITERAL(a, false);
}
inline GLITERAL gneg(GATOM a) {
    return GLITERAL(a, true);
}
inline GCONJUNCTION gconjunction(std::initializer_list<GLITERAL> literals) {
    GCONJUNCTION c;
    for (const GLITERAL &l : literals)
        c.add(l);
    return c;
}
inline GRULE grule(std::initializer_list<GATOM> head, std::initializer_list<GLITERAL> body = {}) {
    GDISJUNCTION h{std::vector<GATOM>(head)};
    if (body.size() == 0) return GRULE(std::move(h));
    return GRULE(std::move(h), gconjunction(body));
}
inline GCONSTRAINT gconstraint(std::initializer_list<GLITERAL> body) {
    return GCONSTRAINT(gconjunction(body));
}

// The text between spaces.
inline std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}
// The parts of s between the separators by, each trimmed.
inline std::vector<std::string_view> splitTrimmed(std::string_view s, std::string_view by) {
    std::vector<std::string_view> parts;
    for (size_t at; (at = s.find(by)) != std::string_view::npos; s.remove_prefix(at + by.size()))
        parts.push_back(trimSpaces(s.substr(0, at)));
    parts.push_back(trimSpaces(s));
    return parts;
}
// A ground body "b, not c", its atoms named through atomOf.
template <class ATOM_OF>
GCONJUNCTION groundBody(std::string_view s, ATOM_OF atomOf) {
    GCONJUNCTION b;
    for (std::string_view l : splitTrimmed(s, ","))
        b.add(l.rfind("not ", 0) == 0 ? gneg(atomOf(trimSpaces(l.substr(4)))) : gpos(atomOf(l)));
    return b;
}
// One ground statement without its full stop: "h1 v h2 :- b, not c." into rules, ":- b." into
// constraints.
template <class ATOM_OF, class RULES, class CONSTRAINTS>
void groundStatement(std::string_view s, ATOM_OF atomOf, RULES &rules, CONSTRAINTS &constraints) {
    if (s.rfind(":-", 0) == 0) {
        constraints.emplace_back(groundBody(s.substr(2), atomOf));
        return;
    }
    std::vector<std::string_view> parts = splitTrimmed(s, ":-");
    std::vector<GATOM> head;
    for (std::string_view h : splitTrimmed(parts[0], " v "))
        head.push_back(atomOf(h));
    if (parts.size() == 1)
        rules.emplace_back(GDISJUNCTION(std::move(head)));
    else
        rules.emplace_back(GDISJUNCTION(std::move(head)), groundBody(parts[1], atomOf));
}

// The aggregate predicate of a kind, e.g. "#count".
inline uint32_t aggregatePredicate(unsigned kind) {
    return static_cast<uint32_t>(
        ATOM::Predicates().add(aggregateName(kind), 0, PREDICATE_NAMES::TYPE_AGGREGATE).first);
}

// An aggregate atom lower <= #kind{variables : conjunction} <= upper, both guards inclusive.
inline ATOM aggregate(unsigned kind, std::vector<TERM> variables,
                      std::initializer_list<LITERAL> literals, TERM lower, TERM upper) {
    AGGREGATEPRED pred;
    pred.kind = kind;
    pred.variables = std::move(variables);
    pred.conjunction = conjunction(literals);
    return ATOM(aggregatePredicate(kind), new AGGREGATEATOM(AGGREGATEFUNCTION::create(pred), lower,
                                                            true, upper, true, false));
}

// A ground aggregate atom over the given elements (value, ground atom), kept as its own set.
inline ATOM groundAggregate(unsigned kind, const ATOM &inner,
                            std::initializer_list<AGGREGATE_ELEMENT> elements, TERM lower,
                            TERM upper) {
    ATOM a = aggregate(kind, {v(0)}, {pos(inner)}, lower, upper);
    for (const AGGREGATE_ELEMENT &e : elements)
        a.getAggregate().getFunction().ownSet().insert(e);
    return a;
}

} // namespace kex::test
