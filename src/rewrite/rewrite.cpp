#include "rewrite/rewrite.h"

#include <algorithm>
#include <cassert>

namespace kex {

namespace {

class BASIC_REWRITING {
public:
    BASIC_REWRITING(const REWRITE_SETTINGS &settings, PROGRAM_SHAPE &shape)
        : settings(settings), shape(shape) {}

    void rules(RULES &rules, CONSTRAINTS &constraints);
    bool constraints(CONSTRAINTS &constraints);
    void weakConstraints(const WEAKCONSTRAINTS &weakConstraints);

private:
    // A predicate that nothing defines, as far as the pass may know.
    bool undefined(const LITERAL &l) const {
        return !settings.factsFollow && l.atom.getType() == PREDICATE_NAMES::TYPE_UNKNOWN;
    }
    bool deletes(const LITERAL &l) const {
        return settings.basicRewrite && settings.deleteRules && undefined(l);
    }
    bool drops(const LITERAL &l) const { return settings.basicRewrite && undefined(l); }
    void noteKind(const LITERAL &l) {
        PREDICATE_NAMES::TYPE kind = l.atom.getType();
        shape.hasBuiltins |= kind == PREDICATE_NAMES::TYPE_BUILTIN;
        shape.hasAggregates |= kind == PREDICATE_NAMES::TYPE_AGGREGATE;
    }
    // Whether the walk over the positive part meets a literal that deletes the statement;
    // the literals before it have set their flags.
    bool positivePartFails(const CONJUNCTION &body) {
        for (auto l = body.pos_begin(); l != body.pos_end(); ++l) {
            if (deletes(*l)) return true;
            noteKind(*l);
        }
        return false;
    }
    void noteQueryRule(const RULE &r);
    // Removes the head atoms that occur negated in the body.
    static void reduceHead(DISJUNCTION &head, const CONJUNCTION &body);

    const REWRITE_SETTINGS &settings;
    PROGRAM_SHAPE &shape;
};

// Deletion by the last element: the one now in slot i is the next to examine.
template <class T>
void swapWithLast(std::vector<T> &v, size_t i) {
    assert(i < v.size());
    if (i + 1 != v.size()) v[i] = std::move(v.back());
    v.pop_back();
}

void BASIC_REWRITING::noteQueryRule(const RULE &r) {
    if (shape.queryRuleRemoved || !r.head) return;
    shape.queryRuleRemoved = std::any_of(r.head->begin(), r.head->end(),
                                         [](const ATOM &a) { return a.getName() == "#query"; });
}

void BASIC_REWRITING::reduceHead(DISJUNCTION &head, const CONJUNCTION &body) {
    auto negated = [&](const ATOM &a) {
        return std::any_of(body.neg_begin(), body.neg_end(),
                           [&](const LITERAL &l) { return l.atom == a; });
    };
    head.atoms.erase(std::remove_if(head.begin(), head.end(), negated), head.end());
}

void BASIC_REWRITING::rules(RULES &rules, CONSTRAINTS &constraints) {
    for (size_t i = 0; i < rules.size();) {
        RULE &r = rules[i];
        if (!r.body) {
            ++i;
            continue;
        }
        CONJUNCTION &body = *r.body;
        if (positivePartFails(body)) {
            noteQueryRule(r);
            swapWithLast(rules, i);
            continue;
        }
        for (size_t j = body.firstNegative(); j < body.size();) {
            if (drops(body[j])) {
                body.erase(j);
                continue;
            }
            noteKind(body[j]);
            shape.hasNegativeLiterals = true;
            ++j;
        }
        if (!settings.basicRewrite) {
            ++i;
            continue;
        }
        if (body.empty()) {
            // Every literal was a negated undefined predicate: the head holds unconditionally.
            r.body.reset();
            ++i;
            continue;
        }
        if (settings.wellFounded) {
            ++i;
            continue;
        }
        assert(r.head);
        reduceHead(*r.head, body);
        if (r.head->empty()) {
            constraints.emplace_back(std::move(body));
            swapWithLast(rules, i);
            continue;
        }
        ++i;
    }
}

bool BASIC_REWRITING::constraints(CONSTRAINTS &constraints) {
    for (size_t i = 0; i < constraints.size();) {
        CONSTRAINT &c = constraints[i];
        if (positivePartFails(c)) {
            swapWithLast(constraints, i);
            continue;
        }
        // Under "-instantiate" a constraint that would lose every literal stays as it is:
        // instantiation writes it as the constraint that no interpretation satisfies.
        bool keep =
            settings.instantiate && c.positiveSize() == 0 &&
            std::all_of(c.neg_begin(), c.neg_end(), [&](const LITERAL &l) { return drops(l); });
        for (size_t j = c.firstNegative(); j < c.size();) {
            if (!keep && drops(c[j])) {
                c.erase(j);
                continue;
            }
            noteKind(c[j]);
            // The one-literal constraint of a ground query does not count as negation.
            if (!c.internal || c.size() > 1) shape.hasNegativeLiterals = true;
            ++j;
        }
        if (settings.basicRewrite && c.empty()) return false;
        ++i;
    }
    return true;
}

void BASIC_REWRITING::weakConstraints(const WEAKCONSTRAINTS &weakConstraints) {
    for (const WEAKCONSTRAINT &w : weakConstraints)
        std::for_each(w.pos_begin(), w.pos_end(), [&](const LITERAL &l) { noteKind(l); });
}

} // namespace

BASIC_REWRITING_RESULT BasicRewriting(RULES &rules, CONSTRAINTS &constraints,
                                      const WEAKCONSTRAINTS &weakConstraints,
                                      const REWRITE_SETTINGS &settings, PROGRAM_SHAPE &shape) {
    shape.hasBuiltins = shape.hasAggregates = shape.hasNegativeLiterals = false;
    BASIC_REWRITING pass(settings, shape);
    pass.rules(rules, constraints);
    if (!pass.constraints(constraints)) return REWRITING_NO_ANSWER_SET;
    pass.weakConstraints(weakConstraints);
    return REWRITING_DONE;
}

} // namespace kex
