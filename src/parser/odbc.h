// The database statements "#import", "#export" and "#exportQueryResult".
//
// The reader checks them and keeps them here (its checkAndRemoveQuotes and odbcAddImport live
// with the reader's actions); this build has no database connection, so the driver only
// announces that they are ignored, and the export that runs for the first printed model does
// nothing. The records keep everything a connection would need.
#pragma once

#include "model/atomset.h"
#include "model/gatom.h"

#include <string>
#include <vector>

namespace kex {

// One "#import": the rows of a select query as facts of a predicate.
struct ODBC_IMPORT {
    std::string database;    // as written, quotes included
    std::string user;        // without its quotes
    std::string password;    // without its quotes
    std::string query;       // the SQL select text, without its quotes
    std::string predicate;   // as written
    std::string conversions; // the type conversions joined by ", "; empty when not given
};

// One "#export" or "#exportQueryResult": atoms of a predicate (or the query answer) into a
// table. An aggregate, so that the reader can build it in place.
struct ODBC_EXPORT {
    void setVariables(const std::string &database, const std::string &user,
                      const std::string &password, const std::string &table,
                      const std::string &predicate, const std::string &deleteCondition);
    // Exports the atoms of the model; this build has no database and does nothing.
    void run(const INTERPRET *interpretation, const GINTERPRET *model) const;

    std::string database;        // as written
    std::string user;            // without its quotes
    std::string password;        // without its quotes
    std::string table;           // as written
    std::string predicate;       // empty for "#exportQueryResult"
    std::string deleteCondition; // without its quotes; empty when not given
};

extern std::vector<ODBC_IMPORT> ODBC_Imports; // the records of one database together, newest first
extern std::vector<ODBC_EXPORT> ODBC_Exports; // in reading order

// Runs every export for the model (the first model printed in a run).
void odbcExport(const INTERPRET *interpretation, const GINTERPRET *model);

} // namespace kex
