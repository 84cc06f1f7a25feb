/*
 * Hands out one token per call to next, which skips blanks, line ends, quoted strings and "--"
 * comments and picks the token from the current character: punctuation and comparisons directly,
 * letters through word, and digits (or a dot before a digit) through number. The only state is
 * pos, which every path advances past what it consumed. Identifier tokens hold string_views into
 * the scanned text, so that text must outlive them. Problems go through inputError, which reports
 * the message and counts it in parser_errors.
 */
#include "frontends/sql/scanner.h"

#include "parser/parser.h"
#include "parser/state.h"

#include <array>
#include <cstdio>
#include <string>

namespace kex {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

// Matched by exact equality against either spelling, so no case folding takes place.
struct KEYWORD {
    std::string_view upper, lower;
    SQL_TOK token;
};

constexpr std::array<KEYWORD, 22> KEYWORDS{{
    {"WITH", "with", SQL_TOK::WITH},
    {"RECURSIVE", "recursive", SQL_TOK::RECURSIVE},
    {"AS", "as", SQL_TOK::AS},
    {"UNION", "union", SQL_TOK::UNION},
    {"EXCEPT", "except", SQL_TOK::EXCEPT},
    {"ALL", "all", SQL_TOK::ALL},
    {"INTERSECT", "intersect", SQL_TOK::INTERSECT},
    {"SELECT", "select", SQL_TOK::SELECT},
    {"DISTINCT", "distinct", SQL_TOK::DISTINCT},
    {"FROM", "from", SQL_TOK::FROM},
    {"TABLE", "table", SQL_TOK::TABLE},
    {"WHERE", "where", SQL_TOK::WHERE},
    {"BETWEEN", "between", SQL_TOK::BETWEEN},
    {"VALUES", "values", SQL_TOK::VALUES},
    {"IN", "in", SQL_TOK::IN},
    {"AND", "and", SQL_TOK::AND},
    {"OR", "or", SQL_TOK::OR},
    {"UNLESS", "unless", SQL_TOK::UNLESS},
    {"SUCH", "such", SQL_TOK::SUCH},
    {"THAT", "that", SQL_TOK::THAT},
    {"EXISTS", "exists", SQL_TOK::EXISTS},
    {"DATALOGSCHEMA", "datalogschema", SQL_TOK::DATALOG_SCHEMA},
}};

void inputError(const std::string &message) {
    yyerror(message);
    ++parser_errors;
}

} // namespace

void SQL_SCANNER::stray(char c) {
    // Shown, never passed on raw: a control byte would reach the terminal.
    std::string message = "syntax error (";
    // Only printable ASCII other than the blank is shown as itself.
    if (c > ' ' && c < 127) {
        message += c;
    } else {
        char hex[8];
        // The cast keeps a byte such as 0xe9 at two hex digits instead of a sign-extended value;
        // "\x" plus two digits and the terminator fit in the buffer.
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        message += hex;
    }
    message += ')';
    inputError(message);
}

// Called only at a letter, so the name is never empty, and a keyword must match the whole word:
// "SELECTED" stays an identifier.
SQL_TOKEN SQL_SCANNER::word() {
    size_t start = pos;
    // The two spelled-out schema keywords are longer than the identifier "DATALOG" they start.
    for (std::string_view form :
         {"DATALOG SCHEMA", "DATALOG-SCHEMA", "datalog schema", "datalog-schema"}) {
        if (text.substr(start, form.size()) == form) {
            pos += form.size();
            return {SQL_TOK::DATALOG_SCHEMA, text.substr(start, form.size())};
        }
    }
    while (pos < text.size() && isWordChar(text[pos]))
        ++pos;
    std::string_view name = text.substr(start, pos - start);
    for (const KEYWORD &k : KEYWORDS)
        if (name == k.upper || name == k.lower) return {k.token, name};
    return {SQL_TOK::IDENTIFIER, name};
}

// The token carries no text; the lambda reports whether it consumed any digit. "1.5e+3" is read
// whole, while for "1e+" pos falls back to the e, leaving the identifier e and a PLUS.
SQL_TOKEN SQL_SCANNER::number() {
    auto digits = [&]() {
        size_t from = pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        return pos > from;
    };
    // Entered at a dot for ".5", where this first run consumes nothing.
    digits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digits();
    }
    // An exponent only with its digits: "1e" is the number 1 and the identifier e.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t mark = pos++;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (!digits()) pos = mark;
    }
    return {SQL_TOK::NUMBER, {}};
}

SQL_TOKEN SQL_SCANNER::next() {
    while (pos < text.size()) {
        char c = text[pos];
        char after = pos + 1 < text.size() ? text[pos + 1] : '\0';
        switch (c) {
        case '\n':
            ++parser_line;
            ++pos;
            continue;
        case ' ':
        case '\t':
        case '\r':
            ++pos;
            continue;
        case '\'': {
            size_t end = text.find_first_of("'\n", pos + 1);
            // The break leads to stray, which reports only the quote and skips it; scanning then
            // continues inside the unclosed text.
            if (end == std::string_view::npos) break; // no closing quote before the end
            if (text[end] == '\'') {
                pos = end + 1;
                continue;
            }
            // The line end stays for the next call to count.
            pos = end;
            inputError("Unterminated string");
            return {SQL_TOK::ERROR, {}};
        }
        case '-':
            if (after == '-') {
                size_t end = text.find('\n', pos + 2);
                // Without a line end after it the two dashes are two "-" tokens.
                if (end != std::string_view::npos) {
                    // Stopping on the line end, rather than past it, lets the newline case count
                    // the line.
                    pos = end;
                    continue;
                }
            }
            ++pos;
            return {SQL_TOK::MINUS, {}};
        case '=':
            ++pos;
            return {SQL_TOK::COMPARISON, {}, 0};
        case '<':
            // "<>" and "<=" consume two characters, a lone "<" one; the same choice sets the code.
            pos += after == '>' || after == '=' ? 2 : 1;
            return {SQL_TOK::COMPARISON,
                    {},
                    static_cast<uint8_t>(after == '>'   ? 1
                                         : after == '=' ? 4
                                                        : 2)};
        case '>':
            pos += after == '=' ? 2 : 1;
            return {SQL_TOK::COMPARISON, {}, static_cast<uint8_t>(after == '=' ? 5 : 3)};
        case '(':
            ++pos;
            return {SQL_TOK::LPAREN, {}};
        case ')':
            ++pos;
            return {SQL_TOK::RPAREN, {}};
        case '*':
            ++pos;
            return {SQL_TOK::STAR, {}};
        case '+':
            ++pos;
            return {SQL_TOK::PLUS, {}};
        case ',':
            ++pos;
            return {SQL_TOK::COMMA, {}};
        case '/':
            ++pos;
            return {SQL_TOK::SLASH, {}};
        case ':':
            ++pos;
            return {SQL_TOK::COLON, {}};
        case ';':
            ++pos;
            return {SQL_TOK::SEMICOLON, {}};
        case '.':
            // A dot before a digit starts a number; otherwise it separates a correlation from its
            // attribute.
            if (isDigit(after)) return number();
            ++pos;
            return {SQL_TOK::DOT, {}};
        default:
            if (isLetter(c)) return word();
            if (isDigit(c)) return number();
            break;
        }
        // Any other byte, non-ASCII included, is reported and skipped one at a time, and the loop
        // goes on.
        stray(c);
        ++pos;
    }
    // Once pos reaches the end, every further call returns END again.
    return {SQL_TOK::END, {}};
}

} // namespace kex
