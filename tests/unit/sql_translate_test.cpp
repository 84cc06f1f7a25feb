// The SQL front-end below the driver: the tokens of the scanner, the rules a block becomes
// (their variable numbering and body order, which no printed answer shows), where the rules
// and the facts of a relation go, and the tuple output.
//
// The first query of every file defines sql2kx__intern0, and a predicate keeps its first arity
// for the whole process: every query here selects two columns.
#include "frontends/sql/scanner.h"
#include "frontends/sql/sql.h"
#include "support/parser_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kex::test {
namespace {

// The tokens of a text, each as its kind's name (an identifier with its text) and the line
// after it was read.
std::string tokens(std::string_view text) {
    static const char *const NAMES[] = {
        "END",      "ERROR",     "ID",    "NUM",   "CMP",     "SCHEMA", "(",         ")",
        "*",        "+",         ",",     "-",     ".",       "/",      ":",         ";",
        "WITH",     "RECURSIVE", "AS",    "UNION", "EXCEPT",  "ALL",    "INTERSECT", "SELECT",
        "DISTINCT", "FROM",      "TABLE", "WHERE", "BETWEEN", "VALUES", "IN",        "AND",
        "OR",       "UNLESS",    "SUCH",  "THAT",  "EXISTS"};
    parser_line = 1;
    SQL_SCANNER scanner(text);
    std::string out;
    for (;;) {
        SQL_TOKEN t = scanner.next();
        if (!out.empty()) out += ' ';
        out += NAMES[static_cast<int>(t.kind)];
        if (t.kind == SQL_TOK::IDENTIFIER) out += ":" + std::string(t.text);
        if (t.kind == SQL_TOK::COMPARISON) out += std::to_string(t.op);
        if (parser_line != 1) out += "@" + std::to_string(parser_line);
        if (t.kind == SQL_TOK::END || t.kind == SQL_TOK::ERROR) return out;
    }
}

class SqlTest : public ParserTest {
protected:
    // Reads the facts, then the SQL text; returns standard error.
    std::string read(std::string_view facts, std::string_view sql) {
        std::string err = parse(facts);
        ::testing::internal::CaptureStderr();
        result = readSqlText(sql);
        return err + ::testing::internal::GetCapturedStderr();
    }
    std::string tuples() {
        std::ostringstream out;
        SQLCallback(&I, out);
        return out.str();
    }
    int result = -1;
};

TEST(SqlScanner, Tokens) {
    struct CASE {
        const char *text, *want;
    } cases[] = {
        {"SELECT select Select sElEcT", "SELECT SELECT ID:Select ID:sElEcT END"},
        {"DATALOG SCHEMA", "SCHEMA END"},
        {"datalog-schema DATALOGSCHEMA", "SCHEMA SCHEMA END"},
        {"DATALOG  SCHEMA", "ID:DATALOG ID:SCHEMA END"},
        {"DATALOG SCHEMAS DATALOGSCHEMAS", "SCHEMA ID:S ID:DATALOGSCHEMAS END"},
        {"Datalog Schema", "ID:Datalog ID:Schema END"},
        {"1e 12ab 1.5E+3 .5 1. 2e-x", "NUM ID:e NUM ID:ab NUM NUM NUM NUM ID:e - ID:x END"},
        {"r.a a_b", "ID:r . ID:a ID:a_b END"},
        {"= <> < > <= >=", "CMP0 CMP1 CMP2 CMP3 CMP4 CMP5 END"},
        {"( ) * + , - . / : ;", "( ) * + , - . / : ; END"},
        {"a 'x y' b 'it''s' c", "ID:a ID:b ID:c END"},
        {"a -- b 'c\nd", "ID:a ID:d@2 END@2"},
        {"a --b", "ID:a - - ID:b END"},
        {"a\r\n\tb\n", "ID:a ID:b@2 END@3"},
        {"NOT BETWEEN in", "ID:NOT BETWEEN IN END"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(tokens(c.text), c.want) << c.text;
}

TEST_F(SqlTest, ScannerErrorsAreCountedAndShownOnStandardError) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tokens("a _b ?\x07"), "ID:a ID:b END");
    EXPECT_EQ(tokens("a 'open\nb"), "ID:a ERROR");
    EXPECT_EQ(tokens("a 'open"), "ID:a ID:open END");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, "line 1: syntax error (_).\nline 1: syntax error (?).\n"
                   "line 1: syntax error (\\x07).\nline 1: Unterminated string.\n"
                   "line 1: syntax error (').\n");
    EXPECT_EQ(parser_errors, 5u);
}

TEST_F(SqlTest, JoinRule) {
    // The select items take 0 and 1, the condition's columns 2 and 3, the left number 2 gives
    // way to 3.
    EXPECT_EQ(read("", "DATALOG SCHEMA jr(a,b), js(b,c);\n"
                       "SELECT jr.a, js.c FROM jr, js WHERE jr.b = js.b;\n"),
              "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(printed(IDB),
              std::vector<std::string>{"sql2kx__intern0(_0,_1) :- jr(_0,_3), js(_3,_1)."});
    EXPECT_EQ(SQL_Interesting_Predicate, "sql2kx__intern0");
}

TEST_F(SqlTest, BodyAtomsFollowTheCorrelationNames) {
    // y is written first but x sorts first; an attribute no column names takes the next number;
    // a FROM item that no column names gives an atom all the same.
    read("", "DATALOG SCHEMA br(a,b), bs(c);\n"
             "SELECT y.a, x.b FROM br y, bs, br x;\n");
    EXPECT_EQ(printed(IDB),
              std::vector<std::string>{"sql2kx__intern0(_0,_1) :- bs(_2), br(_3,_1), br(_0,_4)."});
}

TEST_F(SqlTest, SelectStarTakesTheFromOrderAndTheSchemaOrder) {
    read("", "DATALOG SCHEMA stara(a), starb(b);\nSELECT * FROM starb, stara;\n");
    EXPECT_EQ(printed(IDB),
              std::vector<std::string>{"sql2kx__intern0(_0,_1) :- stara(_1), starb(_0)."});
}

TEST_F(SqlTest, GapsAreClosedOnlyPastTheLimit) {
    // 62 numbers, 31 of them left: renumbered in their order (x.a1 gave way to y.a1, y.a2's
    // number comes first).
    std::string schema, conditions;
    for (int i = 1; i <= 31; ++i) {
        schema += (i > 1 ? "," : "") + std::string("a") + std::to_string(i);
        conditions += (i > 1 ? " AND " : "") + std::string("x.a") + std::to_string(i) + " = y.a" +
                      std::to_string(i);
    }
    read("", "DATALOG SCHEMA gw(" + schema + ");\nSELECT x.a1, y.a2 FROM gw x, gw y WHERE " +
                 conditions + ";\n");
    ASSERT_EQ(IDB.size(), 1u);
    std::string rule = show(IDB[0]);
    EXPECT_EQ(rule.substr(0, rule.find(" :- ")), "sql2kx__intern0(_1,_0)");
    const CONJUNCTION &body = *IDB[0].body;
    ASSERT_EQ(body.size(), 2u);
    // Both atoms share every variable, numbered densely from 0.
    EXPECT_EQ(show(body[0].atom), show(body[1].atom));
    EXPECT_EQ(show(body[0].atom.getParam(30)), "_30");
}

TEST_F(SqlTest, AViewIsAPredicateOfItsOwn) {
    // Named like a relation of facts, in either file order: the facts stay the relation's, and
    // the view's name means the view inside its query and in the statement after it.
    const char *sql = "WITH sqedge(src,dst) AS (SELECT e.src, f.dst FROM sqedge e, sqedge f "
                      "WHERE e.dst = f.src) SELECT src, dst FROM sqedge;\n";
    for (bool factsFirst : {true, false}) {
        clearProgram();
        if (factsFirst) parse("sqedge(a,b). sqedge(b,c).");
        read("", sql);
        if (!factsFirst) parse("sqedge(a,b). sqedge(b,c).");
        EXPECT_EQ(kindOf("sqedge"), PREDICATE_NAMES::TYPE_EDB);
        EXPECT_EQ(atoms(EDB), (std::set<std::string>{"sqedge(a,b)", "sqedge(b,c)"}));
        ASSERT_EQ(IDB.size(), 2u);
        std::string view = (*IDB[0].head)[0].getName();
        EXPECT_TRUE(view.starts_with("sql2kx__view") && view.ends_with("_sqedge")) << view;
        EXPECT_EQ(printed(IDB), (std::vector<std::string>{
                                    view + "(_0,_1) :- " + view + "(_0,_3), " + view + "(_3,_1).",
                                    "sql2kx__intern0(_0,_1) :- " + view + "(_0,_1).",
                                }));
    }
    // A second file's view of the same name is another predicate.
    std::string first = (*IDB[0].head)[0].getName();
    read("", sql);
    ASSERT_EQ(IDB.size(), 4u);
    EXPECT_NE((*IDB[2].head)[0].getName(), first);
}

TEST_F(SqlTest, RulesBeforeASyntaxErrorStayAndTheErrorIsCounted) {
    EXPECT_EQ(read("", "DATALOG SCHEMA er(a,b);\nSELECT a, b FROM er;\nSELECT a FROM er WHERE;\n"),
              "line 3: syntax error.\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(IDB.size(), 1u);
    EXPECT_EQ(parser_errors, 1u);
}

TEST_F(SqlTest, TuplesInSetOrderWithTheirTabs) {
    // Names of their own, so that the first interned is the first in set order.
    read("", "DATALOG SCHEMA tt(p,q);\nSELECT p, q FROM tt;\n");
    // No instantiation here: the answer's atoms are put into I by hand.
    parse("sql2kx__intern0(sqltuplelong,1). sql2kx__intern0(sqltup,22). "
          "sql2kx__intern0(sqltup,3).");
    EXPECT_EQ(tuples(), "sqltuplelong\t1\t\t\nsqltup\t\t3\t\t\nsqltup\t\t22\t\t\n");
}

TEST_F(SqlTest, NoTuplesWithoutTheQueryPredicate) {
    SQL_Interesting_Predicate.clear();
    EXPECT_EQ(tuples(), "");
    SQL_Interesting_Predicate = "no_such_predicate_anywhere";
    EXPECT_EQ(tuples(), "");
}

} // namespace
} // namespace kex::test
