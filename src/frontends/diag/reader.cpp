// The reader of hypotheses (".hyp") and observations (".obs").
//
// An entry is a literal, ".", and an optional weight "[n]":
//
//     entries : (literal "." ("[" NUMBER "]")?)*
//     literal : ("not" | "non")? atom          (keywords in any letter case)
//     atom    : ID ("(" term ("," term)* ")")?
//     term    : ID | NUMBER
//
// The parser reads tokens exactly when a one-token-lookahead parser with default reductions
// would: an unweighted entry is complete only once the token after its "." is read, a weighted
// one at its "]", an atom without arguments at the token after its name. What happens at those
// points (the atom's predicate becoming rule-defined, the weight checks, their messages and the
// line they quote) therefore happens in the same order as the scanner's own messages.
//
// Every message is an input error and counted, except the two weight-kind errors, which end the
// run at once. A syntax error ends the reading of the file; the entries read so far remain.
#include "frontends/diag/diagnosis.h"
#include "model/failure.h"
#include "parser/input.h"
#include "parser/parser.h"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace kex {

std::vector<WEIGHTEDATOM> diagH;
std::vector<LITERAL> diagO;

namespace {

enum DIAG_TOKEN : int {
    T_END = 0,
    T_ID = 258,
    T_NUMBER = 259,
    T_ERROR = 260,
    T_COMMA = 261,
    T_DOT = 262,
    T_OPEN = 263,
    T_CLOSE = 264,
    T_NOT = 265,
    T_SQUARE_OPEN = 266,
    T_SQUARE_CLOSE = 267,
};

// A weight in thousandths must fit a signed 32-bit integer.
constexpr int32_t MAX_WEIGHT = 2147483;

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct TOKEN {
    int code = T_END;
    std::string_view text;
};

// Ends the run at once: a weight that contradicts the selected variant.
[[noreturn]] void weightKindError(const char *message) {
    yyerror(message);
    endNow(EXIT_STATUS_ERROR);
}

class DIAG_PARSER {
public:
    DIAG_PARSER(std::string_view text, bool observations, const DIAG_SETTINGS &settings,
                DIAG_READER_STATE &state)
        : text(text), observations(observations), settings(settings), state(state) {}

    // 0 when the whole input was read, 1 at a syntax error.
    int parse();

private:
    TOKEN lex();
    void error(const std::string &message) {
        yyerror(message);
        ++state.errors;
    }
    int syntaxError() {
        error("syntax error");
        return 1;
    }
    TERM number(std::string_view digits);
    // The atom of name and args, its predicate made rule-defined.
    ATOM makeAtom(std::string_view name, const std::vector<TERM> &args);
    void unweightedEntry(ATOM &&atom, bool negative);
    void weightedEntry(ATOM &&atom, bool negative, std::string_view weight);

    std::string_view text;
    size_t pos = 0;
    bool observations;
    const DIAG_SETTINGS &settings;
    DIAG_READER_STATE &state;
    std::vector<TERM> args; // the argument list being read
};

// The characters that are a token by themselves; 0 for the others.
int punctuation(char c) {
    switch (c) {
    case ',':
        return T_COMMA;
    case '.':
        return T_DOT;
    case '(':
        return T_OPEN;
    case ')':
        return T_CLOSE;
    case '[':
        return T_SQUARE_OPEN;
    case ']':
        return T_SQUARE_CLOSE;
    default:
        return 0;
    }
}

TOKEN DIAG_PARSER::lex() {
    const size_t size = text.size();
    while (pos < size) {
        const size_t start = pos;
        const char c = text[pos];
        if (int code = punctuation(c)) {
            ++pos;
            return {code, text.substr(start, 1)};
        }
        switch (c) {
        case '\n':
            ++pos;
            ++state.line;
            continue;
        case '\r':
            if (pos + 1 < size && text[pos + 1] == '\n') {
                pos += 2;
                ++state.line;
                continue;
            }
            break;
        case ' ':
        case '\t':
            ++pos;
            continue;
        case '%':
            while (pos < size && text[pos] != '\n')
                ++pos;
            continue;
        case '"': {
            // At least one character between the quotes; line ends inside are not counted.
            size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos || close == pos + 1) break;
            pos = close + 1;
            return {T_ID, text.substr(start, pos - start)};
        }
        default:
            if (isLetter(c)) {
                while (pos < size && isWordChar(text[pos]))
                    ++pos;
                std::string_view word = text.substr(start, pos - start);
                if (word.size() == 3 && lower(word[0]) == 'n' && lower(word[1]) == 'o' &&
                    (lower(word[2]) == 't' || lower(word[2]) == 'n'))
                    return {T_NOT, word};
                return {T_ID, word};
            }
            if (isDigit(c)) {
                while (pos < size && isDigit(text[pos]))
                    ++pos;
                // digits "_" digits is a word of its own.
                if (pos + 1 < size && text[pos] == '_' && isDigit(text[pos + 1])) {
                    pos += 2;
                    while (pos < size && isDigit(text[pos]))
                        ++pos;
                    return {T_ID, text.substr(start, pos - start)};
                }
                std::string_view digits = text.substr(start, pos - start);
                if (digits.size() > 9) {
                    error("numeric constant " + std::string(digits) + " is too long");
                    return {T_ERROR, digits};
                }
                return {T_NUMBER, digits};
            }
            break;
        }
        // Any other character: reported, counted and skipped. A NUL byte echoes as nothing.
        std::string message = "syntax error (";
        if (c != '\0') message += c;
        message += ')';
        error(message);
        ++pos;
    }
    return {T_END, {}};
}

// The value of a NUMBER token: at most nine digits.
int32_t decimal(std::string_view digits) {
    assert(!digits.empty() && digits.size() <= 9);
    int32_t value = 0;
    for (char d : digits)
        value = value * 10 + (d - '0');
    return value;
}

TERM DIAG_PARSER::number(std::string_view digits) {
    int32_t value = decimal(digits);
    if (value > state.maxIntegerSeen) state.maxIntegerSeen = value;
    return TERM::integer(value);
}

ATOM DIAG_PARSER::makeAtom(std::string_view name, const std::vector<TERM> &terms) {
    ATOM atom(name, std::span<const TERM>(terms), PREDICATE_NAMES::TYPE_UNKNOWN);
    setAtomIDB(atom, state.edb, state.idb);
    return atom;
}

void DIAG_PARSER::unweightedEntry(ATOM &&atom, bool negative) {
    if (observations) {
        diagO.emplace_back(std::move(atom), negative);
        return;
    }
    if (settings.variant == DIAG_MINCOST)
        weightKindError("-FDmincost selected but unweighted hypothesis encountered.");
    // A "not" before a hypothesis has no meaning and is dropped.
    diagH.push_back(WEIGHTEDATOM{std::move(atom), 0});
}

void DIAG_PARSER::weightedEntry(ATOM &&atom, bool negative, std::string_view weight) {
    if (observations) {
        error("Weights are not allowed in observations");
        return;
    }
    (void)negative;
    if (settings.variant != DIAG_MINCOST)
        weightKindError("-FD selected but weighted hypothesis encountered. ");
    int32_t w = decimal(weight);
    if (w > MAX_WEIGHT) {
        error("Hypothesis weight too large (at most 2147483)");
        return;
    }
    diagH.push_back(WEIGHTEDATOM{std::move(atom), w});
}

int DIAG_PARSER::parse() {
    TOKEN t = lex();
    for (;;) {
        // t is the first token of an entry, or the end.
        if (t.code == T_END) return 0;
        bool negative = false;
        if (t.code == T_NOT) {
            negative = true;
            t = lex();
        }
        if (t.code != T_ID) return syntaxError();
        std::string_view name = t.text;
        args.clear();
        t = lex();
        const bool withArguments = t.code == T_OPEN;
        if (withArguments) {
            for (;;) {
                t = lex();
                if (t.code == T_ID)
                    args.push_back(TERM::constant(t.text));
                else if (t.code == T_NUMBER)
                    args.push_back(number(t.text));
                else
                    return syntaxError();
                t = lex();
                if (t.code == T_CLOSE) break;
                if (t.code != T_COMMA) return syntaxError();
            }
        }
        // An atom with arguments is complete at its ")", one without at the token after it.
        ATOM atom = makeAtom(name, args);
        if (withArguments) t = lex();
        if (t.code != T_DOT) return syntaxError();
        t = lex();
        if (t.code != T_SQUARE_OPEN) {
            unweightedEntry(std::move(atom), negative);
            continue;
        }
        t = lex();
        if (t.code != T_NUMBER) return syntaxError();
        std::string_view weight = t.text;
        t = lex();
        if (t.code != T_SQUARE_CLOSE) return syntaxError();
        weightedEntry(std::move(atom), negative, weight);
        t = lex();
    }
}

} // namespace

void setAtomIDB(const ATOM &atom, VATOMSET &edb, RULES &idb) {
    PREDICATE_NAMES &predicates = ATOM::Predicates();
    const uint32_t p = atom.getIndex();
    const PREDICATE_NAMES::TYPE kind = predicates.type[p];
    if (kind == PREDICATE_NAMES::TYPE_IDB) return;
    predicates.type[p] = PREDICATE_NAMES::TYPE_IDB;
    if (kind == PREDICATE_NAMES::TYPE_UNKNOWN) return;
    const ATOMSET *facts = edb.getSet(p);
    if (facts == nullptr || facts->empty()) return;
    for (const ATOM &fact : *facts) {
        DISJUNCTION head;
        head.add(fact);
        idb.emplace_back(std::move(head));
    }
    edb.setOf(p).clear();
}

void readDiagnosisText(std::string_view text, bool observations, const DIAG_SETTINGS &settings,
                       DIAG_READER_STATE &state) {
    DIAG_PARSER(text, observations, settings, state).parse();
}

void readDiagnosisInput(FILE *file, bool observations, const DIAG_SETTINGS &settings,
                        DIAG_READER_STATE &state) {
    std::string text;
    if (!readWholeStream(file, text)) endWithMessage(EXIT_STATUS_FATAL, INPUT_READ_FAILED);
    readDiagnosisText(text, observations, settings, state);
}

} // namespace kex
