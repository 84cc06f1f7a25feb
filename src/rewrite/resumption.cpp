#include "rewrite/resumption.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <string_view>

namespace kex {

namespace {

// Literals that the abstraction keeps: positive ones over ordinary predicates.
bool keeps(const LITERAL &l) {
    return !l.negative && !l.atom.isAggregate() && !l.atom.isBuiltin();
}

bool isListed(const TERM &t, const std::vector<TERM> *existVars) {
    if (!t.isVar() || existVars == nullptr) return false;
    return std::find(existVars->begin(), existVars->end(), t) != existVars->end();
}

void appendPredicate(std::string &out, uint32_t predicate) {
    out += 'q';
    out += std::to_string(predicate);
    out += "_RSMP";
}

// The written form of a rule term. Every term but a head function term becomes a variable of
// the abstract program; the prefixes keep variables, constants, integers and function terms
// apart, so two different terms never share a name.
std::string ruleTerm(const TERM &t, bool inHead) {
    switch (t.kind) {
    case TERM_VARIABLE:
        return "X_" + std::to_string(t.value);
    case TERM_CONSTANT:
        return "Xc_" + std::to_string(t.value);
    case TERM_INTEGER:
        return "Xi_" + std::to_string(t.value);
    case TERM_FUNCTION:
        // A null (or any function term) in a head is a constant distinct from the critical one.
        if (inHead) return "fn" + std::to_string(t.getFunction().functor) + "_RSMP";
        return "Xf_" + std::to_string(t.value);
    default:
        return "Xn_";
    }
}

// The written form of a query term: variables by number, every other term by its kind and
// value.
std::string queryTerm(const TERM &t) {
    switch (t.kind) {
    case TERM_VARIABLE:
        return "X_" + std::to_string(t.value);
    case TERM_CONSTANT:
        return "Y_" + std::to_string(t.value);
    case TERM_INTEGER:
        return "Yi_" + std::to_string(t.value);
    case TERM_FUNCTION:
        return "Yf_" + std::to_string(t.value);
    default:
        return "Yn_";
    }
}

// p(a1,...,an) with the arguments already written, or p alone without arguments.
void appendAtom(std::string &out, uint32_t predicate, const std::vector<std::string> &args) {
    appendPredicate(out, predicate);
    if (args.empty()) return;
    out += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        out += args[i];
    }
    out += ')';
}

void appendJoined(std::string &out, const std::vector<std::string> &parts, std::string_view sep) {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
}

// One abstract rule per head atom: a disjunction derives each of its atoms in some answer set,
// so deriving all of them can only raise the level, and the abstract program stays positive
// and free of disjunction; the child decides it by instantiation alone.
void appendRule(std::string &out, const RULE &rule) {
    if (!rule.head || rule.head->empty()) return;
    std::vector<std::string> body;
    std::set<std::string> bound;
    std::vector<std::string> args;
    if (rule.body) {
        for (const LITERAL &l : *rule.body) {
            if (!keeps(l)) continue;
            args.clear();
            for (const TERM &t : l.atom.getParams()) {
                args.push_back(ruleTerm(t, false));
                bound.insert(args.back());
            }
            std::string atom;
            appendAtom(atom, l.atom.getIndex(), args);
            body.push_back(std::move(atom));
        }
    }
    const size_t written = body.size();
    std::vector<std::string> unbound;
    for (const ATOM &a : *rule.head) {
        args.clear();
        unbound.clear();
        for (const TERM &t : a.getParams()) {
            args.push_back(ruleTerm(t, true));
            if (t.isFunction()) continue;
            if (!bound.count(args.back()) &&
                std::find(unbound.begin(), unbound.end(), args.back()) == unbound.end())
                unbound.push_back(args.back());
        }
        appendAtom(out, a.getIndex(), args);
        body.resize(written);
        for (const std::string &v : unbound)
            body.push_back("const_RSMP(" + v + ")");
        if (!body.empty()) {
            out += " :- ";
            appendJoined(out, body, ",");
        }
        out += ".\n";
    }
}

} // namespace

int computeResumptionLevel(const CONJUNCTION &query, const std::vector<TERM> *existVars) {
    if (existVars == nullptr || existVars->empty()) return 0;
    std::set<TERM> listed;
    for (const TERM &t : *existVars)
        if (t.isVar()) listed.insert(t);
    // For each listed variable, the literals (counting those with arguments) it occurs in.
    std::vector<std::set<unsigned>> literalsOf(listed.size());
    unsigned literal = 0;
    for (const LITERAL &l : query) {
        std::span<const TERM> params = l.atom.getParams();
        if (params.empty()) continue;
        for (const TERM &t : params) {
            auto it = listed.find(t);
            if (it != listed.end())
                literalsOf[static_cast<size_t>(std::distance(listed.begin(), it))].insert(literal);
        }
        ++literal;
    }
    int needed = 0;
    for (const std::set<unsigned> &s : literalsOf)
        if (s.size() != 1) ++needed;
    return needed;
}

std::string createInputProgram(const RULES &rules) {
    std::string out;
    for (const RULE &r : rules)
        appendRule(out, r);
    return out;
}

std::string createInputData() {
    std::string out;
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    for (size_t p = 0; p < predicates.size(); ++p) {
        PREDICATE_NAMES::TYPE kind = predicates.type[p];
        if (kind == PREDICATE_NAMES::TYPE_BUILTIN || kind == PREDICATE_NAMES::TYPE_AGGREGATE)
            continue;
        appendPredicate(out, static_cast<uint32_t>(p));
        if (unsigned arity = predicates.arity[p]; arity != 0) {
            out += '(';
            for (unsigned i = 0; i < arity; ++i)
                out += i ? ",1" : "1";
            out += ')';
        }
        out += ".\n";
    }
    out += "const_RSMP(1).\n";
    return out;
}

std::string createRulesForRsmp(const CONJUNCTION &query, const std::vector<TERM> *existVars) {
    // The kept literals, written, and the distinct terms in order of first occurrence.
    std::vector<std::string> q;
    std::vector<TERM> terms;
    std::vector<std::string> args;
    for (const LITERAL &l : query) {
        if (!keeps(l)) continue;
        args.clear();
        for (const TERM &t : l.atom.getParams()) {
            args.push_back(queryTerm(t));
            if (std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(t);
        }
        std::string atom;
        appendAtom(atom, l.atom.getIndex(), args);
        q.push_back(std::move(atom));
    }

    std::string head = "all_RSMP";
    if (!terms.empty()) {
        std::vector<std::string> written;
        for (const TERM &t : terms)
            written.push_back(queryTerm(t));
        head += '(';
        appendJoined(head, written, ",");
        head += ')';
    }
    std::string out = head;
    std::vector<std::string> body = q;
    // Constants and answer variables stand for the critical constant; existential variables
    // and function terms may meet a null.
    for (const TERM &t : terms)
        if (!t.isFunction() && !isListed(t, existVars))
            body.push_back("const_RSMP(" + queryTerm(t) + ")");
    if (!body.empty()) {
        out += " :- ";
        appendJoined(out, body, ",");
    }
    out += ".\n\n";

    std::vector<TERM> ordered = terms;
    std::sort(ordered.begin(), ordered.end());
    std::string unpacked = head.substr(std::string_view("all_RSMP").size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        out += "allUnp_RSMP(f" + unpacked + "," + std::to_string(i) + ") :- " + head +
               ",not const_RSMP(" + queryTerm(ordered[i]) + ").\n";
    }
    out += "\nnumNull_RSMP(F,N) :- allUnp_RSMP(F,_), N = #count{A:allUnp_RSMP(F,A)}.\n";
    // A join on a null that no answer meets: the largest count is 0, not the maximum of nothing,
    // which would leave the child without an answer.
    out += "numNull_RSMP(none_RSMP,0).\n\n";
    out += "maxNull_RSMP(N1) :- N1 = #max{N:numNull_RSMP(F,N)}.\n\n";

    // An existential variable that joins two different literals. Negated and builtin literals
    // join as well: the answer of such a query can ask for a null to be given atoms that only
    // a later level builds. They only join; as conditions on the answers, written positively,
    // they would keep the answers whose atom holds over the critical instance and leave out
    // those that the positive literals need nulls for. The variable must occur in a kept
    // literal, which binds it in the rule below.
    std::set<TERM> joining;
    if (existVars != nullptr) {
        for (const TERM &v : *existVars) {
            if (!v.isVar() || std::find(terms.begin(), terms.end(), v) == terms.end()) continue;
            std::vector<const LITERAL *> in;
            for (const LITERAL &l : query) {
                if (l.atom.isAggregate()) continue;
                std::span<const TERM> params = l.atom.getParams();
                if (std::find(params.begin(), params.end(), v) == params.end()) continue;
                bool seen = false;
                for (const LITERAL *m : in)
                    seen |= *m == l;
                if (!seen) in.push_back(&l);
            }
            if (in.size() >= 2) joining.insert(v);
        }
    }
    for (const TERM &v : joining) {
        out += "notAtomic_RSMP :- ";
        appendJoined(out, q, ",");
        out += ",not const_RSMP(" + queryTerm(v) + ").\n";
    }
    out += "\nrsmp_RSMP(0) :- not notAtomic_RSMP.\n";
    out += "rsmp_RSMP(X) :- maxNull_RSMP(X), notAtomic_RSMP.\n";
    out += "rsmp_RSMP(X)?\n";
    return out;
}

std::string resumptionProgram(const std::vector<const RULES *> &rules, const CONJUNCTION &query,
                              const std::vector<TERM> *existVars) {
    std::string text;
    for (const RULES *r : rules) {
        assert(r != nullptr);
        text += createInputProgram(*r);
    }
    text += '\n';
    text += createInputData();
    text += '\n';
    text += createRulesForRsmp(query, existVars);
    text += '\n';
    return text;
}

} // namespace kex
