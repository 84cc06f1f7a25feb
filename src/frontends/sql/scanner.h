// The scanner of the SQL reader.
//
// Longest match at each position, keywords before identifiers at equal length. Keywords are
// written all in upper or all in lower case ("Select" is an identifier); "DATALOG SCHEMA"
// (one blank), "DATALOG-SCHEMA" and "DATALOGSCHEMA" are one token. Quoted 'strings' and "--"
// comments up to a line end are skipped; every line end advances parser_line, so the line of
// the token just returned is always parser_line.
//
// Two things are input errors, reported through yyerror and counted: a character that starts
// no token ("syntax error (c)", then skipped) and a string that meets a line end before its
// quote ("Unterminated string", then the ERROR token, after which the reader stops).
#pragma once

#include <cstdint>
#include <string_view>

namespace kex {

enum class SQL_TOK : uint8_t {
    END,
    ERROR, // after an unterminated string: the file is read no further
    IDENTIFIER,
    NUMBER,     // exact or approximate; numbers carry no value
    COMPARISON, // op: 0 "=", 1 "<>", 2 "<", 3 ">", 4 "<=", 5 ">="
    DATALOG_SCHEMA,
    LPAREN,
    RPAREN,
    STAR,
    PLUS,
    COMMA,
    MINUS,
    DOT,
    SLASH,
    COLON,
    SEMICOLON,
    // The keywords.
    WITH,
    RECURSIVE,
    AS,
    UNION,
    EXCEPT,
    ALL,
    INTERSECT,
    SELECT,
    DISTINCT,
    FROM,
    TABLE,
    WHERE,
    BETWEEN,
    VALUES,
    IN,
    AND,
    OR,
    UNLESS,
    SUCH,
    THAT,
    EXISTS,
};

struct SQL_TOKEN {
    SQL_TOK kind = SQL_TOK::END;
    std::string_view text; // the identifier's name (a view into the input)
    uint8_t op = 0;        // the comparison's code
};

class SQL_SCANNER {
public:
    explicit SQL_SCANNER(std::string_view text) : text(text) {}
    SQL_TOKEN next();

private:
    SQL_TOKEN word();
    SQL_TOKEN number();
    void stray(char c);

    std::string_view text;
    size_t pos = 0;
};

} // namespace kex
