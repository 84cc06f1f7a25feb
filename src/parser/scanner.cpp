/*
 * Produces the tokens of the program language from one owned buffer that holds the whole input,
 * each token's text being a view into it. yylex dispatches on the current character: a table for
 * one-character tokens; a switch for line ends, blanks, comments, two-character operators, "#"
 * keywords and strings; and then internal names, identifiers and numbers. lexicalError reports a
 * bad character and skips just that one. The bol and lineMode flags carry across calls: make
 * clears bol, a line end sets it, and a line-start keyword turns lineMode on until the next line
 * end comes back as NEWLINE.
 */
#include "parser/scanner.h"

#include "model/failure.h"
#include "model/program.h"
#include "parser/parser.h"
#include "parser/state.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

namespace kex {

SCANNER::SCANNER(std::string_view input)
    : SCANNER(std::make_unique_for_overwrite<char[]>(input.size()), input.size()) {
    // Copying makes a string input owned by the scanner, just like a stream's buffer.
    std::copy(input.begin(), input.end(), storage.get());
}

SCANNER SCANNER::fromStream(FILE *stream) {
    // A regular file is read in one piece, anything else (a pipe, a terminal, a directory,
    // whose read then fails) in growing chunks: only a regular file's size says how much it
    // holds. The buffer is not cleared first: the read fills what is used of it.
    size_t capacity = size_t{1} << 16;
    struct stat status;
    // Without a usable fstat or a regular file, the first read uses the 64 KiB start.
    if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode)) {
        long here = std::ftell(stream);
        // The extra byte lets one read end the loop: a 100-byte file read from offset 0 gets
        // capacity 101, fread returns 100, and 100 < 101 stops at once. Without it, a full buffer
        // would force a doubling and a second read.
        if (here >= 0 && status.st_size > here)
            capacity = static_cast<size_t>(status.st_size - here) + 1;
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    size_t used = 0;
    for (;;) {
        used += std::fread(buffer.get() + used, 1, capacity - used, stream);
        // A short read means the end or an error; a full one may mean more. For example, 70000
        // bytes from a pipe fill 65536, the buffer grows to 131072, and the next read adds 4464.
        if (used < capacity) break;
        auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
        std::copy(buffer.get(), buffer.get() + used, larger.get());
        buffer = std::move(larger);
        capacity *= 2;
    }
    // Checked after the loop because a short read looks the same at end of file and on error.
    if (std::ferror(stream)) {
        endWithMessage(EXIT_STATUS_FATAL, "Fatal error: the input could not be read.");
    }
    return SCANNER(std::move(buffer), used);
}

static bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
static bool isUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
static bool isIdentChar(unsigned char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

// The characters that are a token by themselves (no longer token begins with them); 0 for the
// others.
static int singleCharacterToken(unsigned char c) {
    static const auto table = [] {
        // Zero-initialised, and every code is at least 258, so 0 never collides with a token.
        // "<-", ":-" and "!=" are handled in the switch because '-' and '=' alone are tokens too.
        // '_' alone is the anonymous variable, so no identifier begins with it.
        std::array<int, 256> t{};
        const std::pair<char, int> tokens[] = {
            {',', tok::COMMA},        {'.', tok::DOT},         {';', tok::SEMICOLON},
            {'+', tok::PLUS},         {'*', tok::ASTERISK},    {'/', tok::SLASH},
            {'-', tok::MINUS},        {'|', tok::BAR},         {'_', tok::ANON_VAR},
            {'(', tok::PARAM_OPEN},   {')', tok::PARAM_CLOSE}, {'[', tok::SQUARE_OPEN},
            {']', tok::SQUARE_CLOSE}, {'{', tok::CURLY_OPEN},  {'}', tok::CURLY_CLOSE},
            {'~', tok::TILDE},        {'?', tok::QUERY_MARK},
        };
        for (auto [ch, code] : tokens)
            t[static_cast<unsigned char>(ch)] = code;
        return t;
    }();
    return table[c];
}

TOKEN SCANNER::lexicalError(size_t start) {
    // A NUL byte is echoed as nothing, as a C string would print it.
    std::string message = "syntax error (";
    if (text[start] != '\0') message += text[start];
    message += ')';
    reportError(message);
    // Skipping exactly one character lets scanning resume: for "#foo", the '#' is an error and
    // "foo" then comes back as an ID.
    pos = start + 1;
    return make(tok::ERROR, start, pos);
}

// The keywords that begin with "#". Of several that match, the longest is taken; the three
// statement keywords count only at the beginning of a line.
TOKEN SCANNER::keyword(size_t start) {
    struct KEYWORD {
        const char *text;
        int code;
        bool lineStart; // only at the beginning of a line; switches line mode on
    };
    static const KEYWORD keywords[] = {
        {"#any", tok::AGGR_ANY, false},
        {"#avg", tok::AGGR_AVG, false},
        {"#count", tok::AGGR_COUNT, false},
        {"#max", tok::AGGR_MAX, false},
        {"#min", tok::AGGR_MIN, false},
        {"#sum", tok::AGGR_SUM, false},
        {"#times", tok::AGGR_TIMES, false},
        {"#exists", tok::KW_EXISTS, false},
        {"#const", tok::KW_CONST, false},
        {"#maxint", tok::KW_MAXINT, false},
        {"#int", tok::KW_INT, false},
        {"#prec", tok::KW_PREC, false},
        {"#succ", tok::KW_SUCC, false},
        {"#mod", tok::KW_MOD, false},
        {"#absdiff", tok::KW_ABSDIFF, false},
        {"#import", tok::KW_IMPORT, true},
        {"#export", tok::KW_EXPORT, true},
        {"#exportQueryResult", tok::KW_EXPORT_QUERY_RESULT, true},
    };
    std::string_view rest = text.substr(start);
    const KEYWORD *best = nullptr;
    size_t bestLength = 0;
    for (const KEYWORD &k : keywords) {
        size_t n = std::strlen(k.text);
        // The longest match wins, so "#maxint" beats "#max" and "#exportQueryResult" beats
        // "#export". " #import" after a blank is an error, because the blank cleared bol.
        if (n > bestLength && rest.starts_with(k.text) && (!k.lineStart || bol)) {
            best = &k;
            bestLength = n;
        }
    }
    if (!best) return lexicalError(start);
    pos = start + bestLength;
    // Cleared again at the next line end, which is then returned instead of skipped.
    if (best->lineStart) lineMode = true;
    return make(best->code, start, pos);
}

TOKEN SCANNER::yylex() {
    const size_t size = text.size();
    for (;;) {
        if (pos >= size) {
            yywrap();
            // yywrap runs on every call made at the end, not only the first.
            return TOKEN{tok::END, {}};
        }
        const size_t start = pos;
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (int code = singleCharacterToken(c)) {
            ++pos;
            return make(code, start, pos);
        }
        switch (c) {
        case '\r':
            // A lone '\r' is an error, while "\r\n" counts as one line end.
            if (pos + 1 >= size || text[pos + 1] != '\n') return lexicalError(start);
            ++pos;
            [[fallthrough]];
        case '\n':
            ++pos;
            ++parser_line;
            bol = true;
            if (lineMode) {
                lineMode = false;
                // The NEWLINE text includes the '\r' when the line ended with "\r\n".
                return TOKEN{tok::NEWLINE, text.substr(start, pos - start)};
            }
            continue;
        case ' ':
        case '\t':
            while (pos < size && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
            // Because blanks clear bol, line-start keywords count only in the first column.
            bol = false;
            continue;
        case '%':
            // Stops before the '\n', so the line end is still counted, still sets bol, and still
            // ends line mode.
            while (pos < size && text[pos] != '\n')
                ++pos;
            bol = false;
            continue;
        case ':': {
            ++pos;
            // ":-" is CONS and ":~" is WCONS; a lone ':' is COLON.
            const int code = take('-') ? tok::CONS : take('~') ? tok::WCONS : tok::COLON;
            return make(code, start, pos);
        }
        case '!': {
            ++pos;
            const int code = take('=') ? tok::NOTEQUAL : tok::EXCLAMATION;
            return make(code, start, pos);
        }
        case '=': {
            ++pos;
            const int code = take('=') ? tok::EQUALEQUAL : tok::EQUAL;
            return make(code, start, pos);
        }
        case '<': {
            ++pos;
            // "<-" is another spelling of CONS, and "<>" of NOTEQUAL, next to ":-" and "!=".
            const int code = take('-')   ? tok::CONS
                             : take('>') ? tok::NOTEQUAL
                             : take('=') ? tok::LESS_OR_EQ
                                         : tok::LESS;
            return make(code, start, pos);
        }
        case '>': {
            ++pos;
            const int code = take('=') ? tok::GREATER_OR_EQ : tok::GREATER;
            return make(code, start, pos);
        }
        case '#':
            return keyword(start);
        case '"': {
            // No escapes; line ends inside are taken along without being counted.
            const void *close = std::memchr(text.data() + pos + 1, '"', size - pos - 1);
            // An unclosed quote is an error on the '"' alone, and the text after it is scanned
            // again as ordinary tokens.
            if (!close) return lexicalError(start);
            // The token text keeps both quotes.
            pos = static_cast<size_t>(static_cast<const char *>(close) - text.data()) + 1;
            return make(tok::ID, start, pos);
        }
        default:
            break;
        }
        // "$x" and "X$x" are internal; a capital not followed by '$' takes the identifier path
        // instead.
        if (c == '$' || (isUpper(c) && pos + 1 < size && text[pos + 1] == '$')) {
            // Internal identifiers of generated text: an optional capital, "$", then letters,
            // digits, "_" and "$".
            pos += c == '$' ? 1 : 2;
            while (pos < size &&
                   (isIdentChar(static_cast<unsigned char>(text[pos])) || text[pos] == '$'))
                ++pos;
            // Outside the internal parser state, the whole name is still consumed and returned as
            // one ERROR token.
            if (ParserStateInternal) return make(tok::ID, start, pos);
            reportError("identifier starts with '$'");
            return make(tok::ERROR, start, pos);
        }
        if (isLetter(c)) {
            ++pos;
            while (pos < size && isIdentChar(static_cast<unsigned char>(text[pos])))
                ++pos;
            std::string_view word = text.substr(start, pos - start);
            // The whole word is compared, so "vx" and "nota" are ordinary identifiers.
            if (word == "v") return make(tok::VEE, start, pos);
            if (word == "not" || word == "non") return make(tok::NOT, start, pos);
            return make(tok::ID, start, pos);
        }
        if (isDigit(c)) {
            ++pos;
            while (pos < size && isDigit(static_cast<unsigned char>(text[pos])))
                ++pos;
            size_t length = pos - start;
            // Nine digits give at most 999999999, which fits a 32-bit int; ten digits may not.
            if (length > 9) {
                // The message was once built in a 1024-byte buffer; the echo keeps that cut.
                constexpr size_t MAX_ECHO = 994;
                std::string message = "numeric constant ";
                message.append(text, start, std::min(length, MAX_ECHO));
                message += " is too long";
                reportError(message);
                return make(tok::ERROR, start, pos);
            }
            return make(tok::NUMBER, start, pos);
        }
        return lexicalError(start);
    }
}

} // namespace kex
