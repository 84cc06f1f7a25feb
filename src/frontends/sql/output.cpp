// The answer: the tuples of the query predicate, tab-separated, one line each.
#include "frontends/sql/sql.h"

#include "model/atom.h"
#include "model/failure.h"
#include "model/program.h"

#include <charconv>
#include <iostream>
#include <sstream>

namespace kex {

void SQLCallback(const INTERPRET *facts, std::ostream &out) {
    if (SQL_Interesting_Predicate.empty()) return;
    auto [predicate, found] = ATOM::Predicates().find(SQL_Interesting_Predicate);
    if (!found) return;
    const ATOMSET *tuples = facts->positive.getSet(static_cast<uint32_t>(predicate));
    if (tuples == nullptr || tuples->empty()) return;

    // Half a million tuples are one write, not half a million.
    std::string text;
    const TERM_TUPLES &table = TERM_TUPLES::table();
    for (uint32_t tuple : tuples->tuples()) {
        for (const TERM &t : table.get(tuple)) {
            if (t.isInt()) {
                char digits[16];
                auto end = std::to_chars(digits, digits + sizeof digits, t.getInt()).ptr;
                text.append(digits, end);
                text += "\t\t";
                continue;
            }
            size_t start = text.size();
            if (t.isConstant()) {
                text += t.getName();
            } else {
                // Nulls and function terms are rare here; their width decides like a name's.
                std::ostringstream printed;
                t.printTo(printed);
                text += printed.str();
            }
            text += text.size() - start <= 7 ? "\t\t" : "\t";
        }
        text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

void SQLAfterGrounding() {
    if (GroundIDB.empty()) return;
    endWithMessage(EXIT_STATUS_ERROR, "SQL tuples can only be printed for programs that "
                                      "instantiation decides completely.");
}

} // namespace kex
