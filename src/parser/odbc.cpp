/*
 * Holds the global lists of database import and export records and runs every export against a
 * model, though each export's run has an empty body.
 */
#include "parser/odbc.h"

namespace kex {

std::vector<ODBC_IMPORT> ODBC_Imports;
std::vector<ODBC_EXPORT> ODBC_Exports;

// Overwrites all six fields, so an empty argument clears the earlier value.
void ODBC_EXPORT::setVariables(const std::string &database_, const std::string &user_,
                               const std::string &password_, const std::string &table_,
                               const std::string &predicate_, const std::string &deleteCondition_) {
    database = database_;
    user = user_;
    password = password_;
    table = table_;
    predicate = predicate_;
    deleteCondition = deleteCondition_;
}

// Both parameters are unnamed and nothing is written.
void ODBC_EXPORT::run(const INTERPRET *, const GINTERPRET *) const {}

void odbcExport(const INTERPRET *interpretation, const GINTERPRET *model) {
    for (const ODBC_EXPORT &e : ODBC_Exports)
        e.run(interpretation, model);
}

} // namespace kex
