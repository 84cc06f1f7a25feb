// The reader on random and mutated programs: it must neither crash nor hang, and what it
// stores must satisfy the checks it claims to make.
//
// Inputs come from a seeded generator, so every run reads the same inputs: random token soup,
// random programs built along the grammar, and both of those and the corpus programs mutated
// token by token (deletions, insertions, swaps, duplications). Before reading, every name is
// given its arity as a suffix, since a predicate used with two arities ends the process by
// design; numbers are kept small, so that no range asks for millions of facts.
#include "parser/safety.h"
#include "parser/scanner.h"
#include "parser/termination.h"
#include "support/corpus_util.h"
#include "support/parser_fixture.h"

#include <filesystem>
#include <random>

using namespace kex;
using namespace kex::test;

namespace {

namespace fs = std::filesystem;

using TOKENS = std::vector<std::string>;

// All randomness comes from the single generator seeded here, so a seed fixes every input only as
// long as the order of calls stays the same. render and the Fuzz fixture's read draw from the same
// object, so adding or removing a draw anywhere shifts every later input of that test.
class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : rng(seed) {}

    // Returns a uniform value in [0, n-1], so callers pass n of at least 1. For example, below(5)
    // yields 0 to 4.
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    // True for the draws 0 to percent-1 out of 100. For example, chance(20) holds for 20 of the
    // 100 values, and chance(0) never holds.
    bool chance(unsigned percent) { return below(100) < percent; }
    // The array size is deduced, so every element of the whole array is equally likely, whether a
    // static table or a braced list is passed.
    template <class T, size_t N>
    const T &pick(const T (&a)[N]) {
        return a[below(N)];
    }

    // Builds ungrammatical input by drawing tokens with replacement and in any order. The
    // vocabulary mixes valid tokens and directives with line breaks, an unterminated quote, "$"
    // identifiers, a ten-digit number and stray characters.
    TOKENS soup() {
        static const char *const vocabulary[] = {"a",         "b",
                                                 "p",         "q",
                                                 "X",         "Y",
                                                 "_",         "f",
                                                 "\"s t\"",   "v",
                                                 "0",         "1",
                                                 "7",         "(",
                                                 ")",         ",",
                                                 ".",         ":",
                                                 ";",         "!",
                                                 "|",         ":-",
                                                 "<-",        ":~",
                                                 "[",         "]",
                                                 "{",         "}",
                                                 "?",         "~",
                                                 "-",         "+",
                                                 "*",         "/",
                                                 "=",         "==",
                                                 "!=",        "<>",
                                                 "<",         ">",
                                                 "<=",        ">=",
                                                 "not",       "#int",
                                                 "#prec",     "#succ",
                                                 "#mod",      "#absdiff",
                                                 "#count",    "#sum",
                                                 "#min",      "#max",
                                                 "#times",    "#any",
                                                 "#avg",      "#exists",
                                                 "#const",    "#maxint",
                                                 "\n",        "\n#import",
                                                 "\n#export", "\n#exportQueryResult",
                                                 "%c\n",      "\"open",
                                                 "&",         "$x",
                                                 "A$y",       "1234567890",
                                                 "\r",        "\r\n",
                                                 "@"};
        TOKENS t;
        // The count is 1 to 40, so the result is never empty, and mutate relies on extra[0]
        // existing.
        size_t n = 1 + below(40);
        for (size_t i = 0; i < n; ++i)
            t.push_back(pick(vocabulary));
        return t;
    }

    // A grammar-shaped program of 1 to 6 statements, each appended by statement to the same token
    // list.
    TOKENS program() {
        TOKENS t;
        size_t n = 1 + below(6);
        for (size_t i = 0; i < n; ++i)
            statement(t);
        return t;
    }

    // Applies 1 to 4 edits, each chosen from five kinds. extra is drawn before the switch on every
    // edit, even when the chosen kind does not use it.
    void mutate(TOKENS &t) {
        size_t edits = 1 + below(4);
        for (size_t e = 0; e < edits; ++e) {
            TOKENS extra = soup();
            switch (below(5)) {
            case 0:
                // Deletion is skipped on an empty list, where below(0) has no valid range.
                if (!t.empty()) t.erase(t.begin() + static_cast<ptrdiff_t>(below(t.size())));
                break;
            case 1:
                // The position runs from 0 to size, so a token may be appended at the end, and
                // this also works on an empty list.
                t.insert(t.begin() + static_cast<ptrdiff_t>(below(t.size() + 1)), extra[0]);
                break;
            case 2:
                // Both indices are drawn independently, so they may coincide and leave the list
                // unchanged.
                if (t.size() > 1) std::swap(t[below(t.size())], t[below(t.size())]);
                break;
            case 3:
                if (!t.empty()) {
                    // Duplicates a run of up to 8 tokens that starts at i and stays within the
                    // list. For example, with size 5 and i = 3, the cap is min(8, 2) = 2, so len
                    // is 1 or 2 and the copy is inserted in front of position i.
                    size_t i = below(t.size()), len = 1 + below(std::min<size_t>(8, t.size() - i));
                    t.insert(t.begin() + static_cast<ptrdiff_t>(i),
                             t.begin() + static_cast<ptrdiff_t>(i),
                             t.begin() + static_cast<ptrdiff_t>(i + len));
                }
                break;
            default:
                // Replaces one token in place with the first token of a fresh soup.
                if (!t.empty()) t[below(t.size())] = extra[0];
                break;
            }
        }
    }

private:
    // Nesting of functional terms stops at depth 3, which keeps the recursion finite. One compound
    // term in ten is named "G", which draws the lowercase-functor message.
    void term(TOKENS &t, int depth) {
        static const char *const simple[] = {"a", "b", "X", "Y",       "Z",    "_",
                                             "0", "1", "3", "#maxint", "\"q\""};
        if (depth < 3 && chance(20)) {
            t.push_back(chance(90) ? "f" : "G");
            t.push_back("(");
            size_t n = 1 + below(3);
            for (size_t i = 0; i < n; ++i) {
                if (i) t.push_back(",");
                term(t, depth + 1);
            }
            t.push_back(")");
        } else {
            // A leading "-" on a simple term one time in twenty draws the reader's "true negation
            // for terms" path.
            if (chance(5)) t.push_back("-");
            t.push_back(pick(simple));
        }
    }
    // One atom in seven or so carries "-" or "~". Seven in ten get 1 to 3 arguments, so an atom
    // without arguments is also produced.
    void atom(TOKENS &t) {
        static const char *const names[] = {"p", "q", "r", "s", "v"};
        if (chance(15)) t.push_back(chance(50) ? "-" : "~");
        t.push_back(pick(names));
        if (chance(70)) {
            t.push_back("(");
            size_t n = 1 + below(3);
            for (size_t i = 0; i < n; ++i) {
                if (i) t.push_back(",");
                term(t, 0);
            }
            t.push_back(")");
        }
    }
    // Passes depth+1 into the body, so a literal inside the braces sees the deeper level and stops
    // nesting further aggregates.
    void aggregate(TOKENS &t, int depth) {
        static const char *const kinds[] = {"#count", "#sum", "#min", "#max", "#times", "#avg"};
        t.push_back(pick(kinds));
        t.push_back("{");
        t.push_back(chance(80) ? "X" : "Y");
        t.push_back(":");
        body(t, depth + 1);
        t.push_back("}");
    }
    // Picks one of eight shapes: a comparison, an assignment with optional arithmetic, an
    // aggregate with optional guards, #int, or an atom. Cases 4 to 7 all yield an atom, so half of
    // the literals are atoms.
    void literal(TOKENS &t, int depth) {
        static const char *const comparisons[] = {"<", ">", "<=", ">=", "==", "!="};
        static const char *const arithmetic[] = {"+", "-", "*", "/"};
        if (chance(20)) t.push_back("not");
        switch (below(8)) {
        case 0:
            term(t, 0);
            t.push_back(pick(comparisons));
            term(t, 0);
            break;
        case 1:
            t.push_back(chance(50) ? "Z" : "W");
            t.push_back("=");
            term(t, 0);
            if (chance(60)) {
                t.push_back(pick(arithmetic));
                term(t, 0);
            }
            break;
        case 2:
            // At depths 0 and 1 an aggregate may appear, and depth 1 puts one inside another
            // aggregate's body. Deeper than that, the case falls through to #int so the recursion
            // ends.
            if (depth < 2) {
                if (chance(50)) {
                    t.push_back(chance(50) ? "N" : "2");
                    t.push_back(chance(50) ? "<" : "=");
                }
                aggregate(t, depth);
                if (chance(60)) {
                    t.push_back(pick(comparisons));
                    term(t, 0);
                }
                break;
            }
            [[fallthrough]];
        case 3:
            t.push_back("#int");
            t.push_back("(");
            term(t, 0);
            t.push_back(")");
            break;
        default:
            atom(t);
            break;
        }
    }
    // 1 to 4 literals separated by commas, all at the same depth.
    void body(TOKENS &t, int depth) {
        size_t n = 1 + below(4);
        for (size_t i = 0; i < n; ++i) {
            if (i) t.push_back(",");
            literal(t, depth);
        }
    }
    // Seven heads in ten have exactly one atom. The rest have 1 to 3 atoms joined by "v" or "|" at
    // random.
    void head(TOKENS &t) {
        size_t n = 1 + (chance(30) ? below(3) : 0);
        for (size_t i = 0; i < n; ++i) {
            if (i) t.push_back(chance(50) ? "v" : "|");
            atom(t);
        }
    }
    // Twelve outcomes: cases 0 to 8 are fixed statement kinds, and 9 to 11 all become a plain rule
    // or fact, so a third of the statements are rules.
    void statement(TOKENS &t) {
        switch (below(12)) {
        case 0:
            t.push_back(":-");
            body(t, 0);
            t.push_back(".");
            break;
        case 1:
            t.push_back(":~");
            body(t, 0);
            t.push_back(".");
            if (chance(70)) {
                // The weight is a variable or a decimal and the level a number or a variable,
                // which exercises the weight and level checks of weak constraints.
                for (const char *s :
                     {"[", chance(50) ? "W" : "2.5", ":", chance(50) ? "1" : "L", "]"})
                    t.push_back(s);
            }
            break;
        case 2:
            body(t, 0);
            t.push_back("?");
            break;
        case 3:
            for (const char *s :
                 {"#const", chance(50) ? "n" : "c", "=", chance(50) ? "3" : "b", "."})
                t.push_back(s);
            break;
        case 4:
            // "X" as the value gives a #maxint statement the reader refuses.
            for (const char *s : {"#maxint", "=", chance(50) ? "9" : "X", "."})
                t.push_back(s);
            break;
        case 5:
            for (const char *s : {"#exists", "{", "Y", "}"})
                t.push_back(s);
            head(t);
            t.push_back(":-");
            body(t, 0);
            t.push_back(".");
            break;
        case 6:
            for (const char *s : {"o", ":", "o", "{"})
                t.push_back(s);
            head(t);
            t.push_back(".");
            t.push_back("}");
            break;
        case 7:
            for (const char *s : {"p", "(", "1", ".", ".", "3", ")", "."})
                t.push_back(s);
            break;
        case 8:
            // The directive token starts with a line break because the reader takes #import only
            // at the start of a line. The messages test shows a leading blank turns it into a
            // syntax error.
            for (const char *s : {"\n#import", "(", "db", ",", "\"u\"", ",", "\"p\"", ",", "\"s\"",
                                  ",", "q", ")", ".", "\n"})
                t.push_back(s);
            break;
        default:
            head(t);
            if (chance(70)) {
                t.push_back(":-");
                body(t, 0);
            }
            // One statement in ten ends with "!" instead of ".".
            t.push_back(chance(90) ? "." : "!");
            break;
        }
    }

    std::mt19937 rng;
};

// Joins the tokens with blanks and some line ends.
std::string render(const TOKENS &tokens, GENERATOR &g) {
    // After each token, a line break one time in ten and a blank otherwise, so line numbers in
    // messages vary. Each token costs one draw from g.
    std::string out;
    for (const std::string &t : tokens) {
        out += t;
        out += g.chance(10) ? "\n" : " ";
    }
    return out;
}

// Gives every name its arity as a suffix (and every "v" alone the other head separator) and
// cuts numbers to three digits, on the tokens as the
// scanner sees them (a quote may well swallow what was meant as several tokens).
std::string normalize(const std::string &text) {
    // Scans the text once. Each token's text lies in the scanner's input buffer, so its offset is
    // found from base, and the gaps between tokens (blanks, comments, line breaks) are copied
    // unchanged.
    SCANNER scanner(text);
    std::vector<TOKEN> tokens;
    ::testing::internal::CaptureStderr(); // the scanner's own messages
    // The flag is restored after scanning so that the global reader state is left as it was found.
    bool internal = ParserStateInternal;
    ParserStateInternal = true; // "$" identifiers are names too
    for (TOKEN t = scanner.yylex(); t.code != tok::END; t = scanner.yylex())
        tokens.push_back(t);
    ParserStateInternal = internal;
    ::testing::internal::GetCapturedStderr();
    // The arity of the name before each "(": one more than the commas at its level.
    std::vector<int> arityAt(tokens.size(), 0);
    // Each entry holds the position of an unclosed "(" and the commas counted at its own level.
    std::vector<std::pair<size_t, int>> open; // position of "(" and its commas so far
    for (size_t i = 0; i < tokens.size(); ++i) {
        int c = tokens[i].code;
        // The value 99 stays only if no ")" closes this "(". The name before an unclosed "("
        // therefore gets an arity that no closed list produces.
        if (c == tok::PARAM_OPEN) {
            arityAt[i] = 99; // unless closed
            open.emplace_back(i, 0);
        } else if (c == tok::COMMA && !open.empty()) {
            ++open.back().second;
        } else if (c == tok::PARAM_CLOSE && !open.empty()) {
            arityAt[open.back().first] = open.back().second + 1;
            open.pop_back();
        }
    }
    const char *base = scanner.input().data();
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TOKEN &t = tokens[i];
        // Offsets of this token within text, used to copy the gap before it and to skip its own
        // characters.
        size_t at = static_cast<size_t>(t.text.data() - base), end = at + t.text.size();
        std::string replacement(t.text);
        // For example, "p(a)" becomes "p_1(a)", a name with no "(" after it such as "a" becomes
        // "a_0", and a quoted name gets the suffix before its closing quote, so "\"s t\"" becomes
        // "\"s t_0\"". A "v" followed by "(" is a name as well and gets "v_1".
        if (t.code == tok::ID || t.code == tok::VEE) {
            int arity = 0;
            if (i + 1 < tokens.size() && tokens[i + 1].code == tok::PARAM_OPEN)
                arity = arityAt[i + 1];
            std::string suffix(1, '_');
            suffix += std::to_string(arity);
            if (replacement[0] == '"')
                replacement.insert(replacement.end() - 1, suffix.begin(), suffix.end());
            else if (t.code == tok::ID || arity != 0)
                replacement += suffix;
            // "v" alone may be a name of arity 0, which other tests use with arity 1.
            else
                replacement.assign(1, '|');
        } else if (t.code == tok::NUMBER && replacement.size() > 3) {
            // Keeps only the first three characters, so "1234567890" becomes "123". No number
            // exceeds 999, which bounds every range.
            replacement.resize(3);
        }
        // Copies the original text between the previous token and this one.
        out.append(text, copied, at - copied);
        out += replacement;
        copied = end;
    }
    // Appends whatever follows the last token.
    out.append(text, copied, std::string::npos);
    return out;
}

// The corpus programs as token lists.
std::vector<TOKENS> corpusTokens() {
    std::vector<TOKENS> out;
    for (const fs::path &program : corpusPrograms(corpusDir())) {
        SCANNER scanner(readFile(program));
        TOKENS t;
        for (TOKEN k = scanner.yylex(); k.code != tok::END; k = scanner.yylex())
            t.emplace_back(k.text);
        out.push_back(std::move(t));
    }
    // Sorting makes the list independent of the order of the directory listing, so the same seed
    // picks the same program each time.
    std::sort(out.begin(), out.end());
    return out;
}

// KEX_FUZZ_SCALE multiplies the number of inputs and KEX_FUZZ_SEED shifts the seeds, for
// longer hunts by hand; the suite runs with neither.
int scale() {
    // An unset variable gives 1, and so does text that atoi reads as zero or less.
    const char *s = std::getenv("KEX_FUZZ_SCALE");
    return s ? std::max(1, std::atoi(s)) : 1;
}
// For example, KEX_FUZZ_SEED=2 turns the bases 1 to 4 into 201 to 204. Unset, the bases are used
// as they stand.
unsigned seed(unsigned base) {
    const char *s = std::getenv("KEX_FUZZ_SEED");
    return base + (s ? static_cast<unsigned>(std::atoi(s)) * 100 : 0);
}

class Fuzz : public ParserTest {
protected:
    // Reads the text and checks that what was stored passed the reader's checks.
    void read(const std::string &raw, GENERATOR &g) {
        // Normalizing before the reset keeps the scanner's temporary flag change from touching the
        // program about to be read.
        std::string text = normalize(raw);
        clearProgram();
        // Both settings are made after clearProgram, which puts the reader's state back at the
        // start.
        ParserStateInternal = g.chance(10);
        if (g.chance(20)) MaxInteger = static_cast<int>(g.below(20));
        // Messages are not checked here; only what was stored is checked below.
        parse(text);
        // An ASSERT failure returns from read alone, so inputs is not incremented for that input.
        for (const RULE &r : IDB)
            ASSERT_TRUE(isSafe(r)) << text;
        for (const CONSTRAINT &c : Constraints)
            ASSERT_TRUE(isSafe(c.getBody())) << text;
        for (const WEAKCONSTRAINT &w : WConstraints) {
            ASSERT_TRUE(isSafe(w.getBody()) && safeWeights(w.getWeights(), w.getBody())) << text;
            // A stored weight is either a variable or a non-negative integer.
            ASSERT_TRUE(w.weight.isVar() || w.weight.getInt() >= 0) << text;
        }
        // After each read, no numbering of local variables is left over from a statement.
        EXPECT_TRUE(LocalVariables.numbers.empty() && LocalVariables.next == 0) << text;
        // Runs only when no error was counted. The output of the check is captured and discarded,
        // since only a crash or hang matters here.
        if (ok) {
            // As the driver would: the termination check on the rules of a clean program.
            DEPGRAPH<ATOM> graph(IDB, CONSTRAINTS(), DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
            ::testing::internal::CaptureStderr();
            checkFinitenessSafety(graph);
            ::testing::internal::GetCapturedStderr();
        }
        // The reader must be back in the default object, even when an object block was left
        // unclosed.
        EXPECT_EQ(CurrentOID, 0u) << text;
        ++inputs;
    }
    // Counts the reads that got through every ASSERT.
    unsigned inputs = 0;
};

// 1500 inputs times the scale, each a soup rendered with random line breaks.
TEST_F(Fuzz, TokenSoup) {
    GENERATOR g(seed(1));
    for (int i = 0; i < 1500 * scale(); ++i)
        read(render(g.soup(), g), g);
}

TEST_F(Fuzz, GeneratedPrograms) {
    GENERATOR g(seed(2));
    for (int i = 0; i < 1500 * scale(); ++i) {
        TOKENS t = g.program();
        // Six programs in ten are mutated; the rest are read as generated.
        if (g.chance(60)) g.mutate(t);
        read(render(t, g), g);
    }
}

TEST_F(Fuzz, MutatedCorpus) {
    GENERATOR g(seed(3));
    std::vector<TOKENS> corpus = corpusTokens();
    ASSERT_FALSE(corpus.empty());
    for (int i = 0; i < 600 * scale(); ++i) {
        // Copied so that mutating it leaves the corpus unchanged for later draws.
        TOKENS t = corpus[g.below(corpus.size())];
        g.mutate(t);
        read(render(t, g), g);
    }
}

TEST_F(Fuzz, DeepNesting) {
    GENERATOR g(seed(4));
    for (int i = 0; i < 12; ++i) {
        // Half the texts use 1000 to 2999 levels, which the recovery tests read without trouble.
        // The other half use 9000 to 12999, which spans the 10001 levels at which they see "memory
        // exhausted".
        size_t levels = g.chance(50) ? 1000 + g.below(2000) : 9000 + g.below(4000);
        std::string open = g.pick({"f(", "-", "~", "f(a,", "(", "#count{X:"});
        std::string text = "deep(";
        for (size_t k = 0; k < levels; ++k)
            text += open;
        text += g.chance(50) ? "a" : "";
        // Only half as many ")" as openers are written, e.g. 1500 for 3000 levels, and "#count{X:"
        // gets ")" rather than "}", so the nesting never closes properly.
        for (size_t k = 0; k < levels / 2; ++k)
            text += ")";
        text += ").\nlater.";
        read(text, g);
    }
}

} // namespace
