// The scanner of the program language.
//
// The whole input (a file or a string) is read into one buffer first, so the text of every
// token is a view into it that stays valid for the whole parse, and no token allocates. Each
// call of yylex looks at the current character and takes the longest token that starts there;
// between rules matching the same length the earlier rule wins (so "v", "not" and "non" are
// keywords only when they stand alone, and "#constx" is "#const" followed by "x").
//
// Two pieces of state persist between calls: the beginning-of-line flag (the last text taken
// ended with a line end), which alone lets "#import", "#export" and "#exportQueryResult" be
// keywords, and the line mode those three keywords switch on, in which the next line end is a
// token of its own. Line ends outside line mode only advance parser_line; line ends inside
// quoted strings do not even do that.
//
// Lexical errors are reported through yyerror, counted, and returned as the token ERROR, which
// no rule of the grammar accepts.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kex {

namespace tok {
// Token codes; 0 is the end of the input.
enum CODE : int {
    END = 0,
    ID = 258,
    NUMBER,
    ERROR,
    NEWLINE,
    COMMA,
    DOT,
    COLON,
    SEMICOLON,
    EXCLAMATION,
    PLUS,
    ASTERISK,
    SLASH,
    MINUS,
    EQUAL,
    BAR,
    VEE,
    CONS,
    WCONS,
    ANON_VAR,
    PARAM_OPEN,
    PARAM_CLOSE,
    SQUARE_OPEN,
    SQUARE_CLOSE,
    CURLY_OPEN,
    CURLY_CLOSE,
    EQUALEQUAL,
    NOTEQUAL,
    LESS,
    GREATER,
    LESS_OR_EQ,
    GREATER_OR_EQ,
    KW_INT,
    KW_PREC,
    KW_SUCC,
    KW_MOD,
    KW_ABSDIFF,
    AGGR_ANY,
    AGGR_AVG,
    AGGR_COUNT,
    AGGR_MAX,
    AGGR_MIN,
    AGGR_SUM,
    AGGR_TIMES,
    KW_EXISTS,
    NOT,
    TILDE,
    KW_MAXINT,
    KW_CONST,
    QUERY_MARK,
    KW_IMPORT,
    KW_EXPORT,
    KW_EXPORT_QUERY_RESULT,
};
} // namespace tok

struct TOKEN {
    int code = tok::END;   // a tok::CODE
    std::string_view text; // the token's text; valid while its scanner lives
};

class SCANNER {
public:
    // Scans a copy of the given text as one whole input.
    explicit SCANNER(std::string_view text);
    // Scans the rest of the stream; a read error ends the run with status 2.
    static SCANNER fromStream(FILE *stream);

    // The next token; the end of the input gives tok::END, again on every later call.
    TOKEN yylex();
    // The whole input; token texts are views into it.
    std::string_view input() const { return text; }

private:
    TOKEN make(int code, size_t start, size_t end) {
        bol = false;
        return TOKEN{code, text.substr(start, end - start)};
    }
    // Takes the next character if it is c: the second character of an operator.
    bool take(char c) {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    }
    TOKEN lexicalError(size_t start);
    TOKEN keyword(size_t start);

    SCANNER(std::unique_ptr<char[]> storage, size_t size)
        : storage(std::move(storage)), text(this->storage.get(), size) {}

    std::unique_ptr<char[]> storage; // the whole input
    std::string_view text;           // the whole input, over storage
    size_t pos = 0;                  // next character to scan
    bool bol = true;       // the text taken last ended with a line end (or nothing was taken)
    bool lineMode = false; // after "#import" or "#export...": the next line end is a token
};

} // namespace kex
