/*
 * Keeps database #import and #export statements in two global lists: odbcAddImport groups imports
 * by database, checkAndRemoveQuotes strips the quotes around a statement's text, and odbcExport
 * passes an interpretation and a model to every export in list order.
 */
#include "driver/odbc.h"

#include <algorithm>

namespace kex {

std::vector<ODBC_IMPORT> ODBC_Imports;
std::vector<ODBC_EXPORT> ODBC_Exports;

bool checkAndRemoveQuotes(std::string &text) {
    // Only text both starting and ending with a quote is changed: "\"db\"" becomes "db", and a
    // lone quote character, too short, returns false.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    text = text.substr(1, text.size() - 2);
    return true;
}

void odbcAddImport(const std::string &database, const std::string &user,
                   const std::string &password, const std::string &select,
                   const std::string &predicate, const std::string &conversions) {
    // A new import goes before the first one for the same database, else at the end: [A1, B1] plus
    // A2 gives [A2, A1, B1].
    auto sameDatabase = std::find_if(ODBC_Imports.begin(), ODBC_Imports.end(),
                                     [&](const ODBC_IMPORT &i) { return i.database == database; });
    ODBC_Imports.insert(sameDatabase,
                        ODBC_IMPORT{database, user, password, select, predicate, conversions});
}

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

void ODBC_EXPORT::run(const INTERPRET *, const GINTERPRET *) const {}

void odbcExport(const INTERPRET *interpretation, const GINTERPRET *model) {
    for (const ODBC_EXPORT &e : ODBC_Exports)
        e.run(interpretation, model);
}

} // namespace kex
