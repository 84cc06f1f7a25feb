// The records of "#import" and "#export" statements, kept but not acted upon in this build.
#include "model/program.h"
#include "parser/actions.h"
#include "parser/odbc.h"
#include "parser/state.h"

#include <algorithm>

namespace kex {

// Strips one pair of enclosing double quotes in place. It returns false and leaves the text
// unchanged when there are fewer than two characters or either end is not a quote, so a lone quote
// character fails.
bool checkAndRemoveQuotes(std::string &text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    text = text.substr(1, text.size() - 2);
    return true;
}

void odbcAddImport(std::string database, std::string user, std::string password, std::string query,
                   std::string predicate, std::string conversions) {
    ODBC_IMPORT record{std::move(database), std::move(user),      std::move(password),
                       std::move(query),    std::move(predicate), std::move(conversions)};
    // The new record goes before the first import of the same database. An unseen database is
    // added at the end.
    auto same = std::find_if(ODBC_Imports.begin(), ODBC_Imports.end(),
                             [&](const ODBC_IMPORT &r) { return r.database == record.database; });
    ODBC_Imports.insert(same, std::move(record));
}

} // namespace kex
