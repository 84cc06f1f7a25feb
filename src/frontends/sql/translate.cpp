#include "frontends/sql/translate.h"

#include "frontends/sql/sql.h"
#include "model/atom.h"
#include "model/failure.h"
#include "model/program.h"
#include "model/rule.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/state.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <memory>
#include <string_view>

namespace kex {

std::string SQL_Interesting_Predicate;

namespace {

const char *const QUERY_PREFIX = "sql2kx__intern";
const char *const VIEW_PREFIX = "sql2kx__view";
const char *const INDENT = "       ";   // seven blanks before a hint
const char *const LISTED = "         "; // nine blanks before a listed name

// Every error message starts here: what was printed to standard output so far goes first.
std::ostream &err() {
    std::cout.flush();
    return std::cerr;
}

// The line of the token after the block being translated.
void SQLParseError() {
    err() << "In statement ending at line " << parser_line << ":" << std::endl;
}

// Process-wide: the views of every file and statement get predicates of their own.
unsigned viewCounter = 0;

std::string newViewPredicate(const std::string &view) {
    for (;;) {
        std::string name = VIEW_PREFIX + std::to_string(viewCounter++) + "_" + view;
        if (!ATOM::Predicates().find(name).second) return name;
    }
}

} // namespace

SQL_TRANSLATOR::SQL_TRANSLATOR() {
    querynames.push_back(QUERY_PREFIX + std::to_string(queryCounter++));
    SQL_Interesting_Predicate = querynames.back();
}

void SQL_TRANSLATOR::registerSchema(const std::string &relation,
                                    const std::vector<std::string> &attributes) {
    schemata[relation] = attributes;
    for (const std::string &a : attributes)
        affiliations[a][relation].push_back(declarations[a]++);
}

void SQL_TRANSLATOR::beginView(const std::string &view, const std::vector<std::string> &columns) {
    std::string predicate = newViewPredicate(view);
    auto named = views.try_emplace(view).first;
    named->second.push_back(predicate);
    viewOrder.push_back(&named->first);
    viewNames.emplace(predicate, view);
    querynames.push_back(predicate);
    registerSchema(predicate, columns);
}

void SQL_TRANSLATOR::endView() {
    assert(querynames.size() > 1);
    querynames.pop_back();
}

void SQL_TRANSLATOR::endViewScope(size_t mark) {
    assert(mark <= viewOrder.size());
    while (viewOrder.size() > mark) {
        auto named = views.find(*viewOrder.back());
        assert(named != views.end() && !named->second.empty());
        viewOrder.pop_back();
        named->second.pop_back();
        if (named->second.empty()) views.erase(named);
    }
}

const std::string &SQL_TRANSLATOR::resolve(const std::string &relation) const {
    auto named = views.find(relation);
    return named == views.end() ? relation : named->second.back();
}

const std::string &SQL_TRANSLATOR::shown(const std::string &predicate) const {
    auto view = viewNames.find(predicate);
    return view == viewNames.end() ? predicate : view->second;
}

const std::vector<std::string> *SQL_TRANSLATOR::schemaOf(const std::string &predicate) const {
    auto entry = schemata.find(predicate);
    return entry == schemata.end() || entry->second.empty() ? nullptr : &entry->second;
}

void SQL_TRANSLATOR::endQueryStatement() {
    querynames.push_back(QUERY_PREFIX + std::to_string(queryCounter++));
}

void SQL_TRANSLATOR::newcorrelation(const std::string &correlation, const std::string &relation) {
    const std::string &predicate = resolve(relation);
    auto [at, inserted] = correlations.emplace(correlation, predicate);
    if (inserted) {
        fromOrder.push_back(correlation);
        reverse[predicate].push_back(correlation);
        return;
    }
    bool newAliased = correlation != relation;
    bool oldAliased = shown(at->second) != correlation;
    err() << "At Selectlist on line " << parser_line << ":" << std::endl
          << "Error: Correlation " << correlation << " already exists." << std::endl;
    if (!newAliased && !oldAliased)
        std::cerr << INDENT << "You probably have the same relation twice in your selectlist,"
                  << std::endl
                  << INDENT << "without defining aliases" << std::endl;
    else if (!newAliased)
        std::cerr << INDENT << "You've used this unaliased relation as a correlation before."
                  << std::endl;
    else if (!oldAliased)
        std::cerr << INDENT << "You've used this correlation as an unaliased relation before."
                  << std::endl;
    endNow(EXIT_STATUS_SQL_DUPLICATE);
}

unsigned SQL_TRANSLATOR::newVariable() {
    unsigned v = static_cast<unsigned>(parent.size());
    parent.push_back(v);
    return v;
}

unsigned SQL_TRANSLATOR::find(unsigned v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

void SQL_TRANSLATOR::unify(unsigned left, unsigned right) {
    // Every column with the left number takes the right one.
    unsigned l = find(left), r = find(right);
    if (l != r) parent[l] = r;
}

unsigned SQL_TRANSLATOR::bind(const std::string &correlation, const std::string &attribute) {
    auto [at, inserted] = bindings[correlation].emplace(attribute, 0);
    if (inserted) at->second = newVariable();
    return at->second;
}

std::string SQL_TRANSLATOR::inferCorrelation(const std::string &attribute) {
    auto declared = affiliations.find(attribute);
    if (declared == affiliations.end()) {
        err() << "Error: reference to undefined attribute '" << attribute << "'" << std::endl;
        endNow(EXIT_STATUS_ERROR);
    }
    // The declaring relations that are FROM items of the block, in registration order; a
    // relation declared again is listed again.
    const auto &byRelation = declared->second;
    std::vector<std::pair<unsigned, const std::string *>> active;
    auto addActive = [&](const std::string &relation, const std::vector<unsigned> &positions) {
        for (unsigned p : positions)
            active.emplace_back(p, &relation);
    };
    if (byRelation.size() <= reverse.size()) {
        for (const auto &[relation, positions] : byRelation)
            if (reverse.count(relation) != 0) addActive(relation, positions);
    } else {
        for (const auto &entry : reverse) {
            auto declaring = byRelation.find(entry.first);
            if (declaring != byRelation.end()) addActive(declaring->first, declaring->second);
        }
    }
    std::sort(active.begin(), active.end());
    if (active.empty()) {
        err() << "At line " << parser_line << ":" << std::endl
              << "Error: Attribute '" << attribute << "' doesn't occur in any active relation"
              << std::endl;
        endNow(EXIT_STATUS_SQL_AMBIGUOUS);
    }
    const std::string *first = active[0].second;
    const std::vector<std::string> &firstCorrelations = reverse[*first];
    bool othersActive = active.size() > 1;
    if (firstCorrelations.size() == 1 && !othersActive) return firstCorrelations[0];

    auto listing = [&]() {
        std::cerr << INDENT << "Relation:" << std::endl
                  << LISTED << shown(*first) << std::endl
                  << INDENT << "Correlation(s):" << std::endl
                  << LISTED << firstCorrelations[0] << std::endl;
        for (size_t i = 1; i < active.size(); ++i) {
            const std::string &r = *active[i].second;
            std::cerr << INDENT << "Relation:" << std::endl
                      << LISTED << shown(r) << std::endl
                      << INDENT << "Correlation(s):" << std::endl;
            for (const std::string &c : reverse[r])
                std::cerr << LISTED << c << std::endl;
        }
    };
    SQLParseError();
    std::cerr << "Error: Attribute '" << attribute << "' is ambiguous." << std::endl;
    if (firstCorrelations.size() > 1) {
        std::cerr << INDENT << "There are several Correlation names for a matching relation"
                  << std::endl
                  << INDENT << "You'll have to qualify the attribute." << std::endl
                  << INDENT << "Relation:" << std::endl
                  << LISTED << shown(*first) << std::endl
                  << INDENT << "Correlations:" << std::endl;
        for (const std::string &c : firstCorrelations)
            std::cerr << LISTED << c << std::endl;
        if (othersActive) {
            std::cerr << INDENT
                      << "There are even other relations having the same attribute:" << std::endl;
            listing();
        }
        endNow(EXIT_STATUS_ERROR);
    }
    std::cerr << INDENT << "You'd better qualifiy it." << std::endl
              << INDENT << "Candidate relations/correlations are:" << std::endl;
    listing();
    endNow(EXIT_STATUS_SQL_AMBIGUOUS);
}

unsigned SQL_TRANSLATOR::resolveColumn(const SQL_OPERAND &column) {
    if (column.kind == SQL_OPERAND::NUMBER) {
        SQLParseError();
        endWithMessage(EXIT_STATUS_SQL_UNSUPPORTED, "Error: Numeric literals not supported yet.");
    }
    assert(column.kind == SQL_OPERAND::COLUMN);
    std::string correlation =
        column.correlation.empty() ? inferCorrelation(column.attribute) : column.correlation;
    if (correlations.count(correlation) == 0) {
        err() << "At line " << parser_line << ":" << std::endl
              << "Error: Correlation " << correlation << " doesn't exist in the current context."
              << std::endl;
        endNow(EXIT_STATUS_SQL_UNKNOWN);
    }
    return bind(correlation, column.attribute);
}

void SQL_TRANSLATOR::translateBlock(const SQL_BLOCK &block) {
    if (block.star) {
        // Every attribute of every FROM item, in FROM order and schema order.
        for (const std::string &c : fromOrder) {
            const std::string &relation = correlations[c];
            const std::vector<std::string> *schema = schemaOf(relation);
            if (schema == nullptr) noSchema(relation);
            for (const std::string &a : *schema)
                headArguments.push_back(bind(c, a));
        }
    }
    for (const SQL_OPERAND &item : block.items) {
        if (item.kind == SQL_OPERAND::OPERATOR) {
            SQLParseError();
            endWithMessage(EXIT_STATUS_SQL_UNSUPPORTED,
                           "Error: Complex select lists not supported yet.");
        }
        headArguments.push_back(resolveColumn(item));
    }
    if (block.hasOr) {
        SQLParseError();
        endWithMessage(EXIT_STATUS_SQL_UNSUPPORTED,
                       "Error: Operators other than = and AND are not supported yet.");
    }
    for (const auto &[left, right] : block.equalities) {
        unsigned l = resolveColumn(left);
        unsigned r = resolveColumn(right);
        unify(l, r);
    }
    const std::string &head = querynames.back();
    const std::vector<std::string> *columns = viewNames.count(head) != 0 ? schemaOf(head) : nullptr;
    if (columns != nullptr && columns->size() != headArguments.size()) {
        SQLParseError();
        err() << "Error: View '" << shown(head) << "' has " << columns->size()
              << " columns, but a block of its query selects " << headArguments.size() << "."
              << std::endl;
        endNow(EXIT_STATUS_ERROR);
    }
    buildRule(head);
    clearBlock();
}

void SQL_TRANSLATOR::buildRule(const std::string &name) {
    // The body's variables first: the attributes no column names take the next numbers.
    struct BODY_ATOM {
        const std::string *relation;
        std::vector<unsigned> variables;
    };
    // Every FROM item ranges over its relation, also one that no column names.
    std::vector<BODY_ATOM> atoms;
    atoms.reserve(correlations.size());
    static const std::map<std::string, unsigned> unnamed;
    for (const auto &[c, relation] : correlations) {
        auto named = bindings.find(c);
        const std::map<std::string, unsigned> &columns =
            named == bindings.end() ? unnamed : named->second;
        const std::vector<std::string> *schema = schemaOf(relation);
        // A column outside the schema would leave its variable unbound.
        std::vector<std::string_view> declared;
        if (schema != nullptr) declared.assign(schema->begin(), schema->end());
        std::sort(declared.begin(), declared.end());
        for (const auto &column : columns) {
            if (!std::binary_search(declared.begin(), declared.end(), column.first)) {
                SQLParseError();
                err() << "Error: Relation '" << shown(relation) << "' has no attribute '"
                      << column.first << "'." << std::endl;
                endNow(EXIT_STATUS_ERROR);
            }
        }
        // Without a schema its columns are unknown.
        if (schema == nullptr) noSchema(relation);
        BODY_ATOM &atom = atoms.emplace_back();
        atom.relation = &relation;
        for (const std::string &a : *schema) {
            auto bound = columns.find(a);
            atom.variables.push_back(bound != columns.end() ? bound->second : newVariable());
        }
    }

    // Numbers that unification gave up leave gaps; close them only when the gaps alone go past
    // the limit, keeping the order of the numbers.
    unsigned count = static_cast<unsigned>(parent.size());
    std::vector<unsigned> number(count);
    for (unsigned v = 0; v < count; ++v)
        number[v] = find(v);
    if (count > MAX_VARIABLES) {
        std::vector<unsigned> compact(count, 0);
        unsigned next = 0;
        for (unsigned v = 0; v < count; ++v)
            if (number[v] == v) compact[v] = next++;
        if (next > MAX_VARIABLES) {
            SQLParseError();
            err() << "Error: The statement needs more than " << MAX_VARIABLES << " variables."
                  << std::endl;
            endNow(EXIT_STATUS_ERROR);
        }
        for (unsigned v = 0; v < count; ++v)
            number[v] = compact[number[v]];
        count = next;
    }
    auto terms = [&](const std::vector<unsigned> &variables) {
        std::vector<TERM> t;
        t.reserve(variables.size());
        for (unsigned v : variables)
            t.push_back(TERM::variable(number[v]));
        return t;
    };

    DISJUNCTION head;
    head.add(ATOM(name, terms(headArguments), PREDICATE_NAMES::TYPE_UNKNOWN));
    auto body = std::make_unique<CONJUNCTION>();
    for (const BODY_ATOM &a : atoms)
        body->add(
            LITERAL(ATOM(*a.relation, terms(a.variables), PREDICATE_NAMES::TYPE_UNKNOWN), false));
    // The program reader's intake makes the head predicate rule-defined (moving facts read
    // before into I) and stores the rule, or a fact for a body-less block.
    unsigned object = CurrentOID;
    CurrentOID = 0;
    LocalVariables.clear();
    LocalVariables.next = count;
    newRule(head, body->size() == 0 ? nullptr : std::move(body));
    CurrentOID = object;
}

void SQL_TRANSLATOR::noSchema(const std::string &relation) const {
    SQLParseError();
    err() << "Error: Relation '" << shown(relation) << "' has no schema." << std::endl;
    endNow(EXIT_STATUS_ERROR);
}

void SQL_TRANSLATOR::clearBlock() {
    correlations.clear();
    fromOrder.clear();
    reverse.clear();
    bindings.clear();
    headArguments.clear();
    parent.clear();
}

} // namespace kex
