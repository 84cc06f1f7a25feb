// The reader of planning problems (".plan").
//
//     file        : { ("actions" | "fluents") ":" declaration { declaration }
//                   | ("initially" | "always") ":" law "." { law "." }
//                   | "goal" ":" literals "?" [ "(" NUMBER ")" ] }
//     declaration : atom [ "requires" literals ] [ "costs" cost [ "where" literals ] ] "."
//     law         : "caused" (atom | "false") conditions | atom
//                 | "nonexecutable" literals conditions | "forbidden" literals [ "after" literals ]
//                 | "executable" atom conditions | "inertial" literals conditions
//                 | "total" atom conditions | "default" literals | "noConcurrency" | "securePlan"
//     conditions  : [ "if" literals ] [ "after" literals ]
//     literals    : [ literal ] { "," literal }          (may be empty, may begin with ",")
//     literal     : ["not"] atom | builtin
//     atom        : ["-"] ID [ "(" term { "," term } ")" ]
//     term        : ID | NUMBER | "#maxint" | "_" | "time"
//
// Each statement is checked when it is complete, at the point where a one-token-lookahead
// parser would reduce it, so its messages quote the line of its last token. The first token
// that fits no rule gives one "syntax error"; the rest of the file is then skipped token by
// token, one error counted per token (the scanner still reports bad characters among them).
#include "frontends/plan/planning.h"
#include "parser/input.h"
#include "parser/parser.h"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace kex {

// The problem being read: processRule and processDecl fill it, and the parser and the rule printer
// read it back.
PLAN_PROBLEM PlanProblem;
PLAN_SETTINGS PlanSettings;

// Standard output is flushed first, so everything printed so far appears before the process ends.
// The optional exit hook sees the status first; if the hook returns, std::exit still ends the
// process.
void planExit(EXIT_STATUS status) {
    std::cout.flush();
    if (PlanSettings.exit != nullptr) PlanSettings.exit(status);
    std::exit(status);
}

// Flushing standard output before writing to standard error keeps the two streams in order. The
// call never returns, because planExit ends in std::exit.
void planRefuse(std::string_view message) {
    std::cout.flush();
    std::cerr << message << std::endl;
    planExit(EXIT_STATUS_ERROR);
}

// Both globals go back to their defaults and the check state is cleared. Without this, names from
// an earlier problem would still be declared, and redeclaring them would give "already in use".
void resetPlanning() {
    PlanProblem = PLAN_PROBLEM();
    PlanSettings = PLAN_SETTINGS();
    resetPlanChecks();
}

// A duplicate name returns false and leaves both the map and the order unchanged. The first arity
// given for a name is kept, and order lists names in the order they were first declared.
bool PLAN_NAMES::add(const std::string &name, unsigned arity) {
    if (!names.emplace(name, arity).second) return false;
    order.push_back(name);
    return true;
}

bool PLAN_NAMES::contains(std::string_view name) const {
    return names.find(name) != names.end();
}

namespace {

// Only one leading '-' is removed. Both "-on" and "on" find the declared name "on", while "--on"
// still looks for "-on".
std::string_view withoutNegation(std::string_view name) {
    if (!name.empty() && name[0] == '-') name.remove_prefix(1);
    return name;
}

} // namespace

bool PLAN_PROBLEM::isAction(std::string_view name) const {
    return actions.contains(withoutNegation(name));
}
bool PLAN_PROBLEM::isFluent(std::string_view name) const {
    return fluents.contains(withoutNegation(name));
}

// ---------------------------------------------------------------------------------------------
// Printing in source form

std::ostream &operator<<(std::ostream &out, const KATOM &atom) {
    // A negated atom with two parameters prints as "-on(a,b)". The parameters are separated by
    // commas without spaces.
    if (atom.negated) out << '-';
    out << atom.name;
    if (atom.hasParams()) {
        out << '(';
        for (size_t i = 0; i < atom.params.size(); ++i)
            out << (i ? "," : "") << atom.params[i];
        out << ')';
    }
    return out;
}

std::ostream &operator<<(std::ostream &out, const KLITERAL &literal) {
    if (literal.naf) out << "not ";
    return out << literal.atom;
}

// An empty list prints nothing, which is why callers print the keyword only when the list is
// non-empty.
std::ostream &print_list(std::ostream &out, const KLITERALS &literals) {
    for (size_t i = 0; i < literals.size(); ++i)
        out << (i ? "," : "") << literals[i];
    return out;
}

// The keyword comes from the head. Declarations print "fluents: " or "actions: " each time. Total
// rules print "total" for a fluent head and "executable" for an action head, since both kinds are
// stored with total set. A rule without a head prints "caused false".
std::ostream &operator<<(std::ostream &out, const KRULE &rule) {
    const PLAN_PROBLEM &p = PlanProblem;
    if (rule.head) {
        bool fluent = p.fluents.contains(rule.head->name);
        if (rule.decl)
            out << (fluent ? "fluents: " : "actions: ");
        else if (rule.total)
            out << (fluent ? "total " : "executable ");
        else
            out << "caused ";
        out << *rule.head;
    } else {
        out << "caused false";
    }
    // For a declaration the if part holds the "requires" literals, and its after part holds the
    // "where" literals, printed further down.
    if (!rule.ifPart.empty()) print_list(out << (rule.decl ? " requires " : " if "), rule.ifPart);
    if (!rule.decl) {
        if (!rule.afterPart.empty()) print_list(out << " after ", rule.afterPart);
        return out << '.';
    }
    if (rule.cost) {
        const std::string &cost = *rule.cost;
        // A cost is stored as "value:level", for example "5:1". While no declaration has given a
        // level, only the value is printed: "5:1" prints as "5".
        out << " costs " << (p.costLevelsUsed ? cost : cost.substr(0, cost.find(':')));
    }
    if (!rule.afterPart.empty()) print_list(out << " where ", rule.afterPart);
    return out << '.';
}

// ---------------------------------------------------------------------------------------------
// Statement constructors

void processRule(const KATOM *head, const KLITERALS *ifPart, const KLITERALS *afterPart,
                 bool total) {
    // A null list and an empty list count the same here. The checks run before the rule is built.
    PLAN_PROBLEM &p = PlanProblem;
    bool hasIf = ifPart && !ifPart->empty();
    bool hasAfter = afterPart && !afterPart->empty();
    // For example, "caused false." has no head, no if part and no after part.
    if (!head && !hasIf && !hasAfter) reportError("Empty rules not allowed");
    // p.init is true while reading an "initially" section.
    if (p.init && hasAfter) reportError("No dynamic rules allowed in initial section");
    // Total rules skip this check, because executable laws are stored as total rules whose head is
    // an action.
    if (head && !total && !p.fluents.contains(head->name))
        reportError("Only fluents can be caused");
    KRULE rule;
    // The rule takes the current section's init flag. Callers that need another value set p.init
    // around the call and then restore it.
    rule.init = p.init;
    rule.total = total;
    if (head) rule.head = *head;
    if (hasIf) rule.ifPart = *ifPart;
    if (hasAfter) rule.afterPart = *afterPart;
    p.krules.push_back(std::move(rule));
}

void processDecl(const KATOM &atom, const KLITERALS *requiresPart, const std::string *cost,
                 const KLITERALS *where) {
    PLAN_PROBLEM &p = PlanProblem;
    // declType is set by section(): 0 for "actions", 1 for "fluents".
    bool fluent = p.declType == 1;
    if (cost && fluent) reportError("Costs not allowed for fluents");
    // Every parameter must begin with an uppercase letter. move(X,Y) passes, while move(X,b) is
    // reported.
    for (const std::string &param : atom.params)
        if (param.empty() || param[0] < 'A' || param[0] > 'Z')
            reportError("Only variables allowed in action/fluent declaration");
    // Actions and fluents share one set of names, so a fluent cannot reuse an action's name.
    if (p.fluents.contains(atom.name) || p.actions.contains(atom.name))
        reportError("Action/Fluent name already in use");
    // The stored arity is one more than the parameter count: move(X,Y) is recorded with arity 3.
    // maxActionArity keeps the plain parameter count, which is 2 here.
    unsigned arity = static_cast<unsigned>(atom.params.size()) + 1;
    if (fluent) {
        p.fluents.add(atom.name, arity);
    } else {
        p.actions.add(atom.name, arity);
        if (arity - 1 > p.maxActionArity) p.maxActionArity = arity - 1;
    }
    KRULE decl;
    decl.decl = true;
    decl.total = true;
    // In language C, fluent declarations get init true and action declarations get init false.
    // Otherwise every declaration gets init true.
    decl.init = PlanSettings.languageC() ? fluent : true;
    decl.head = atom;
    if (requiresPart) decl.ifPart = *requiresPart;
    if (where) decl.afterPart = *where;
    if (cost) decl.cost = *cost;
    p.declarations.push_back(std::move(decl));
}

namespace {

// ---------------------------------------------------------------------------------------------
// Scanner

enum PLAN_TOKEN : int {
    T_END = 0,
    T_ERROR,
    T_ID,
    T_NUMBER,
    // keywords
    T_INITIALLY,
    T_GOAL,
    T_CAUSED,
    T_IF,
    T_AFTER,
    T_ACTIONS,
    T_FLUENTS,
    T_NONEXECUTABLE,
    T_EXECUTABLE,
    T_NOCONCURRENCY,
    T_SECUREPLAN,
    T_INERTIAL,
    T_ALWAYS,
    T_DEFAULT,
    T_REQUIRES,
    T_COSTS,
    T_WHERE,
    T_TOTAL,
    T_FORBIDDEN,
    T_TIME,
    T_FALSE,
    T_NOT,
    // punctuation
    T_COMMA,
    T_DOT,
    T_COLON,
    T_PLUS,
    T_TIMES,
    T_EQUAL,
    T_OPEN,
    T_CLOSE,
    T_QUERY,
    T_UNDERSCORE,
    T_EQUALEQUAL,
    T_NOTEQUAL,
    T_LESS,
    T_GREATER,
    T_LESS_OR_EQ,
    T_GREATER_OR_EQ,
    T_MAXINT,
    T_INT,
    T_SUCC,
    T_BAR,
    T_NEG,
};

// One text/token pair, used both for the keyword table and the punctuation table.
struct KEYWORD {
    std::string_view text;
    int token;
};

// A word matches only as a whole and only with this exact case. "False" and "non" are alternate
// spellings of false and not, and any word not listed becomes T_ID.
constexpr KEYWORD KEYWORDS[] = {
    {"initially", T_INITIALLY},
    {"goal", T_GOAL},
    {"caused", T_CAUSED},
    {"if", T_IF},
    {"after", T_AFTER},
    {"actions", T_ACTIONS},
    {"fluents", T_FLUENTS},
    {"nonexecutable", T_NONEXECUTABLE},
    {"executable", T_EXECUTABLE},
    {"noConcurrency", T_NOCONCURRENCY},
    {"securePlan", T_SECUREPLAN},
    {"inertial", T_INERTIAL},
    {"always", T_ALWAYS},
    {"default", T_DEFAULT},
    {"requires", T_REQUIRES},
    {"costs", T_COSTS},
    {"where", T_WHERE},
    {"total", T_TOTAL},
    {"forbidden", T_FORBIDDEN},
    {"time", T_TIME},
    {"false", T_FALSE},
    {"False", T_FALSE},
    {"not", T_NOT},
    {"non", T_NOT},
};

// Punctuation, longer texts before their prefixes.
constexpr KEYWORD PUNCTUATION[] = {
    {"#maxint", T_MAXINT}, {"#succ", T_SUCC},   {"#int", T_INT},      {"==", T_EQUALEQUAL},
    {"<>", T_NOTEQUAL},    {"!=", T_NOTEQUAL},  {"<=", T_LESS_OR_EQ}, {">=", T_GREATER_OR_EQ},
    {",", T_COMMA},        {".", T_DOT},        {":", T_COLON},       {"+", T_PLUS},
    {"*", T_TIMES},        {"=", T_EQUAL},      {"(", T_OPEN},        {")", T_CLOSE},
    {"?", T_QUERY},        {"_", T_UNDERSCORE}, {"<", T_LESS},        {">", T_GREATER},
    {"|", T_BAR},          {"-", T_NEG},        {"~", T_NEG},
};

// Only ASCII letters count, whatever the locale.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// text views the scanned input, so a token is valid only while that input lives.
struct TOKEN {
    int code = T_END;
    std::string_view text;
};

class PLAN_SCANNER {
public:
    PLAN_SCANNER(std::string_view text, PLAN_READER_STATE &state) : text(text), state(state) {}

    // Blanks, line breaks and '%' comments are skipped, and each "\n" or "\r\n" raises state.line.
    // A '\r' that is not followed by '\n' goes to token() and is reported as an unknown character.
    TOKEN next() {
        for (;;) {
            if (pos >= text.size()) return {T_END, {}};
            char c = text[pos];
            if (c == ' ' || c == '\t') {
                ++pos;
            } else if (c == '\n') {
                ++pos;
                ++state.line;
            } else if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
                pos += 2;
                ++state.line;
            } else if (c == '%') {
                // The loop stops before the line break, so the next pass counts the line.
                while (pos < text.size() && text[pos] != '\n' &&
                       !(text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n'))
                    ++pos;
            } else {
                return token();
            }
        }
    }

private:
    // Scanner errors are printed and also counted, separately from the parser's error counting.
    void error(const std::string &message) {
        yyerror(message);
        ++state.errors;
    }

    // An identifier starts with a letter and continues with letters, digits or '_'. "_x" therefore
    // scans as "_" and then "x".
    TOKEN token() {
        size_t start = pos;
        char c = text[pos];
        if (isLetter(c)) {
            while (pos < text.size() &&
                   (isLetter(text[pos]) || isDigit(text[pos]) || text[pos] == '_'))
                ++pos;
            std::string_view word = text.substr(start, pos - start);
            for (const KEYWORD &k : KEYWORDS)
                if (k.text == word) return {k.token, word};
            return {T_ID, word};
        }
        if (isDigit(c)) {
            while (pos < text.size() && isDigit(text[pos]))
                ++pos;
            std::string_view digits = text.substr(start, pos - start);
            // At most 9 digits are accepted, so any accepted number is at most 999999999 and fits
            // in an int. Leading zeros count toward the length, so "0000000001" is refused.
            if (digits.size() > 9) {
                error("numeric constant " + std::string(digits) + " is too long");
                return {T_ERROR, digits};
            }
            return {T_NUMBER, digits};
        }
        // A quoted string becomes an ID that keeps its quotes. An empty "" or an unclosed quote
        // falls through, and since '"' is not punctuation it is reported as an unknown character.
        if (c == '"') {
            size_t close = text.find('"', pos + 1);
            if (close != std::string_view::npos && close > pos + 1) {
                pos = close + 1;
                return {T_ID, text.substr(start, pos - start)};
            }
        }
        // The first match wins, which is why longer texts come before their prefixes: "<=" must be
        // tried before "<".
        for (const KEYWORD &k : PUNCTUATION)
            if (text.substr(pos, k.text.size()) == k.text) {
                pos += k.text.size();
                return {k.token, k.text};
            }
        // The unknown character is consumed, so scanning always moves forward.
        ++pos;
        error("syntax error (" + std::string(1, c) + ")");
        return {T_ERROR, text.substr(start, 1)};
    }

    std::string_view text;
    size_t pos = 0;
    PLAN_READER_STATE &state;
};

// ---------------------------------------------------------------------------------------------
// Parser

bool isComparison(int t) {
    return t == T_EQUALEQUAL || t == T_NOTEQUAL || t == T_LESS || t == T_GREATER ||
           t == T_LESS_OR_EQ || t == T_GREATER_OR_EQ;
}
// "<>" and "!=" both print as "!=". Any token that is not a comparison falls to ">=", so callers
// pass only comparison tokens.
const char *comparisonText(int t) {
    switch (t) {
    case T_EQUALEQUAL:
        return "==";
    case T_NOTEQUAL:
        return "!=";
    case T_LESS:
        return "<";
    case T_GREATER:
        return ">";
    case T_LESS_OR_EQ:
        return "<=";
    default:
        return ">=";
    }
}

// A recursive-descent parser with one token of lookahead. Each rule returns false at its first
// syntax error, and that failure climbs up to parse().
class PLAN_PARSER {
public:
    PLAN_PARSER(std::string_view text, PLAN_READER_STATE &state)
        : scanner(text, state), state(state), p(PlanProblem), settings(PlanSettings) {}

    // Sections are read until end of input. The first failure ends parsing after recover() has
    // counted the remaining tokens.
    void parse() {
        while (peek() != T_END)
            if (!section()) {
                recover();
                return;
            }
    }

private:
    // ---- tokens

    int peek() {
        // A token is scanned only when first looked at, so repeated peeks scan nothing new.
        if (!lookaheadValid) {
            lookahead = scanner.next();
            lookaheadValid = true;
        }
        return lookahead.code;
    }
    // The returned token is marked as consumed, and the next peek scans a fresh one.
    TOKEN take() {
        peek();
        lookaheadValid = false;
        return lookahead;
    }
    bool expect(int code) {
        if (peek() != code) return syntaxError();
        take();
        return true;
    }
    // The message is printed here, but the count is left to recover().
    bool syntaxError() {
        yyerror("syntax error");
        return false;
    }
    // The error production: one error, and one per token up to the end of the file.
    void recover() {
        // One error is counted for the syntax error itself and one for each token from the current
        // lookahead to the end. With the lookahead and two more tokens left, 4 errors are counted
        // in all.
        ++state.errors;
        // If the offending token was already taken, for example a bad section keyword, counting
        // starts at the token after it.
        if (!lookaheadValid) peek();
        while (lookahead.code != T_END) {
            ++state.errors;
            // The scanner is called directly, and any bad characters it meets add their own
            // counted errors.
            lookahead = scanner.next();
        }
    }
    void error(const char *message) { reportError(message); }

    // ---- values

    // A NUMBER's value; raises the largest integer seen.
    int number(std::string_view digits) {
        // Accumulating digit by digit cannot overflow, because the scanner passes at most 9
        // digits. For example, "42" after a largest value of 7 raises maxIntegerSeen to 42.
        int value = 0;
        for (char d : digits)
            value = value * 10 + (d - '0');
        if (value > state.maxIntegerSeen) state.maxIntegerSeen = value;
        return value;
    }
    // NUMBER or "#maxint", as decimal text.
    std::string numberValue() {
        // The caller must already have peeked a NUMBER or "#maxint". A maxInteger of -1 means no
        // bound was given.
        TOKEN t = take();
        if (t.code == T_MAXINT) {
            if (state.maxInteger == -1)
                error("#maxint used but no upper integer bound (option -N) given");
            // "#maxint" turns into the bound's decimal text: a bound of 20 yields "20".
            return std::to_string(state.maxInteger);
        }
        int value = number(t.text);
        // An out-of-range number is reported but still returned as its text.
        if (state.maxInteger != -1 && value > state.maxInteger)
            error("number outside of given integer range");
        return std::to_string(value);
    }
    bool isTermStart(int t) const {
        return t == T_ID || t == T_NUMBER || t == T_MAXINT || t == T_UNDERSCORE || t == T_TIME;
    }
    // On success the term's text is stored in out. "time" becomes "T$1", and is allowed only while
    // p.timeAllowed is set, which happens only in a declaration's "where" part.
    bool term(std::string &out) {
        switch (peek()) {
        case T_ID:
            out = std::string(take().text);
            return true;
        case T_NUMBER:
        case T_MAXINT:
            out = numberValue();
            return true;
        case T_UNDERSCORE:
            take();
            out = "_";
            return true;
        case T_TIME:
            take();
            if (!p.timeAllowed) error("Keyword 'time' not allowed here");
            out = "T$1";
            return true;
        default:
            return syntaxError();
        }
    }
    // "(" term { "," term } ")", exactly count terms when count is not 0.
    bool terms(std::vector<std::string> &out, size_t count) {
        if (!expect(T_OPEN)) return false;
        for (;;) {
            std::string t;
            if (!term(t)) return false;
            out.push_back(std::move(t));
            if (count != 0 && out.size() == count) break;
            if (count == 0 && peek() != T_COMMA) break;
            if (!expect(T_COMMA)) return false;
        }
        return expect(T_CLOSE);
    }

    // ---- atoms and literals

    bool atom(KATOM &out) {
        // A leading "-" sets negated, and the name is stored without it.
        if (peek() == T_NEG) {
            take();
            out.negated = true;
        }
        if (peek() != T_ID) return syntaxError();
        out.name = std::string(take().text);
        if (peek() == T_OPEN) return terms(out.params, 0);
        return true;
    }
    bool isLiteralStart(int t) const {
        return t == T_NOT || t == T_NEG || t == T_INT || t == T_SUCC || isComparison(t) ||
               t == T_PLUS || t == T_TIMES || isTermStart(t);
    }
    // The rest of an infix builtin after its first term.
    bool infixBuiltin(std::string first, KATOM &out) {
        int op = peek();
        if (isComparison(op)) {
            take();
            out.name = comparisonText(op);
            std::string second;
            if (!term(second)) return false;
            out.params = {std::move(first), std::move(second)};
            return true;
        }
        if (op != T_EQUAL) return syntaxError();
        take();
        std::string y, z;
        if (!term(y)) return false;
        int arith = peek();
        if (arith != T_PLUS && arith != T_TIMES) return syntaxError();
        take();
        if (!term(z)) return false;
        out.name = arith == T_PLUS ? "+" : "*";
        out.params = {std::move(y), std::move(z), std::move(first)};
        return true;
    }
    // Prefix builtins take fixed counts: #int 1, #succ 2, comparisons 2, "+" and "*" 3. An ID
    // followed by a comparison or "=" starts an infix builtin; any other ID is an atom.
    bool literal(KLITERAL &out) {
        int t = peek();
        if (t == T_NOT) {
            take();
            if (!atom(out.atom)) return false;
            out.naf = true;
            // The literal is kept even after this error; the message alone reports it.
            if (settings.languageC())
                error("Negation as failure not allowed in Planning Language C");
            return true;
        }
        if (t == T_NEG) return atom(out.atom);
        if (t == T_INT || t == T_SUCC) {
            take();
            out.atom.name = t == T_INT ? "#int" : "#succ";
            return terms(out.atom.params, t == T_INT ? 1 : 2);
        }
        if (isComparison(t) || t == T_PLUS || t == T_TIMES) {
            take();
            out.atom.name = isComparison(t) ? comparisonText(t) : (t == T_PLUS ? "+" : "*");
            return terms(out.atom.params, isComparison(t) ? 2 : 3);
        }
        if (t == T_ID) {
            std::string name(take().text);
            int next = peek();
            if (isComparison(next) || next == T_EQUAL)
                return infixBuiltin(std::move(name), out.atom);
            out.atom.name = std::move(name);
            if (next == T_OPEN) return terms(out.atom.params, 0);
            return true;
        }
        // A number, "_", "time" or "#maxint" can only begin an infix builtin.
        std::string first;
        if (!term(first)) return false;
        return infixBuiltin(std::move(first), out.atom);
    }
    // [ literal ] { "," literal }
    bool literals(KLITERALS &out) {
        // The list may be empty, and a leading comma is accepted: ", a" gives one literal. "a,,b"
        // fails, because a literal must follow every comma.
        if (isLiteralStart(peek())) {
            out.emplace_back();
            if (!literal(out.back())) return false;
        }
        while (peek() == T_COMMA) {
            take();
            out.emplace_back();
            if (!literal(out.back())) return false;
        }
        return true;
    }
    // "if" must come before "after". In "after a if b", the "if" is left unread and the law's end
    // check then fails on it.
    bool conditions(KLITERALS &ifPart, KLITERALS &afterPart) {
        if (peek() == T_IF) {
            take();
            if (!literals(ifPart)) return false;
        }
        if (peek() == T_AFTER) {
            take();
            if (!literals(afterPart)) return false;
        }
        return true;
    }

    // ---- sections

    bool section() {
        // The section keyword is consumed here. Its declType or init value stays in force for
        // every statement up to the next section.
        switch (take().code) {
        case T_ACTIONS:
            p.declType = 0;
            return declarations();
        case T_FLUENTS:
            p.declType = 1;
            return declarations();
        case T_INITIALLY:
            p.init = true;
            return laws();
        case T_ALWAYS:
            p.init = false;
            return laws();
        case T_GOAL:
            return expect(T_COLON) && goalQuery();
        default:
            return syntaxError();
        }
    }

    // Declarations continue while the next token can begin an atom. Any keyword ends the section.
    bool declarations() {
        if (!expect(T_COLON)) return false;
        do {
            if (!declaration()) return false;
        } while (peek() == T_ID || peek() == T_NEG);
        return true;
    }

    // "time" is accepted here whatever p.timeAllowed says. A name must start with an uppercase
    // letter.
    bool costValue(std::string &out) {
        switch (peek()) {
        case T_TIME:
            take();
            out = "T$1";
            return true;
        case T_NUMBER:
        case T_MAXINT:
            out = numberValue();
            return true;
        case T_ID:
            out = std::string(take().text);
            if (out[0] < 'A' || out[0] > 'Z')
                error("Action costs or cost levels should be 'time', a number, or a variable");
            return true;
        default:
            return syntaxError();
        }
    }

    bool declaration() {
        KATOM head;
        KLITERALS requiresPart, where;
        if (!atom(head)) return false;
        if (peek() == T_REQUIRES) {
            take();
            if (!literals(requiresPart)) return false;
        }
        if (peek() == T_DOT) {
            take();
            processDecl(head, &requiresPart, nullptr, nullptr);
            // A fluent's rule is stored with init true and an action's with init false. p.init is
            // restored afterwards so the section's own value survives.
            if (settings.languageC()) {
                // "C" has no free choice: a fluent is complete initially, an action free always.
                bool savedInit = p.init;
                p.init = p.declType == 1;
                processRule(&head, &requiresPart, nullptr, true);
                p.init = savedInit;
            }
            return true;
        }
        if (!expect(T_COSTS)) return false;
        // The level defaults to "1", so "costs 5" is stored as "5:1".
        std::string value, level = "1";
        if (!costValue(value)) return false;
        bool levelGiven = false;
        if (peek() == T_COLON) {
            take();
            if (!costValue(level)) return false;
            levelGiven = true;
        }
        p.costsUsed = true;
        if (levelGiven) p.costLevelsUsed = true;
        std::string cost = value + ":" + level;
        // "time" is allowed only while the "where" literals are read, and the flag is cleared on
        // both the failing and the normal path.
        p.timeAllowed = true;
        if (peek() == T_WHERE) {
            take();
            if (!literals(where)) {
                p.timeAllowed = false;
                return false;
            }
        }
        p.timeAllowed = false;
        if (!expect(T_DOT)) return false;
        // The declaration is still stored after this message.
        if (settings.languageC()) error("Costs not allowed inPlanning Language C");
        processDecl(head, &requiresPart, &cost, &where);
        return true;
    }

    bool isLawStart(int t) const {
        return t == T_CAUSED || t == T_ID || t == T_NEG || t == T_NONEXECUTABLE ||
               t == T_FORBIDDEN || t == T_EXECUTABLE || t == T_INERTIAL || t == T_TOTAL ||
               t == T_DEFAULT || t == T_NOCONCURRENCY || t == T_SECUREPLAN;
    }

    // lawEnd only peeks at the ".", and this expect consumes it. Any token that can start a law
    // continues the section.
    bool laws() {
        if (!expect(T_COLON)) return false;
        do {
            if (!law()) return false;
            if (!expect(T_DOT)) return false;
        } while (isLawStart(peek()));
        return true;
    }

    // Reads one law and, once the token after it is seen, stores it.
    bool law() {
        // Each law is stored before its "." is consumed, as soon as lawEnd has seen it.
        KATOM head;
        KLITERALS list, ifPart, afterPart;
        switch (peek()) {
        case T_CAUSED: {
            take();
            bool isFalse = peek() == T_FALSE;
            if (isFalse)
                take();
            else if (!atom(head))
                return false;
            if (!conditions(ifPart, afterPart) || !lawEnd()) return false;
            processRule(isFalse ? nullptr : &head, &ifPart, &afterPart, false);
            return true;
        }
        case T_ID:
        case T_NEG:
            // A bare atom is a fact: a caused rule with no conditions.
            if (!atom(head) || !lawEnd()) return false;
            processRule(&head, nullptr, nullptr, false);
            return true;
        case T_NONEXECUTABLE:
            take();
            if (!literals(list) || !conditions(ifPart, afterPart) || !lawEnd()) return false;
            nonexecutable(list, ifPart, afterPart);
            return true;
        case T_FORBIDDEN:
            // forbidden has no "if" keyword: its first literals form the if part directly.
            take();
            if (!literals(ifPart)) return false;
            if (peek() == T_AFTER) {
                take();
                if (!literals(afterPart)) return false;
            }
            if (!lawEnd()) return false;
            processRule(nullptr, &ifPart, &afterPart, false);
            return true;
        case T_EXECUTABLE:
            take();
            if (!atom(head) || !conditions(ifPart, afterPart) || !lawEnd()) return false;
            executable(head, ifPart, afterPart);
            return true;
        case T_INERTIAL:
            take();
            if (!literals(list) || !conditions(ifPart, afterPart) || !lawEnd()) return false;
            inertial(list, ifPart, afterPart);
            return true;
        case T_TOTAL:
            take();
            if (!atom(head) || !conditions(ifPart, afterPart) || !lawEnd()) return false;
            total(head, ifPart, afterPart);
            return true;
        case T_DEFAULT:
            take();
            if (!literals(list) || !lawEnd()) return false;
            defaults(list);
            return true;
        case T_NOCONCURRENCY:
            take();
            // The limit of one action applies only when neither action bound was set; otherwise
            // the law changes nothing.
            if (settings.minActions == 0 && settings.maxActions == 0) settings.maxActions = 1;
            return true;
        case T_SECUREPLAN:
            take();
            if (settings.languageC()) error("Secure Planning not allowed in Frontend -FPc");
            // An optimistic run stays optimistic: secure mode is added only when optimistic() is
            // false.
            if (!settings.optimistic()) settings.mode |= PLAN_SECURE;
            return true;
        default:
            return syntaxError();
        }
    }
    // A law is complete at its ".".
    bool lawEnd() {
        // Only peeks, so the caller's expect still consumes the ".".
        if (peek() != T_DOT) return syntaxError();
        return true;
    }

    // A becomes part of the after part, behind B: "nonexecutable a,b if c." is stored as "caused
    // false after c,a,b.". Any after part given is reported but not stored.
    void nonexecutable(const KLITERALS &list, const KLITERALS &ifPart, const KLITERALS &afterPart) {
        if (!afterPart.empty()) error("No after part allowed in nonexecutable statements");
        if (list.empty()) {
            // "nonexecutable if b." would forbid b itself; refused rather than guessed at.
            error("Empty rules not allowed");
            return;
        }
        for (const KLITERAL &l : list) {
            if (l.naf)
                error("Negation as failure not allowed for A in rule: nonexecutable A if B");
            else if (!p.isAction(l.atom.name))
                error("Only actions allowed for A in rule: nonexecutable A if B");
        }
        KLITERALS after = ifPart;
        after.insert(after.end(), list.begin(), list.end());
        processRule(nullptr, nullptr, &after, false);
    }

    // The law is stored as a total rule headed by the action, with init forced to false whatever
    // the section, and then restored.
    void executable(const KATOM &action, const KLITERALS &ifPart, const KLITERALS &afterPart) {
        if (settings.languageC())
            error("Executable not allowed in Frontend -FPc");
        else if (!p.isAction(action.name))
            error("Only actions allowed for A in rule: executable A if B");
        if (!afterPart.empty()) error("No after part allowed in executable statements");
        bool savedInit = p.init;
        p.init = false;
        processRule(&action, &ifPart, nullptr, true);
        p.init = savedInit;
    }

    // Outside C, "inertial f if c after d." is stored as "caused f if c, not -f after d, f.". In C
    // the added if literal is f itself.
    void inertial(const KLITERALS &list, const KLITERALS &ifPart, const KLITERALS &afterPart) {
        if (settings.languageC() && (!ifPart.empty() || !afterPart.empty()))
            error("inertial ... if... after ... not allowed in Frontend -FPc");
        // Each literal is inertial on its own: its law has the given conditions and its own
        // only, as "inertial a. inertial b." would give.
        for (const KLITERAL &l : list) {
            if (l.naf)
                error("Negation as failure not allowed for A in rule: inertial A if B after C");
            KLITERAL condition = l;
            if (!settings.languageC()) {
                condition.atom.negated = !l.atom.negated;
                condition.naf = true;
            }
            KLITERALS ifList = ifPart, afterList = afterPart;
            ifList.push_back(std::move(condition));
            afterList.push_back(l);
            processRule(&l.atom, &ifList, &afterList, false);
        }
    }

    // The rule is stored with total set even when one of these errors was reported.
    void total(const KATOM &atom, const KLITERALS &ifPart, const KLITERALS &afterPart) {
        if (atom.negated) error("True negation not allowed for A in rule: total A if B after C");
        if (settings.languageC())
            error("Total not allowed in Frontend -FPc");
        else if (!p.isFluent(atom.name))
            error("Only fluents allowed for A in rule: total A if B");
        processRule(&atom, &ifPart, &afterPart, true);
    }

    // Outside C, "default f." is stored as "caused f if not -f." and "default -f." as "caused -f
    // if not f.". In C it becomes "caused f if f.".
    void defaults(const KLITERALS &list) {
        for (const KLITERAL &l : list) {
            if (l.naf) error("Negation as failure not allowed for A in rule: default A");
            KLITERALS condition{l};
            if (!settings.languageC()) {
                condition[0].atom.negated = !l.atom.negated;
                condition[0].naf = !l.naf;
            }
            processRule(&l.atom, &condition, nullptr, false);
        }
    }

    // ---- goal

    bool goalQuery() {
        // The length must be a plain NUMBER in parentheses; "#maxint" is refused there.
        KLITERALS list;
        if (!literals(list) || !expect(T_QUERY)) return false;
        int length = -1;
        bool lengthGiven = peek() == T_OPEN;
        if (lengthGiven) {
            take();
            if (peek() != T_NUMBER) return syntaxError();
            length = number(take().text);
            if (!expect(T_CLOSE)) return false;
        }
        replaceGoal(std::move(list), lengthGiven, length);
        return true;
    }

    // A later goal replaces the earlier one, with a warning. The lengths printed prefer the
    // command-line maxPlanLength when it is at least 0, then the length in the file, then 0. For
    // example, old "a? (3)" and new "b? (5)" print as "goal: b? (5) replaces goal: a? (3)".
    void replaceGoal(KLITERALS list, bool lengthGiven, int length) {
        int option = settings.maxPlanLength;
        if (p.goal) {
            std::ostringstream line;
            line << "Warning: goal: ";
            print_list(line, list);
            int first = option >= 0 ? option : (lengthGiven ? length : 0);
            line << "? (" << first << (lengthGiven ? ") replaces goal: " : ") replaces goal:");
            print_list(line, *p.goal);
            int second =
                option >= 0 ? option : (p.maxPlanLengthParsed >= 0 ? p.maxPlanLengthParsed : 0);
            line << "? (" << second << ")";
            std::cout.flush();
            std::cerr << line.str() << std::endl;
        }
        if (lengthGiven) {
            // A length from the file is kept only when no command-line length was given.
            if (option < 0) p.maxPlanLengthParsed = length;
        } else {
            // A goal without a length clears any length parsed before it.
            p.maxPlanLengthParsed = -1;
        }
        // An empty goal list removes the goal altogether.
        if (list.empty())
            p.goal.reset();
        else
            p.goal = std::move(list);
    }

    PLAN_SCANNER scanner;
    PLAN_READER_STATE &state;
    PLAN_PROBLEM &p;
    PLAN_SETTINGS &settings;
    // The last scanned token. When lookaheadValid is false it has already been consumed.
    TOKEN lookahead;
    bool lookaheadValid = false;
};

} // namespace

// The result goes into PlanProblem and PlanSettings, and errors add up in state. text must outlive
// the call, because tokens view it.
void readPlanText(std::string_view text, PLAN_READER_STATE &state) {
    PLAN_PARSER(text, state).parse();
}

// The whole stream is read before parsing starts, and a failed read ends the process with a fatal
// status.
void readPlanInput(FILE *file, PLAN_READER_STATE &state) {
    std::string text;
    if (!readWholeStream(file, text)) {
        std::cout.flush();
        std::cerr << INPUT_READ_FAILED << std::endl;
        planExit(EXIT_STATUS_FATAL);
    }
    readPlanText(text, state);
}

} // namespace kex
