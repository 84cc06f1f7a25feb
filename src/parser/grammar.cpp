// The recursive-descent parser of the program language.
//
// Statements:
//   program    ::= { statement }
//   statement  ::= rule ("." | "!") | ":-" body "." | ":~" body "." [weight_level] | body "?"
//                | "#exists" "{" terms "}" (head ":-" body ("." | "!") | body "?")
//                | "#const" identifier "=" (NUMBER | identifier) "." | "#maxint" "=" term "."
//                | identifier [":" identifier {"," identifier}] "{" {rule statement} "}"
//                | database statement NEWLINE
//   rule       ::= head [":-" [body]] | ["-" | "~"] identifier "(" term "." "." term ")"
//   head       ::= atom {("v" | "|" | ";") atom}     body ::= literal {"," literal}
//   literal    ::= ["not"] (atom | builtin | aggregate literal)
// A body may begin with a term (1 < X, X = Y + 1), so the first element of a statement is read
// as far as needed to tell an atom from a term, a head from a body and a rule from a query;
// every decision is made on one token of lookahead.
//
// Lookahead is lazy: a token is read only when a decision needs it, so a statement's action
// runs right after its final "." or "?" and its messages carry that line (a weak constraint
// without brackets has to look for "[" first, so its messages carry the next token's line).
// Terms, atoms and aggregates are built as soon as they are complete, before their follower is
// checked, so their messages come in reading order.
//
// Error recovery follows the classic shift-reduce scheme with one error production at the
// program level: on a token that cannot continue the statement, "syntax error" is reported
// unless fewer than three tokens were taken since the last error; the statement is abandoned
// and the error counted; reading resumes at the offending token if it can begin a statement,
// else that token is dropped and the error counted again. Abandoning a statement also forgets
// its variables and the object being read.
//
// Nesting (function terms, prefix "-", aggregates) is bounded by an explicit depth counter that
// stands for the entries of a parser stack; past it the parse ends with "memory exhausted",
// which counts as an error. Terms are read without recursion on the C++ stack.
#include "model/program.h"
#include "model/unique_literals.h"
#include "parser/actions.h"
#include "parser/odbc.h"
#include "parser/parser.h"
#include "parser/scanner.h"
#include "parser/state.h"

#include <cassert>
#include <climits>
#include <cstdint>

namespace kex {

namespace {

using namespace tok;

constexpr unsigned MAX_DEPTH = 10000;   // entries of the emulated parser stack
constexpr unsigned DEPTH_PAREN = 2;     // an identifier and its "("
constexpr unsigned DEPTH_PREFIX = 1;    // a prefix "-" or "~" on a term
constexpr unsigned DEPTH_AGGREGATE = 6; // an aggregate's keyword, "{", terms, ":" and a literal

bool isIdentifier(int t) {
    return t == ID || t == VEE;
}
bool isComparison(int t) {
    return t == EQUALEQUAL || t == NOTEQUAL || t == LESS || t == GREATER || t == LESS_OR_EQ ||
           t == GREATER_OR_EQ;
}
bool isArithmetic(int t) {
    return t == PLUS || t == MINUS || t == ASTERISK || t == SLASH || t == KW_MOD || t == KW_ABSDIFF;
}
bool isAggregateKeyword(int t) {
    return t >= AGGR_ANY && t <= AGGR_TIMES;
}
bool isTermStart(int t) {
    return isIdentifier(t) || t == NUMBER || t == ANON_VAR || t == KW_MAXINT || t == TILDE ||
           t == MINUS;
}
bool startsLiteral(int t) {
    return t == NOT || isTermStart(t) || isComparison(t) || t == EQUAL || t == KW_INT ||
           t == KW_PREC || t == KW_SUCC || isArithmetic(t) || isAggregateKeyword(t);
}
bool startsStatement(int t) {
    return startsLiteral(t) || t == CONS || t == WCONS || t == KW_EXISTS || t == KW_CONST ||
           t == KW_IMPORT || t == KW_EXPORT || t == KW_EXPORT_QUERY_RESULT;
}
bool isHeadSeparator(int t) {
    return t == VEE || t == BAR || t == SEMICOLON;
}

// The builtin of a comparison or arithmetic token.
BUILTIN_ID comparisonId(int t) {
    switch (t) {
    case EQUALEQUAL:
        return BUILTIN_EQUALITY;
    case NOTEQUAL:
        return BUILTIN_INEQUALITY;
    case LESS:
        return BUILTIN_LESS;
    case GREATER:
        return BUILTIN_GREATER;
    case LESS_OR_EQ:
        return BUILTIN_LESS_OR_EQ;
    default:
        return BUILTIN_GREATER_OR_EQ;
    }
}
BUILTIN_ID arithmeticId(int t) {
    switch (t) {
    case KW_MOD:
        return BUILTIN_MOD;
    case KW_ABSDIFF:
        return BUILTIN_ABSDIFF;
    case PLUS:
        return BUILTIN_ADD;
    case ASTERISK:
        return BUILTIN_MULT;
    case MINUS:
        return BUILTIN_SUBT;
    default:
        return BUILTIN_DIV;
    }
}

unsigned toNumber(std::string_view digits) {
    unsigned v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<unsigned>(c - '0');
    return v;
}

// What the first element of a statement or literal that begins with [-|~] identifier is.
enum class LEAD { ATOM, TERM, RANGE, FAIL };

class PARSER {
public:
    explicit PARSER(SCANNER &s) : scanner(s) {}
    int parse();

private:
    // Tokens. Every parse function returns false on a syntax error, found at the peeked token.
    int peek() {
        if (!haveToken) {
            token = scanner.yylex();
            haveToken = true;
        }
        return token.code;
    }
    std::string_view text() const { return token.text; } // of the peeked token
    void shift() {
        haveToken = false;
        if (errStatus > 0) --errStatus;
    }
    bool expect(int code) {
        if (peek() != code) return false;
        shift();
        return true;
    }
    bool enter(unsigned n) {
        depth += n;
        if (depth <= MAX_DEPTH) return true;
        exhausted = true;
        reportError("memory exhausted");
        return false;
    }
    void leave(unsigned n) {
        assert(depth >= n);
        depth -= n;
    }
    bool recover();
    void resetStatement();

    // Terms and atoms (this file, below).
    TERM identTerm(std::string_view name);
    TERM numberTerm(std::string_view digits);
    TERM maxintTerm();
    TERM functionTerm(std::string_view functor, size_t base);
    void negatedTerm() { reportError("Cannot use true negation for terms"); }
    bool parseTerm(TERM &out);
    bool parseTerms(std::vector<TERM> &out);
    bool parseArgList();
    ATOM plainAtom(std::string_view name, bool negated, size_t base);
    LEAD parseAfterIdentifier(std::string_view name, bool negated, bool termAllowed,
                              bool rangeAllowed, ATOM &atom, TERM &term, TERM &from, TERM &to,
                              bool &simple);
    bool parseHeadAtom(ATOM &atom);

    // Literals.
    bool parseLiteral(LITERAL &out, bool inAggregate);
    bool parseLiteralAtom(ATOM &atom, bool inAggregate);
    bool parseTermLed(TERM left, bool simple, ATOM &atom, bool inAggregate);
    bool parseSignedTermLed(int sign, ATOM &atom, bool inAggregate);
    bool parsePrefixBuiltin(BUILTIN_ID id, unsigned arity, ATOM &atom);
    bool parseMaxintBuiltin(TERM x, ATOM &atom);
    bool parseAggregate(AGGREGATEPRED &aggregate, bool inAggregate);
    bool parseAggregateLed(ATOM &atom, bool inAggregate);
    ATOM makeAggregate(AGGREGATEPRED &&aggregate, const TERM *lower, bool lowerInclusive,
                       const TERM *upper, bool upperInclusive);
    bool parseBody(CONJUNCTION &body, bool inAggregate);
    bool continueBody(CONJUNCTION &body, bool inAggregate);

    // Statements.
    bool parseStatement();
    bool parseRuleOrQuery(bool inObject, std::unique_ptr<std::vector<TERM>> exists);
    bool parseRuleRest(const std::vector<TERM> *exists);
    bool finishRange(bool negated, std::string_view name, TERM from, TERM to);
    bool finishQuery(LITERAL &&first, std::unique_ptr<std::vector<TERM>> exists);
    bool parseExists(bool inObject);
    bool parseConstraint();
    bool parseWeakConstraint();
    bool parseIdentifierTerm(TERM &out);
    bool parseWeight(TERM &weight, bool &fits);
    bool parseLevel(TERM &level);
    bool parseConstant();
    bool parseMaxint();
    bool parseObject(std::string_view name);
    bool parseDatabaseStatement();
    bool expectString(std::string &out);
    bool expectQuoted(std::string &out, const char *message);

    SCANNER &scanner;
    TOKEN token; // the peeked token, valid while haveToken
    bool haveToken = false;
    int errStatus = 0;      // tokens still to take before errors are reported again (3 after one)
    unsigned depth = 0;     // emulated parser stack entries of the current statement
    bool exhausted = false; // the depth limit was passed: the parse ends

    struct FRAME {
        std::string_view functor; // empty for a prefix "-" or "~"
        size_t base;              // its first argument in args
    };
    std::vector<FRAME> frames; // open function terms and prefixes of parseTerm
    std::vector<TERM> args;    // arguments of the atoms and function terms being read
    DISJUNCTION head;          // the head being read
};

// ---------------------------------------------------------------------------------------------
// Driver loop and recovery

int PARSER::parse() {
    LocalVariables.clear();
    CurrentOID = 0;
    for (;;) {
        // Each statement starts with no open nesting and numbers its variables from 0.
        assert(depth == 0 && LocalVariables.next == 0 && args.empty() && head.atoms.empty());
        int t = peek();
        if (t == END) return 0;
        bool ok = startsStatement(t) && parseStatement();
        if (exhausted) {
            resetStatement();
            return 2;
        }
        if (ok)
            resetStatement();
        else if (!recover())
            return 1;
    }
}

// A syntax error at the peeked token; false when the parse has to be abandoned.
bool PARSER::recover() {
    if (errStatus == 0) yyerror("syntax error");
    if (errStatus == 3) {
        // Nothing was taken since the last error: drop the token that cannot begin a statement.
        if (peek() == END) return false;
        haveToken = false;
    }
    errStatus = 3;
    ++parser_errors;
    resetStatement();
    return true;
}

void PARSER::resetStatement() {
    head.atoms.clear();
    args.clear();
    frames.clear();
    depth = 0;
    LocalVariables.clear();
    CurrentOID = 0;
}

// ---------------------------------------------------------------------------------------------
// Terms

TERM PARSER::identTerm(std::string_view name) {
    if (!NamedConstants.empty()) {
        auto it = NamedConstants.find(name);
        if (it != NamedConstants.end()) return it->second;
    }
    return newTERM(name);
}

TERM PARSER::numberTerm(std::string_view digits) {
    int value = static_cast<int>(toNumber(digits));
    checkNewNumber(value);
    return TERM::integer(value);
}

TERM PARSER::maxintTerm() {
    if (MaxInteger == -1) {
        reportError("#maxint used but no upper integer bound (option -N) given");
        MaxInteger = 0;
    }
    return TERM::integer(MaxInteger);
}

TERM PARSER::functionTerm(std::string_view functor, size_t base) {
    if (isCapital(functor)) reportError("Functional terms must begin with a lowercase letter");
    std::span<const TERM> a(args.data() + base, args.size() - base);
    TERM t = FUNCTION_TERM::make(functor, a);
    FUNCTION_TERM::FunctionIndex2SkolemLevel().insert(t.value, 0);
    args.resize(base);
    return t;
}

bool PARSER::parseTerm(TERM &out) {
    const size_t bottom = frames.size();
    for (;;) {
        int t = peek();
        TERM term;
        if (t == TILDE || t == MINUS) {
            shift();
            if (!enter(DEPTH_PREFIX)) return false;
            frames.push_back(FRAME{{}, 0});
            continue;
        }
        if (isIdentifier(t)) {
            std::string_view name = text();
            shift();
            if (peek() == PARAM_OPEN) {
                shift();
                if (!enter(DEPTH_PAREN)) return false;
                frames.push_back(FRAME{name, args.size()});
                continue;
            }
            term = identTerm(name);
        } else if (t == NUMBER) {
            std::string_view digits = text();
            shift();
            term = numberTerm(digits);
        } else if (t == ANON_VAR) {
            shift();
            term = TERM::variable(LocalVariables.next++);
        } else if (t == KW_MAXINT) {
            shift();
            term = maxintTerm();
        } else {
            return false;
        }
        // Close what the term completes: prefixes at once, function terms at their ")".
        for (;;) {
            if (frames.size() == bottom) {
                out = term;
                return true;
            }
            FRAME f = frames.back();
            if (f.functor.empty()) {
                negatedTerm();
                frames.pop_back();
                leave(DEPTH_PREFIX);
                continue;
            }
            args.push_back(term);
            int n = peek();
            if (n == COMMA) {
                shift();
                break;
            }
            if (n != PARAM_CLOSE) return false;
            shift();
            term = functionTerm(f.functor, f.base);
            frames.pop_back();
            leave(DEPTH_PAREN);
        }
    }
}

// term {"," term}, appended to out.
bool PARSER::parseTerms(std::vector<TERM> &out) {
    for (;;) {
        TERM t;
        if (!parseTerm(t)) return false;
        out.push_back(t);
        if (peek() != COMMA) return true;
        shift();
    }
}

// The arguments after "(" up to the closing ")".
bool PARSER::parseArgList() {
    return parseTerms(args) && expect(PARAM_CLOSE);
}

ATOM PARSER::plainAtom(std::string_view name, bool negated, size_t base) {
    std::span<const TERM> a(args.data() + base, args.size() - base);
    ATOM atom = negated ? newNegativeATOM(name, a) : ATOM(name, a, PREDICATE_NAMES::TYPE_UNKNOWN);
    args.resize(base);
    return atom;
}

// After [-|~] identifier: its arguments or a range, and whether it is an atom or (followed by
// a comparison, or by "=" after a plain identifier) the term that begins a builtin or
// aggregate.
LEAD PARSER::parseAfterIdentifier(std::string_view name, bool negated, bool termAllowed,
                                  bool rangeAllowed, ATOM &atom, TERM &term, TERM &from, TERM &to,
                                  bool &simple) {
    size_t base = args.size();
    int n = peek();
    if (n == PARAM_OPEN) {
        shift();
        if (!enter(DEPTH_PAREN)) return LEAD::FAIL;
        TERM first;
        if (!parseTerm(first)) return LEAD::FAIL;
        if (rangeAllowed && peek() == DOT) {
            shift();
            if (!expect(DOT) || !parseTerm(to) || !expect(PARAM_CLOSE)) return LEAD::FAIL;
            leave(DEPTH_PAREN);
            from = first;
            return LEAD::RANGE;
        }
        args.push_back(first);
        if (peek() == COMMA) {
            shift();
            if (!parseArgList()) return LEAD::FAIL;
        } else if (!expect(PARAM_CLOSE)) {
            return LEAD::FAIL;
        }
        leave(DEPTH_PAREN);
        if (termAllowed && isComparison(peek())) {
            term = functionTerm(name, base);
            if (negated) negatedTerm();
            simple = false;
            return LEAD::TERM;
        }
        atom = plainAtom(name, negated, base);
        return LEAD::ATOM;
    }
    if (termAllowed && (isComparison(n) || (n == EQUAL && !negated))) {
        term = identTerm(name);
        if (negated) negatedTerm();
        simple = !negated;
        return LEAD::TERM;
    }
    atom = plainAtom(name, negated, base);
    return LEAD::ATOM;
}

bool PARSER::parseHeadAtom(ATOM &atom) {
    int t = peek();
    bool negated = t == TILDE || t == MINUS;
    if (negated) {
        shift();
        t = peek();
    }
    if (!isIdentifier(t)) return false;
    std::string_view name = text();
    shift();
    size_t base = args.size();
    if (peek() == PARAM_OPEN) {
        shift();
        if (!enter(DEPTH_PAREN) || !parseArgList()) return false;
        leave(DEPTH_PAREN);
    }
    atom = plainAtom(name, negated, base);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Literals

bool PARSER::parseLiteral(LITERAL &out, bool inAggregate) {
    bool negative = false;
    if (peek() == NOT) {
        shift();
        negative = true;
    }
    ATOM atom;
    if (!parseLiteralAtom(atom, inAggregate)) return false;
    out = LITERAL(std::move(atom), negative);
    return true;
}

bool PARSER::parseLiteralAtom(ATOM &atom, bool inAggregate) {
    int t = peek();
    if (isIdentifier(t) || t == TILDE || t == MINUS) {
        bool negated = !isIdentifier(t);
        if (negated) {
            shift();
            if (!isIdentifier(peek())) return parseSignedTermLed(t, atom, inAggregate);
        }
        std::string_view name = text();
        shift();
        TERM term, from, to;
        bool simple = false;
        switch (parseAfterIdentifier(name, negated, true, false, atom, term, from, to, simple)) {
        case LEAD::ATOM:
            return true;
        case LEAD::TERM:
            return parseTermLed(term, simple, atom, inAggregate);
        default:
            return false;
        }
    }
    switch (t) {
    case NUMBER: {
        std::string_view digits = text();
        shift();
        return parseTermLed(numberTerm(digits), true, atom, inAggregate);
    }
    case ANON_VAR:
        shift();
        return parseTermLed(TERM::variable(LocalVariables.next++), true, atom, inAggregate);
    case KW_MAXINT:
        shift();
        if (peek() == EQUAL) {
            shift();
            TERM x;
            return parseTerm(x) && parseMaxintBuiltin(x, atom);
        }
        return parseTermLed(maxintTerm(), false, atom, inAggregate);
    case EQUAL:
        shift();
        return parsePrefixBuiltin(BUILTIN_EQUALITY, 2, atom);
    case KW_INT: {
        shift();
        if (!parsePrefixBuiltin(BUILTIN_INT, 1, atom)) return false;
        if (atom.getParam(0).isVar() && MaxInteger == -1)
            reportError("arithmetics is only supported if #maxint has been set");
        return true;
    }
    case KW_PREC:
        shift();
        return parsePrefixBuiltin(BUILTIN_PREC, 2, atom);
    case KW_SUCC:
        shift();
        return parsePrefixBuiltin(BUILTIN_SUCC, 2, atom);
    default:
        break;
    }
    if (isComparison(t)) {
        shift();
        return parsePrefixBuiltin(comparisonId(t), 2, atom);
    }
    if (isArithmetic(t)) {
        shift();
        return parsePrefixBuiltin(arithmeticId(t), 3, atom);
    }
    if (isAggregateKeyword(t)) return parseAggregateLed(atom, inAggregate);
    return false;
}

// After a "-" or "~" that no identifier follows: the subtraction "-(X, Y, Z)", or a negated term
// that begins a builtin or aggregate.
bool PARSER::parseSignedTermLed(int sign, ATOM &atom, bool inAggregate) {
    if (sign == MINUS && peek() == PARAM_OPEN) return parsePrefixBuiltin(BUILTIN_SUBT, 3, atom);
    TERM inner;
    if (!parseTerm(inner)) return false;
    negatedTerm();
    return parseTermLed(inner, false, atom, inAggregate);
}

// A builtin written as its name applied to its arguments: <(X, Y), +(X, Y, Z), #int(X).
bool PARSER::parsePrefixBuiltin(BUILTIN_ID id, unsigned arity, ATOM &atom) {
    if (!expect(PARAM_OPEN) || !enter(DEPTH_PAREN)) return false;
    size_t base = args.size();
    for (unsigned i = 0; i < arity; ++i) {
        if (i > 0 && !expect(COMMA)) return false;
        TERM t;
        if (!parseTerm(t)) return false;
        args.push_back(t);
    }
    if (!expect(PARAM_CLOSE)) return false;
    leave(DEPTH_PAREN);
    atom = newBuiltinATOM(id, std::span<const TERM>(args.data() + base, arity));
    args.resize(base);
    return true;
}

// The rest of "#maxint" "=" X op Y after X: the arithmetic op(X, Y, MaxInteger).
bool PARSER::parseMaxintBuiltin(TERM x, ATOM &atom) {
    int op = peek();
    if (!isArithmetic(op)) return false;
    shift();
    TERM y;
    if (!parseTerm(y)) return false;
    if (MaxInteger == -1) reportError("#maxint used but no upper integer bound (option -N) given");
    TERM a[3] = {x, y, TERM::integer(MaxInteger)};
    atom = newBuiltinATOM(arithmeticId(op), a);
    return true;
}

// The rest of a literal that begins with a term: a comparison, "=" with its arithmetic form,
// or an aggregate with the term as a guard.
bool PARSER::parseTermLed(TERM left, bool simple, ATOM &atom, bool inAggregate) {
    int op = peek();
    if (isComparison(op)) {
        shift();
        if (isAggregateKeyword(peek())) {
            if (op == EQUALEQUAL || op == NOTEQUAL) return false;
            AGGREGATEPRED aggregate;
            if (!parseAggregate(aggregate, inAggregate)) return false;
            if (op == GREATER || op == GREATER_OR_EQ) {
                atom =
                    makeAggregate(std::move(aggregate), nullptr, true, &left, op == GREATER_OR_EQ);
                return true;
            }
            int second = peek();
            if (second != LESS && second != LESS_OR_EQ) {
                atom = makeAggregate(std::move(aggregate), &left, op == LESS_OR_EQ, nullptr, true);
                return true;
            }
            shift();
            TERM right;
            if (!parseTerm(right)) return false;
            atom = makeAggregate(std::move(aggregate), &left, op == LESS_OR_EQ, &right,
                                 second == LESS_OR_EQ);
            return true;
        }
        TERM right;
        if (!parseTerm(right)) return false;
        TERM a[2] = {left, right};
        atom = newBuiltinATOM(comparisonId(op), a);
        return true;
    }
    if (op != EQUAL || !simple) return false;
    shift();
    if (isAggregateKeyword(peek())) {
        AGGREGATEPRED aggregate;
        if (!parseAggregate(aggregate, inAggregate)) return false;
        atom = makeAggregate(std::move(aggregate), &left, true, &left, true);
        return true;
    }
    TERM middle;
    if (!parseTerm(middle)) return false;
    int arithmetic = peek();
    if (isArithmetic(arithmetic)) {
        shift();
        TERM right;
        if (!parseTerm(right)) return false;
        TERM a[3] = {middle, right, left};
        atom = newBuiltinATOM(arithmeticId(arithmetic), a);
        return true;
    }
    TERM a[2] = {left, middle};
    atom = newBuiltinATOM(BUILTIN_EQUALITY, a);
    return true;
}

// aggregate_function "{" terms ":" literals "}"
bool PARSER::parseAggregate(AGGREGATEPRED &aggregate, bool inAggregate) {
    aggregate.kind = static_cast<unsigned>(peek() - AGGR_ANY);
    shift();
    if (!expect(CURLY_OPEN) || !enter(DEPTH_AGGREGATE) || !parseTerms(aggregate.variables))
        return false;
    if (!expect(COLON) || !parseBody(aggregate.conjunction, true) || !expect(CURLY_CLOSE))
        return false;
    leave(DEPTH_AGGREGATE);
    // Instantiation reads only the first literal of an aggregate's conjunction, which is its
    // auxiliary atom once rewritten; a nested aggregate would never be rewritten.
    if (inAggregate) reportError("Aggregates cannot be nested");
    return true;
}

// An aggregate followed by its guard: #count{..} op T.
bool PARSER::parseAggregateLed(ATOM &atom, bool inAggregate) {
    AGGREGATEPRED aggregate;
    if (!parseAggregate(aggregate, inAggregate)) return false;
    int op = peek();
    if (op != LESS && op != LESS_OR_EQ && op != EQUAL && op != GREATER_OR_EQ && op != GREATER)
        return false;
    shift();
    TERM t;
    if (!parseTerm(t)) return false;
    switch (op) {
    case LESS:
        atom = makeAggregate(std::move(aggregate), nullptr, true, &t, false);
        break;
    case LESS_OR_EQ:
        atom = makeAggregate(std::move(aggregate), nullptr, true, &t, true);
        break;
    case EQUAL:
        atom = makeAggregate(std::move(aggregate), &t, true, &t, true);
        break;
    case GREATER_OR_EQ:
        atom = makeAggregate(std::move(aggregate), &t, true, nullptr, true);
        break;
    default:
        atom = makeAggregate(std::move(aggregate), &t, false, nullptr, true);
        break;
    }
    return true;
}

// Missing guards are 0 and 2147483647, inclusive. The assignment forms (X = #agg{..}) pass the
// same term for both guards, which is checked once.
ATOM PARSER::makeAggregate(AGGREGATEPRED &&aggregate, const TERM *lower, bool lowerInclusive,
                           const TERM *upper, bool upperInclusive) {
    GUARD low{TERM::integer(0), true}, up{TERM::integer(INT_MAX), true};
    if (lower) low = standardizeGuard(*lower, lowerInclusive, true);
    if (upper && upper == lower)
        up = low;
    else if (upper)
        up = standardizeGuard(*upper, upperInclusive, false);
    return newAggregate(low, up, std::move(aggregate));
}

bool PARSER::parseBody(CONJUNCTION &body, bool inAggregate) {
    LITERAL l;
    if (!parseLiteral(l, inAggregate)) return false;
    body.add(l);
    return continueBody(body, inAggregate);
}

// Further literals ", literal"; a literal already in the body with the same sign is dropped.
bool PARSER::continueBody(CONJUNCTION &body, bool inAggregate) {
    UNIQUE_LITERALS<LITERAL> unique(body);
    while (peek() == COMMA) {
        shift();
        LITERAL l;
        if (!parseLiteral(l, inAggregate)) return false;
        unique.add(l);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Statements

bool PARSER::parseStatement() {
    switch (peek()) {
    case KW_IMPORT:
    case KW_EXPORT:
    case KW_EXPORT_QUERY_RESULT:
        return parseDatabaseStatement();
    case CONS:
        return parseConstraint();
    case WCONS:
        return parseWeakConstraint();
    case KW_EXISTS:
        return parseExists(false);
    case KW_CONST:
        return parseConstant();
    case KW_MAXINT:
        return parseMaxint();
    default:
        return parseRuleOrQuery(false, nullptr);
    }
}

// A rule, fact, range fact, object definition or query, told apart by its first element.
// Inside an object only rules are allowed; after "#exists" no ranges or objects, and a rule
// needs a body.
bool PARSER::parseRuleOrQuery(bool inObject, std::unique_ptr<std::vector<TERM>> exists) {
    const bool bodyAllowed = !inObject;
    int t = peek();
    ATOM atom;
    if (isIdentifier(t) || t == TILDE || t == MINUS) {
        bool negated = !isIdentifier(t);
        if (negated) {
            shift();
            if (!isIdentifier(peek())) {
                if (!bodyAllowed || !parseSignedTermLed(t, atom, false)) return false;
                return finishQuery(LITERAL(std::move(atom), false), std::move(exists));
            }
        }
        std::string_view name = text();
        shift();
        if (!inObject && !exists && !negated && (peek() == COLON || peek() == CURLY_OPEN))
            return parseObject(name);
        TERM term, from, to;
        bool simple = false;
        switch (parseAfterIdentifier(name, negated, bodyAllowed, !exists, atom, term, from, to,
                                     simple)) {
        case LEAD::FAIL:
            return false;
        case LEAD::RANGE:
            return finishRange(negated, name, from, to);
        case LEAD::TERM:
            if (!parseTermLed(term, simple, atom, false)) return false;
            return finishQuery(LITERAL(std::move(atom), false), std::move(exists));
        case LEAD::ATOM:
            break;
        }
        int n = peek();
        if (isHeadSeparator(n) || n == CONS || (!exists && (n == DOT || n == EXCLAMATION))) {
            head.add(std::move(atom));
            return parseRuleRest(exists.get());
        }
        if (!bodyAllowed || (n != COMMA && n != QUERY_MARK)) return false;
        return finishQuery(LITERAL(std::move(atom), false), std::move(exists));
    }
    if (!bodyAllowed) return false;
    LITERAL first;
    if (!parseLiteral(first, false)) return false;
    return finishQuery(std::move(first), std::move(exists));
}

// The rest of a rule after its first head atom.
bool PARSER::parseRuleRest(const std::vector<TERM> *exists) {
    int n = peek();
    while (isHeadSeparator(n)) {
        shift();
        ATOM a;
        if (!parseHeadAtom(a)) return false;
        head.add(std::move(a));
        n = peek();
    }
    std::unique_ptr<CONJUNCTION> body;
    if (n == CONS) {
        shift();
        n = peek();
        if (exists || (n != DOT && n != EXCLAMATION)) {
            body = std::make_unique<CONJUNCTION>();
            if (!parseBody(*body, false)) return false;
            n = peek();
            standardizeBody(*body);
            if (exists) skolemize(head, *exists);
        }
    } else if (exists) {
        return false;
    }
    if (n != DOT && n != EXCLAMATION) return false;
    shift();
    if (n == DOT) {
        newRule(head, std::move(body));
        return true;
    }
    // A strict rule always belongs to the default object.
    StrictRulesExist = true;
    unsigned object = CurrentOID;
    CurrentOID = 0;
    newRule(head, std::move(body));
    CurrentOID = object;
    return true;
}

bool PARSER::finishRange(bool negated, std::string_view name, TERM from, TERM to) {
    std::vector<ATOM> facts = handleRangeFact(negated, name, from, to);
    int n = peek();
    if (n != DOT && n != EXCLAMATION) return false;
    shift();
    unsigned object = CurrentOID;
    if (n == EXCLAMATION) {
        StrictRulesExist = true;
        CurrentOID = 0;
    }
    for (ATOM &fact : facts) {
        head.add(std::move(fact));
        newRule(head, nullptr);
    }
    CurrentOID = object;
    return true;
}

bool PARSER::finishQuery(LITERAL &&first, std::unique_ptr<std::vector<TERM>> exists) {
    auto body = std::make_unique<CONJUNCTION>();
    body->add(first);
    if (!continueBody(*body, false) || !expect(QUERY_MARK)) return false;
    storeQuery(std::move(body), std::move(exists));
    return true;
}

// "#exists" "{" terms "}", then a rule or a query.
bool PARSER::parseExists(bool inObject) {
    shift();
    if (!expect(CURLY_OPEN)) return false;
    auto vars = std::make_unique<std::vector<TERM>>();
    if (!parseTerms(*vars) || !expect(CURLY_CLOSE)) return false;
    return parseRuleOrQuery(inObject, std::move(vars));
}

bool PARSER::parseConstraint() {
    shift();
    auto body = std::make_unique<CONJUNCTION>();
    if (!parseBody(*body, false) || !expect(DOT)) return false;
    storeConstraint(std::move(body));
    return true;
}

// ":~" body "." ["[" [weight] ":" [level] "]"]
bool PARSER::parseWeakConstraint() {
    shift();
    auto body = std::make_unique<CONJUNCTION>();
    if (!parseBody(*body, false) || !expect(DOT)) return false;
    std::pair<TERM, TERM> weightLevel{TERM::integer(1000), TERM::integer(1)};
    unsigned form = 1;
    bool fits = true;
    if (peek() == SQUARE_OPEN) {
        shift();
        if (peek() == COLON) {
            shift();
            if (!parseLevel(weightLevel.second) || !expect(SQUARE_CLOSE)) return false;
            form = 2;
        } else {
            if (!parseWeight(weightLevel.first, fits) || !expect(COLON)) return false;
            if (peek() == SQUARE_CLOSE) {
                shift();
                form = 3;
            } else {
                if (!parseLevel(weightLevel.second) || !expect(SQUARE_CLOSE)) return false;
                form = 4;
            }
        }
    }
    bool ok = checkWC(form) && fits;
    storeWeakConstraint(std::move(body), ok ? &weightLevel : nullptr);
    return true;
}

// A weight or level written as an identifier: a variable or a constant, never a named constant.
bool PARSER::parseIdentifierTerm(TERM &out) {
    if (!isIdentifier(peek())) return false;
    out = newTERM(text());
    shift();
    return true;
}

// An identifier, or a number with at most three decimals, in thousandths.
bool PARSER::parseWeight(TERM &weight, bool &fits) {
    if (parseIdentifierTerm(weight)) return true;
    if (peek() != NUMBER) return false;
    uint64_t thousandths = uint64_t{toNumber(text())} * 1000;
    shift();
    if (peek() == DOT) {
        shift();
        if (peek() != NUMBER) return false;
        std::string_view decimals = text();
        shift();
        if (decimals.size() > 3) {
            yyerror("Number has more precision than supported. Truncated");
            decimals = decimals.substr(0, 3);
        }
        unsigned fraction = toNumber(decimals);
        for (size_t i = decimals.size(); i < 3; ++i)
            fraction *= 10;
        thousandths += fraction;
    }
    if (thousandths > INT_MAX) {
        reportError("Weight too large");
        fits = false;
        thousandths = 0;
    }
    weight = TERM::integer(static_cast<int>(thousandths));
    return true;
}

bool PARSER::parseLevel(TERM &level) {
    if (parseIdentifierTerm(level)) return true;
    if (peek() != NUMBER) return false;
    level = TERM::integer(static_cast<int>(toNumber(text())));
    shift();
    return true;
}

// "#const" identifier "=" (number | identifier) "."
bool PARSER::parseConstant() {
    shift();
    if (!isIdentifier(peek())) return false;
    std::string_view name = text();
    shift();
    if (!expect(EQUAL)) return false;
    int t = peek();
    if (t != NUMBER && !isIdentifier(t)) return false;
    std::string_view value = text();
    shift();
    if (!expect(DOT)) return false;
    if (t == NUMBER)
        defineConstant(name, toNumber(value));
    else
        defineConstant(name, value);
    return true;
}

// "#maxint" "=" term "." sets the bound; "#maxint" may also begin a query body, as a term or
// as "#maxint = X + Y".
bool PARSER::parseMaxint() {
    shift();
    ATOM atom;
    if (peek() == EQUAL) {
        shift();
        TERM value;
        if (!parseTerm(value)) return false;
        int n = peek();
        if (n == DOT) {
            shift();
            defineMaxint(value);
            return true;
        }
        if (!parseMaxintBuiltin(value, atom)) return false;
    } else if (!parseTermLed(maxintTerm(), false, atom, false)) {
        return false;
    }
    return finishQuery(LITERAL(std::move(atom), false), nullptr);
}

// name [":" parent {"," parent}] "{" rule statements "}"
bool PARSER::parseObject(std::string_view name) {
    std::unique_ptr<std::vector<unsigned>> parents;
    if (peek() == COLON) {
        shift();
        parents = std::make_unique<std::vector<unsigned>>();
        for (;;) {
            if (!isIdentifier(peek())) return false;
            std::string_view parent = text();
            shift();
            peek(); // the parent's name ends where its follower begins
            newOIDindex(*parents, parent);
            if (peek() != COMMA) break;
            shift();
        }
    }
    if (peek() != CURLY_OPEN) return false;
    beginObject(name, std::move(parents));
    shift();
    for (;;) {
        int t = peek();
        bool ok;
        if (t == CURLY_CLOSE) {
            shift();
            CurrentOID = 0;
            return true;
        }
        if (t == CONS)
            ok = parseConstraint();
        else if (t == WCONS)
            ok = parseWeakConstraint();
        else if (t == KW_EXISTS)
            ok = parseExists(true);
        else
            ok = parseRuleOrQuery(true, nullptr);
        if (!ok) return false;
        head.atoms.clear();
        LocalVariables.clear();
    }
}

bool PARSER::expectString(std::string &out) {
    if (peek() != ID) return false;
    out = text();
    shift();
    return true;
}

// An item that must be a quoted string: the quotes are removed, or the message reported.
bool PARSER::expectQuoted(std::string &out, const char *message) {
    if (!expectString(out)) return false;
    if (!checkAndRemoveQuotes(out)) reportError(message);
    return true;
}

// "#import" "(" db "," user "," password "," select "," predicate ["," "type" ":" conv
// {"," conv}] ")" "." NEWLINE, and the two export forms.
bool PARSER::parseDatabaseStatement() {
    int kind = peek();
    shift();
    std::string database, user, password, third, fourth, extra;
    if (!expect(PARAM_OPEN) || !expectString(database) || !expect(COMMA) ||
        !expectQuoted(user, "user string must be enclosed by double quotes") || !expect(COMMA) ||
        !expectQuoted(password, "password string must be enclosed by double quotes") ||
        !expect(COMMA))
        return false;
    if (kind == KW_IMPORT) {
        if (!expectQuoted(third, "select string must be enclosed by double quotes") ||
            !expect(COMMA) || !expectString(fourth))
            return false;
        if (peek() == COMMA) {
            shift();
            std::string keyword, conversion;
            if (!expectString(keyword) || !expect(COLON) || !expectString(extra)) return false;
            while (peek() == COMMA) {
                shift();
                if (!expectString(conversion)) return false;
                extra += ", " + conversion;
            }
            if (keyword != "type") reportError("type definition must be start with keyword 'type'");
        }
    } else {
        if (!expectString(third)) return false;
        if (kind == KW_EXPORT && (!expect(COMMA) || !expectString(fourth))) return false;
        if (peek() == COMMA) {
            shift();
            if (!expectQuoted(extra, "delete condition must be enclosed by double quotes"))
                return false;
        }
    }
    if (!expect(PARAM_CLOSE) || !expect(DOT)) return false;
    if (kind == KW_IMPORT)
        odbcAddImport(database, user, password, third, fourth, extra);
    else
        ODBC_Exports.push_back(ODBC_EXPORT{database, user, password, third, fourth, extra});
    return expect(NEWLINE);
}

} // namespace

int yyparse() {
    SCANNER scanner = SCANNER::fromStream(yyin ? yyin : stdin);
    return PARSER(scanner).parse();
}

bool parseStringStream(std::string_view text) {
    unsigned before = parser_errors;
    SCANNER scanner{text};
    PARSER(scanner).parse();
    return parser_errors == before;
}

bool parseStringStream(std::ostringstream &stream) {
    bool ok = parseStringStream(stream.str());
    stream.str("");
    stream.clear();
    return ok;
}

} // namespace kex
