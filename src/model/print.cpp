// The program-syntax printers of terms, atoms, aggregates, rules and constraints.
#include "model/aggregate.h"
#include "model/atom.h"
#include "model/cost.h"
#include "model/output.h"
#include "model/rule.h"
#include "model/term.h"

#include <charconv>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace kex {

// Appends a term that is not a function term.
static void appendSimpleTerm(std::string &buf, const TERM &t) {
    char digits[16];
    switch (t.kind) {
    case TERM_VARIABLE: {
        buf += '_';
        auto r = std::to_chars(digits, digits + sizeof digits, t.value);
        buf.append(digits, r.ptr);
        return;
    }
    case TERM_CONSTANT:
        buf += t.getName();
        return;
    case TERM_INTEGER: {
        auto r = std::to_chars(digits, digits + sizeof digits, t.getInt());
        buf.append(digits, r.ptr);
        return;
    }
    case TERM_NULLCONST:
    default:
        buf += "NullConst";
        return;
    }
}

// Appends a term in program syntax. Atoms are formatted into one buffer and written at once:
// a model or a residual program is millions of atoms, and a stream insertion per term costs
// several times the formatting. Function terms nest as deep as "-maxfuncnesting=" lets them,
// so they are walked with a stack of their own, not by recursion. A function term without
// arguments (the Skolem term of an atom with no other argument) prints as its functor alone,
// a name the reader accepts.
static void appendTerm(std::string &buf, const TERM &root) {
    if (!root.isFunction()) {
        appendSimpleTerm(buf, root);
        return;
    }
    struct FRAME {
        const TERM *next, *end;
        bool first;
    };
    static auto *frames = new std::vector<FRAME>();
    std::vector<FRAME> &stack = *frames;
    stack.clear();
    auto enter = [&](const TERM &t) {
        if (!t.isFunction()) {
            appendSimpleTerm(buf, t);
            return;
        }
        const FUNCTION_TERM &f = t.getFunction();
        buf += f.getFunctorName();
        std::span<const TERM> args = f.getArgs();
        if (args.empty()) return;
        buf += '(';
        stack.push_back(FRAME{args.data(), args.data() + args.size(), true});
    };
    enter(root);
    while (!stack.empty()) {
        FRAME &top = stack.back();
        if (top.next == top.end) {
            buf += ')';
            stack.pop_back();
            continue;
        }
        if (!top.first) buf += ',';
        top.first = false;
        const TERM &t = *top.next++;
        enter(t); // may grow the stack: top is not used after this
    }
}

static std::string &printBuffer() {
    static auto *buffer = new std::string();
    return *buffer;
}

static std::ostream &writeBuffer(std::ostream &out, const std::string &buf) {
    return out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

// An atom's name and, unless there are none, its arguments in parentheses.
static std::ostream &writeAtom(std::ostream &out, const std::string &name,
                               std::span<const TERM> args) {
    std::string &buf = printBuffer();
    buf.clear();
    buf += name;
    if (!args.empty()) {
        buf += '(';
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) buf += ',';
            appendTerm(buf, args[i]);
        }
        buf += ')';
    }
    return writeBuffer(out, buf);
}

std::ostream &TERM::printTo(std::ostream &out) const {
    std::string &buf = printBuffer();
    buf.clear();
    appendTerm(buf, *this);
    return writeBuffer(out, buf);
}

std::ostream &operator<<(std::ostream &out, const TERM &t) {
    return t.printTo(out);
}

static void printGuard(std::ostream &out, const TERM &guard) {
    if (guard.isVar() || guard.isInt()) guard.printTo(out);
}

std::ostream &operator<<(std::ostream &out, const AGGREGATEATOM &a) {
    const AGGREGATEFUNCTION &f = a.getFunction();
    printGuard(out, a.lowerGuard);
    out << (a.lowerInclusive ? " <= " : " < ");
    if (const char *name = aggregateName(f.kind)) out << name;
    out << '{';
    const AGGREGATESET &set = f.getGroundSet();
    if (!set.empty()) {
        bool first = true;
        for (const AGGREGATE_ELEMENT &e : set) {
            if (!first) out << ',';
            first = false;
            out << '<' << e.value << ':' << e.atom.getAtom() << '>';
        }
    } else {
        print_list(out, f.variables.begin(), f.variables.end(), ",");
        out << " : ";
        if (!f.conjunction.empty()) out << f.conjunction[0].atom;
    }
    out << '}';
    out << (a.upperInclusive ? " <= " : " < ");
    printGuard(out, a.upperGuard);
    return out;
}

std::ostream &operator<<(std::ostream &out, const ATOM &a) {
    if (a.isAggregate()) return out << a.getAggregate();
    return writeAtom(out, a.getName(), a.getParams());
}

std::ostream &ATOM::printWithoutObjectID(std::ostream &out) const {
    if (aggregate) return out << *this;
    std::span<const TERM> params = getParams();
    if (!params.empty() && occursComplementary()) params = params.subspan(1);
    return writeAtom(out, getName(), params);
}

std::ostream &printGround(std::ostream &out, const GATOM &g) {
    const ATOM &a = g.getAtom();
    if (OptionPrintSATlike && !a.isAggregate()) return out << g.index;
    return out << a;
}

std::ostream &operator<<(std::ostream &out, const LITERAL &l) {
    if (l.negative) out << "not ";
    return out << l.atom;
}

std::ostream &operator<<(std::ostream &out, const GLITERAL &l) {
    if (l.negative) out << "not ";
    printGround(out, l.atom);
    return out;
}

std::ostream &operator<<(std::ostream &out, const CONJUNCTION &c) {
    return print_list(out, c.begin(), c.end(), ", ");
}

std::ostream &operator<<(std::ostream &out, const GCONJUNCTION &c) {
    return print_list(out, c.begin(), c.end(), ", ");
}

template <class A, class L>
static std::ostream &printRule(std::ostream &out, const TRULE<A, L> &r) {
    if (r.head) {
        bool first = true;
        for (const A &a : *r.head) {
            if (!first) out << " v ";
            first = false;
            if constexpr (std::is_same_v<A, GATOM>)
                printGround(out, a);
            else
                out << a;
        }
    }
    if (r.body) out << " :- " << *r.body;
    return out << '.';
}

std::ostream &operator<<(std::ostream &out, const RULE &r) {
    return printRule(out, r);
}
std::ostream &operator<<(std::ostream &out, const GRULE &r) {
    return printRule(out, r);
}

std::ostream &operator<<(std::ostream &out, const CONSTRAINT &c) {
    return out << ":- " << c.getBody() << '.';
}

std::ostream &operator<<(std::ostream &out, const GCONSTRAINT &c) {
    return out << ":- " << c.getBody() << '.';
}

// A weight in thousandths prints like a cost entry (2, 1.500), so that printed weak
// constraints read back with the same weight.
static void printWeight(std::ostream &out, const TERM &w) {
    if (w.isVar()) {
        w.printTo(out);
    } else if (w.isInt()) {
        printThousandths(out, w.value);
    }
}

static void printLevel(std::ostream &out, const TERM &l) {
    if (l.isVar() || l.isInt()) l.printTo(out);
}

template <class L>
static std::ostream &printWeak(std::ostream &out, const TWEAKCONSTRAINT<L> &c) {
    out << ":~ " << c.getBody() << ". [";
    printWeight(out, c.weight);
    out << ':';
    printLevel(out, c.level);
    return out << ']';
}

std::ostream &operator<<(std::ostream &out, const WEAKCONSTRAINT &c) {
    return printWeak(out, c);
}
std::ostream &operator<<(std::ostream &out, const GWEAKCONSTRAINT &c) {
    return printWeak(out, c);
}

} // namespace kex
