// The SQL front-end: relations queried in a subset of SQL, answered by instantiation.
//
// A ".sql" file declares schemas ("DATALOG SCHEMA r(a,b), s(b,c);") and asks queries: SELECT
// blocks over equalities joined by AND, unions of blocks and (recursive) views. The other input
// files hold the relations as facts and rules. reader.cpp scans and parses the file and hands
// every finished block to the translation (translate.cpp), which turns it into one rule:
//
//   SELECT r.a, s.c FROM r, s WHERE r.b = s.b;   gives   sql2kx__intern0(X0,X1) :- r(X0,X3),
//   s(X3,X1).
//
// The head is the predicate of the query statement (or of the view being defined, a predicate
// of its own that shadows a relation of the same name), one argument per select item; the
// body one atom per FROM item, its arguments the relation's schema; equalities share
// variables. The rules enter the program through the program reader's rule intake.
// Instantiation computes the answer, and SQLCallback (output.cpp) prints the tuples of the
// first query statement.
//
// The predicates the translation makes are its own: their names begin with "sql2kx__", and a
// program predicate (or a FROM item) with that prefix is refused, since it could add rows to
// an answer. A view name defined twice in one WITH clause is refused too.
//
// Constructs outside that subset, and every translation error, end the run at once with a
// message on standard error and a status of their own (1 to 9). Syntax errors and unterminated
// strings are counted input errors: the file is read no further, and the driver aborts once all
// input is read.
#pragma once

#include "model/atomset.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace kex {

// The predicate whose tuples are printed: the first query statement's, the same name in every
// file. Empty until a ".sql" file is read.
extern std::string SQL_Interesting_Predicate;

// ---------------------------------------------------------------------------------------------
// reader.cpp

// Reads one ".sql" file to its end or to its first counted error, appending a rule to IDB for
// every SELECT block. Messages go through yyerror with parser_file and parser_line, which the
// scanner advances; counted errors go to parser_errors. A read failure ends the run with
// status 2. Returns 0 when the whole file was accepted, 1 after an error, 2 when nesting went
// too deep.
int readSqlInput(FILE *file);
// The same over a text (for tests).
int readSqlText(std::string_view text);

// ---------------------------------------------------------------------------------------------
// translate.cpp

// After all input is read: a predicate whose name begins with "sql2kx__" (or "-sql2kx__") that
// the translation did not make is the program's, and ends the run with a message and status 1.
// The translation refuses such a name itself where it meets one first.
void checkSqlPredicateNames();

// ---------------------------------------------------------------------------------------------
// output.cpp

// Writes the tuples of SQL_Interesting_Predicate in the true part of facts, in set order, one
// line each: every column followed by two tabs, or by one after a constant longer than seven
// characters. Written in one piece at the end.
void SQLCallback(const INTERPRET *facts, std::ostream &out);
// After instantiation: a ground program that still has rules would need the model search, and
// its tuples could not be printed; that ends the run with a message and status 1.
void SQLAfterGrounding();

} // namespace kex
