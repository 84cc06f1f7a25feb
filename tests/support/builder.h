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
