// The scanner on its own: tokens, longest match, line counting, the line-start keywords and the
// lexical errors with their exact messages.
#include "parser/scanner.h"
#include "support/parser_fixture.h"

#include <map>

using namespace kex;
using namespace kex::test;

namespace {

// The tokens of the text, as their codes; an ERROR token shows as "ERR".
std::string tokens(std::string_view text) {
    // Maps each token code the scanner can return to a short label. END is left out because the
    // loop below stops on it. Since map::at throws for any missing code, a new token kind fails
    // the test loudly instead of printing nothing.
    static const std::map<int, std::string> names = {
        {tok::ID, "ID"},
        {tok::NUMBER, "NUM"},
        {tok::ERROR, "ERR"},
        {tok::NEWLINE, "NL"},
        {tok::COMMA, ","},
        {tok::DOT, "."},
        {tok::COLON, ":"},
        {tok::SEMICOLON, ";"},
        {tok::EXCLAMATION, "!"},
        {tok::PLUS, "+"},
        {tok::ASTERISK, "*"},
        {tok::SLASH, "/"},
        {tok::MINUS, "-"},
        {tok::EQUAL, "="},
        {tok::BAR, "|"},
        {tok::VEE, "v"},
        {tok::CONS, ":-"},
        {tok::WCONS, ":~"},
        {tok::ANON_VAR, "_"},
        {tok::PARAM_OPEN, "("},
        {tok::PARAM_CLOSE, ")"},
        {tok::SQUARE_OPEN, "["},
        {tok::SQUARE_CLOSE, "]"},
        {tok::CURLY_OPEN, "{"},
        {tok::CURLY_CLOSE, "}"},
        {tok::EQUALEQUAL, "=="},
        {tok::NOTEQUAL, "!="},
        {tok::LESS, "<"},
        {tok::GREATER, ">"},
        {tok::LESS_OR_EQ, "<="},
        {tok::GREATER_OR_EQ, ">="},
        {tok::KW_INT, "#int"},
        {tok::KW_PREC, "#prec"},
        {tok::KW_SUCC, "#succ"},
        {tok::KW_MOD, "#mod"},
        {tok::KW_ABSDIFF, "#absdiff"},
        {tok::AGGR_ANY, "#any"},
        {tok::AGGR_AVG, "#avg"},
        {tok::AGGR_COUNT, "#count"},
        {tok::AGGR_MAX, "#max"},
        {tok::AGGR_MIN, "#min"},
        {tok::AGGR_SUM, "#sum"},
        {tok::AGGR_TIMES, "#times"},
        {tok::KW_EXISTS, "#exists"},
        {tok::NOT, "not"},
        {tok::TILDE, "~"},
        {tok::KW_MAXINT, "#maxint"},
        {tok::KW_CONST, "#const"},
        {tok::QUERY_MARK, "?"},
        {tok::KW_IMPORT, "#import"},
        {tok::KW_EXPORT, "#export"},
        {tok::KW_EXPORT_QUERY_RESULT, "#exportQueryResult"},
    };
    SCANNER scanner{text};
    std::string out;
    // Pulls tokens until END and separates the labels with one space, so an empty input gives an
    // empty string.
    for (TOKEN t = scanner.yylex(); t.code != tok::END; t = scanner.yylex()) {
        if (!out.empty()) out += ' ';
        out += names.at(t.code);
        // Only identifiers and numbers carry their text, in brackets, as in ID[p] or NUM[12].
        if (t.code == tok::ID || t.code == tok::NUMBER) {
            out += '[';
            out += t.text;
            out += ']';
        }
    }
    return out;
}

class Scanner : public ParserTest {
protected:
    // Tokens, with the scanner's messages in `errors`.
    std::string scan(std::string_view text, bool fromLineOne = true) {
        if (fromLineOne) parser_line = 1;
        ::testing::internal::CaptureStderr();
        std::string t = tokens(text);
        // Only what is written to stderr during this scan is kept, and errors is replaced on every
        // call.
        errors = ::testing::internal::GetCapturedStderr();
        return t;
    }
    std::string errors;
};

TEST_F(Scanner, TokensAndLongestMatch) {
    // Longest match decides the splits. "#maxintz" gives #maxint then z, while "#COUNT" is no
    // keyword, so the # alone is an error. "=<" is two tokens, but "<>" and "<-" stand for != and
    // :-. Nine digits, leading zeros included, still make a number.
    struct {
        const char *input, *tokens;
    } cases[] = {
        {"p(X) :- q(X), not r(X).", "ID[p] ( ID[X] ) :- ID[q] ( ID[X] ) , not ID[r] ( ID[X] ) ."},
        {"a <- b.", "ID[a] :- ID[b] ."},
        {"a..b", "ID[a] . . ID[b]"},
        {"=<", "= <"},
        {"X<-1", "ID[X] :- NUM[1]"},
        {"-1", "- NUM[1]"},
        {"_a", "_ ID[a]"},
        {"v vx nota not non nonx Not NOT", "v ID[vx] ID[nota] not not ID[nonx] ID[Not] ID[NOT]"},
        {"#constx #maxintz #max #maxint #COUNT",
         "#const ID[x] #maxint ID[z] #max #maxint ERR ID[COUNT]"},
        {"== != <> < > <= >= = :~ : ; | ! ? ~ [ ] { } + * /",
         "== != != < > <= >= = :~ : ; | ! ? ~ [ ] { } + * /"},
        {"#int #prec #succ #mod #absdiff #any #avg #count #min #sum #times #exists",
         "#int #prec #succ #mod #absdiff #any #avg #count #min #sum #times #exists"},
        {"000000001 123456789", "NUM[000000001] NUM[123456789]"},
        {"\"a b\\\"(c", "ID[\"a b\\\"] ( ID[c]"},
        {"p % comment ) (\nq", "ID[p] ID[q]"},
        {"12ab", "NUM[12] ID[ab]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scan(c.input), c.tokens) << c.input;
    }
}

TEST_F(Scanner, LineEnds) {
    // CRLF is one line end; line ends inside quoted strings are not counted.
    scan("a\r\nb\n\"x\ny\"\nc");
    EXPECT_EQ(parser_line, 4u);
    EXPECT_EQ(errors, "");
    // A comment keeps its carriage return; a lone one elsewhere is an error.
    EXPECT_EQ(scan("a % c\r\nb"), "ID[a] ID[b]");
    EXPECT_EQ(parser_line, 2u);
    EXPECT_EQ(scan("a\rb", false), "ID[a] ERR ID[b]");
    EXPECT_EQ(errors, "line 2: syntax error (\r).\n");
}

TEST_F(Scanner, StatementKeywordsOnlyAtLineStart) {
    // A keyword at line start puts the scanner in line mode, where the line end comes back as an
    // NL token instead of being skipped.
    EXPECT_EQ(scan("#import(a).\nb"), "#import ( ID[a] ) . NL ID[b]");
    EXPECT_EQ(scan("x.\n#export\r\n#exportQueryResult"), "ID[x] . #export NL #exportQueryResult");
    // With a leading space the line no longer starts with #, so # is an error and import an
    // ordinary identifier.
    EXPECT_EQ(scan(" #import"), "ERR ID[import]");
    EXPECT_EQ(errors, "line 1: syntax error (#).\n");
    // After a comment line the next line starts afresh; line mode ends at the line end only.
    EXPECT_EQ(scan("% c\n#import\n\n"), "#import NL");
}

TEST_F(Scanner, LexicalErrors) {
    struct {
        // Ten digits are too long even for a small value such as 0000000001, while nine pass in
        // TokensAndLongestMatch. Each of the four words holding a $ writes exactly one message.
        const char *input, *tokens, *errors;
    } cases[] = {
        {"a & b", "ID[a] ERR ID[b]", "line 1: syntax error (&).\n"},
        {"@'\\^`", "ERR ERR ERR ERR ERR",
         "line 1: syntax error (@).\nline 1: syntax error (').\nline 1: syntax error (\\).\n"
         "line 1: syntax error (^).\nline 1: syntax error (`).\n"},
        {"p(\"abc).", "ID[p] ( ERR ID[abc] ) .", "line 1: syntax error (\").\n"},
        {"1234567890", "ERR", "line 1: numeric constant 1234567890 is too long.\n"},
        {"0000000001", "ERR", "line 1: numeric constant 0000000001 is too long.\n"},
        {"$x A$x a$ AB$x", "ERR ERR ID[a] ERR ID[AB] ERR",
         "line 1: identifier starts with '$'.\nline 1: identifier starts with '$'.\n"
         "line 1: identifier starts with '$'.\nline 1: identifier starts with '$'.\n"},
    };
    for (const auto &c : cases) {
        // Reset for each case, so the count checked after the NUL case starts from zero.
        parser_errors = 0;
        EXPECT_EQ(scan(c.input), c.tokens) << c.input;
        EXPECT_EQ(errors, c.errors) << c.input;
    }
    // A NUL byte is an error that does not end the input; it echoes as nothing.
    parser_errors = 0;
    // The length 3 keeps the NUL byte inside the view; a plain C string would end after a.
    EXPECT_EQ(scan(std::string_view("a\0b", 3)), "ID[a] ERR ID[b]");
    EXPECT_EQ(errors, "line 1: syntax error ().\n");
    EXPECT_EQ(parser_errors, 1u);
    // Bytes above 127 are errors one by one.
    EXPECT_EQ(scan("\xc3\xa9"), "ERR ERR");
    // Each of the two bytes is echoed raw in its own message.
    EXPECT_EQ(errors, "line 1: syntax error (\xc3).\nline 1: syntax error (\xa9).\n");
}

TEST_F(Scanner, LongNumberEchoIsCut) {
    std::string digits(2000, '7');
    scan(digits);
    // Of the 2000 digits, only the first 994 are echoed in the message.
    EXPECT_EQ(errors, "line 1: numeric constant " + std::string(994, '7') + " is too long.\n");
}

TEST_F(Scanner, DollarIdentifiersInGeneratedText) {
    // With the internal flag set, $ is accepted anywhere in an identifier, even alone, and no
    // message is written.
    ParserStateInternal = true;
    EXPECT_EQ(scan("$x A$b$1 $"), "ID[$x] ID[A$b$1] ID[$]");
    EXPECT_EQ(errors, "");
}

} // namespace
