// The parser of the SQL reader: recursive descent over the grammar below, one token of
// lookahead, with the translation's actions at the points where an LR parser would reduce.
//
//   input       := statement ";" { statement ";" }
//   statement   := DATALOG_SCHEMA relation { "," relation } | query
//   relation    := IDENTIFIER "(" names ")"
//   query       := { WITH [RECURSIVE] view { "," view } } body
//   view        := IDENTIFIER [ "(" names ")" ] AS "(" query ")"
//   body        := primary { UNION [ALL] primary }
//   primary     := block | "(" body ")"
//   block       := SELECT [ALL | DISTINCT] ( "*" | item { "," item } )
//                  FROM table { "," table } [ WHERE conjunct { OR conjunct } ]
//   item        := value { ("+" | "-" | "*" | "/") value } [ [AS] IDENTIFIER ]
//   value       := [ "+" | "-" ] ( NUMBER | column )
//   column      := IDENTIFIER [ "." IDENTIFIER ]
//   table       := IDENTIFIER [ [AS] IDENTIFIER [ "(" names ")" ] ]
//   conjunct    := row COMPARISON row { AND row COMPARISON row }
//   row         := [ "+" | "-" ] NUMBER | column
//
// A block is translated once the token after it has been read, a FROM item registered once
// the token after it has been read: the lines their messages quote are the lines of those
// tokens, which is where the scanner stands (parser_line). EXCEPT, INTERSECT, UNLESS, VALUES,
// TABLE and derived tables in FROM belong to the language but cannot be translated: reaching
// one ends the run. A comparison other than "=" ends it too, as dropping it would widen the
// answer.
#include "frontends/sql/scanner.h"
#include "frontends/sql/sql.h"
#include "frontends/sql/translate.h"
#include "model/failure.h"
#include "parser/input.h"
#include "parser/parser.h"
#include "parser/state.h"

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace kex {

namespace {

// Parentheses and views nest at most this deep; the recursion stays far from the stack's end.
constexpr unsigned MAX_NESTING = 1000;

class SQL_PARSER {
public:
    explicit SQL_PARSER(std::string_view text) : scanner(text) {}

    // 0 when the whole input was read, 1 at a syntax error, 2 when nesting went too deep.
    int parse();

private:
    void advance() { current = scanner.next(); }
    bool at(SQL_TOK kind) const { return current.kind == kind; }
    bool accept(SQL_TOK kind) {
        if (!at(kind)) return false;
        advance();
        return true;
    }
    bool expect(SQL_TOK kind) { return accept(kind) || syntaxError(); }
    bool syntaxError();
    [[noreturn]] void notSupported();

    bool statement();
    bool schemaStatement();
    bool names(std::vector<std::string> &list);
    bool query();
    bool view(std::set<std::string> &clause);
    bool body();
    bool primary();
    bool block();
    bool item(SQL_BLOCK &b);
    bool value(SQL_OPERAND &operand);
    bool column(SQL_OPERAND &operand);
    bool table();
    bool condition(SQL_BLOCK &b);
    bool comparison(SQL_BLOCK &b);
    bool row(SQL_OPERAND &operand);
    bool enter();
    void leave() { --depth; }

    SQL_SCANNER scanner;
    SQL_TOKEN current;
    SQL_TRANSLATOR translator;
    unsigned depth = 0;   // nesting of parentheses and views
    bool tooDeep = false; // the parse ended at MAX_NESTING
};

bool SQL_PARSER::syntaxError() {
    // An unterminated string was reported already.
    if (!at(SQL_TOK::ERROR)) {
        yyerror("syntax error");
        ++parser_errors;
    }
    return false;
}

void SQL_PARSER::notSupported() {
    std::cout.flush();
    std::cerr << "At line " << parser_line << ":" << std::endl;
    endWithMessage(EXIT_STATUS_SQL_UNSUPPORTED,
                   "Error: EXCEPT, INTERSECT, UNLESS, VALUES, TABLE and derived tables are not "
                   "supported yet.");
}

bool SQL_PARSER::enter() {
    if (++depth <= MAX_NESTING) return true;
    yyerror("memory exhausted");
    ++parser_errors;
    tooDeep = true;
    return false;
}

int SQL_PARSER::parse() {
    advance();
    do {
        if (!statement() || !expect(SQL_TOK::SEMICOLON)) return tooDeep ? 2 : 1;
    } while (!at(SQL_TOK::END));
    return 0;
}

bool SQL_PARSER::statement() {
    if (at(SQL_TOK::DATALOG_SCHEMA)) return schemaStatement();
    if (!query()) return false;
    translator.endQueryStatement();
    return true;
}

bool SQL_PARSER::schemaStatement() {
    advance();
    std::vector<std::pair<std::string, std::vector<std::string>>> relations;
    do {
        if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
        auto &[name, attributes] =
            relations.emplace_back(std::string(current.text), std::vector<std::string>());
        advance();
        if (!expect(SQL_TOK::LPAREN) || !names(attributes) || !expect(SQL_TOK::RPAREN))
            return false;
    } while (accept(SQL_TOK::COMMA));
    // Last to first: of two entries for one relation the first written stays.
    for (auto r = relations.rbegin(); r != relations.rend(); ++r)
        translator.registerSchema(r->first, r->second);
    return true;
}

bool SQL_PARSER::names(std::vector<std::string> &list) {
    do {
        if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
        list.emplace_back(current.text);
        advance();
    } while (accept(SQL_TOK::COMMA));
    return true;
}

bool SQL_PARSER::query() {
    // The views of its WITH clauses end with the query.
    size_t scope = translator.viewScope();
    while (accept(SQL_TOK::WITH)) {
        accept(SQL_TOK::RECURSIVE);
        std::set<std::string> clause; // the view names of this clause
        do {
            if (!view(clause)) return false;
        } while (accept(SQL_TOK::COMMA));
        if (at(SQL_TOK::UNLESS)) notSupported();
    }
    bool read = body();
    translator.endViewScope(scope);
    return read;
}

bool SQL_PARSER::view(std::set<std::string> &clause) {
    if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
    std::string name(current.text);
    // One clause cannot mean two views by one name; a later clause is a scope of its own.
    if (!clause.insert(name).second) {
        std::cout.flush();
        std::cerr << "At line " << parser_line << ":" << std::endl;
        endWithMessage(EXIT_STATUS_ERROR, "Error: View '", name,
                       "' is defined more than once in one WITH clause.");
    }
    advance();
    std::vector<std::string> columns;
    if (accept(SQL_TOK::LPAREN) && (!names(columns) || !expect(SQL_TOK::RPAREN))) return false;
    if (!expect(SQL_TOK::AS) || !expect(SQL_TOK::LPAREN)) return false;
    if (!enter()) return false;
    translator.beginView(name, columns);
    if (!query() || !expect(SQL_TOK::RPAREN)) return false;
    translator.endView();
    leave();
    return true;
}

bool SQL_PARSER::body() {
    if (!primary()) return false;
    for (;;) {
        if (at(SQL_TOK::EXCEPT) || at(SQL_TOK::INTERSECT)) notSupported();
        if (!accept(SQL_TOK::UNION)) return true;
        accept(SQL_TOK::ALL);
        if (!primary()) return false;
    }
}

bool SQL_PARSER::primary() {
    if (accept(SQL_TOK::LPAREN)) {
        if (!enter() || !body() || !expect(SQL_TOK::RPAREN)) return false;
        leave();
        return true;
    }
    if (at(SQL_TOK::VALUES) || at(SQL_TOK::TABLE)) notSupported();
    if (!at(SQL_TOK::SELECT)) return syntaxError();
    return block();
}

bool SQL_PARSER::block() {
    advance();
    if (accept(SQL_TOK::ALL)) {
        std::cout.flush();
        std::cerr << "Warning: ALL: Datalog doesn't support duplicates" << std::flush;
    } else {
        accept(SQL_TOK::DISTINCT);
    }
    SQL_BLOCK b;
    if (accept(SQL_TOK::STAR)) {
        b.star = true;
    } else {
        do {
            if (!item(b)) return false;
        } while (accept(SQL_TOK::COMMA));
    }
    if (!expect(SQL_TOK::FROM)) return false;
    do {
        if (!table()) return false;
    } while (accept(SQL_TOK::COMMA));
    if (accept(SQL_TOK::WHERE) && !condition(b)) return false;
    translator.translateBlock(b);
    return true;
}

bool SQL_PARSER::item(SQL_BLOCK &b) {
    SQL_OPERAND &operand = b.items.emplace_back();
    if (!value(operand)) return false;
    while (at(SQL_TOK::PLUS) || at(SQL_TOK::MINUS) || at(SQL_TOK::STAR) || at(SQL_TOK::SLASH)) {
        advance();
        SQL_OPERAND right;
        if (!value(right)) return false;
        operand.kind = SQL_OPERAND::OPERATOR;
    }
    // The alias is read and dropped.
    if (accept(SQL_TOK::AS)) return at(SQL_TOK::IDENTIFIER) ? (advance(), true) : syntaxError();
    accept(SQL_TOK::IDENTIFIER);
    return true;
}

bool SQL_PARSER::value(SQL_OPERAND &operand) {
    bool negated = accept(SQL_TOK::MINUS);
    if (!negated) accept(SQL_TOK::PLUS);
    if (accept(SQL_TOK::NUMBER)) {
        operand.kind = SQL_OPERAND::NUMBER;
    } else if (!column(operand)) {
        return false;
    }
    if (negated) operand.kind = SQL_OPERAND::OPERATOR;
    return true;
}

bool SQL_PARSER::column(SQL_OPERAND &operand) {
    if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
    operand.kind = SQL_OPERAND::COLUMN;
    operand.attribute = current.text;
    advance();
    if (!accept(SQL_TOK::DOT)) return true;
    if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
    operand.correlation = std::move(operand.attribute);
    operand.attribute = current.text;
    advance();
    return true;
}

bool SQL_PARSER::table() {
    if (at(SQL_TOK::LPAREN) || at(SQL_TOK::TABLE)) notSupported();
    if (!at(SQL_TOK::IDENTIFIER)) return syntaxError();
    std::string relation(current.text);
    std::string correlation = relation;
    advance();
    bool alias = accept(SQL_TOK::AS);
    if (alias && !at(SQL_TOK::IDENTIFIER)) return syntaxError();
    if (at(SQL_TOK::IDENTIFIER)) {
        correlation = current.text;
        advance();
        // The column list of a correlation is read and dropped.
        std::vector<std::string> columns;
        if (accept(SQL_TOK::LPAREN) && (!names(columns) || !expect(SQL_TOK::RPAREN))) return false;
    }
    translator.newcorrelation(correlation, relation);
    return true;
}

bool SQL_PARSER::condition(SQL_BLOCK &b) {
    do {
        do {
            if (!comparison(b)) return false;
        } while (accept(SQL_TOK::AND));
        if (!at(SQL_TOK::OR)) return true;
        b.hasOr = true;
        advance();
    } while (true);
}

bool SQL_PARSER::comparison(SQL_BLOCK &b) {
    SQL_OPERAND left, right;
    if (!row(left)) return false;
    if (!at(SQL_TOK::COMPARISON)) return syntaxError();
    uint8_t op = current.op;
    advance();
    if (!row(right)) return false;
    if (op != 0) {
        endWithMessage(EXIT_STATUS_SQL_UNSUPPORTED,
                       "Comparison operators other than = are not supported yet");
    }
    b.equalities.emplace_back(std::move(left), std::move(right));
    return true;
}

bool SQL_PARSER::row(SQL_OPERAND &operand) {
    if (accept(SQL_TOK::PLUS) || accept(SQL_TOK::MINUS)) {
        if (!at(SQL_TOK::NUMBER)) return syntaxError();
    }
    if (accept(SQL_TOK::NUMBER)) {
        operand.kind = SQL_OPERAND::NUMBER;
        return true;
    }
    return column(operand);
}

} // namespace

int readSqlText(std::string_view text) {
    SQL_PARSER parser(text);
    return parser.parse();
}

int readSqlInput(FILE *file) {
    std::string text;
    if (!readWholeStream(file, text)) endWithMessage(EXIT_STATUS_FATAL, INPUT_READ_FAILED);
    return readSqlText(text);
}

} // namespace kex
