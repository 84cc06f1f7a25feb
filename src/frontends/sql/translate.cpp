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
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace kex {

std::string SQL_Interesting_Predicate;

namespace {

// Every predicate the translation makes begins with the reserved prefix.
constexpr std::string_view RESERVED_PREFIX = "sql2kx__";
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

// Process-wide: the predicates that the translation made, of every file, each with the number
// of its atoms in the translation's rules. Another predicate with the reserved prefix, or a
// further atom of one of these, is the program's, which could add rows to an answer.
std::map<std::string, size_t, std::less<>> translationPredicates;

std::string newViewPredicate(const std::string &view) {
    for (;;) {
        std::string name = VIEW_PREFIX + std::to_string(viewCounter++) + "_" + view;
        if (!ATOM::Predicates().find(name).second) {
            translationPredicates.emplace(name, 0);
            return name;
        }
    }
}

// A strong negation "-p" counts as p: its consistency constraint reaches p.
bool reservedName(std::string_view predicate) {
    if (predicate.starts_with('-')) predicate.remove_prefix(1);
    return predicate.starts_with(RESERVED_PREFIX);
}

[[noreturn]] void refuseReservedName(std::string_view predicate) {
    err() << "Error: Predicate '" << predicate << "' begins with '" << RESERVED_PREFIX
          << "', which is reserved for the SQL translation." << std::endl;
    endNow(EXIT_STATUS_ERROR);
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
    // A view may have any name; a relation with the prefix is the program's.
    if (views.count(relation) == 0 && reservedName(relation)) {
        err() << "At line " << parser_line << ":" << std::endl;
        refuseReservedName(relation);
    }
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
    // A query predicate is the translation's when it makes it, or made it for an earlier file.
    auto made = translationPredicates.find(name);
    if (made == translationPredicates.end()) {
        if (ATOM::Predicates().find(name).second) refuseReservedName(name);
        made = translationPredicates.emplace(name, 0).first;
    }
    ++made->second;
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
    for (const BODY_ATOM &a : atoms) {
        body->add(
            LITERAL(ATOM(*a.relation, terms(a.variables), PREDICATE_NAMES::TYPE_UNKNOWN), false));
        // A relation with the prefix was refused as a FROM item: this is a view.
        if (reservedName(*a.relation)) ++translationPredicates.at(*a.relation);
    }
    // The program reader's intake makes the head predicate rule-defined (moving facts read
    // before into I) and stores the rule, or a fact for a body-less block.
    unsigned object = CurrentOID;
    CurrentOID = 0;
    LocalVariables.clear();
    LocalVariables.next = count;
    newRule(head, body->size() == 0 ? nullptr : std::move(body));
    CurrentOID = object;
}

namespace {

// Counts the atoms of the marked predicates in the program's statements, the literals of
// aggregates included.
class ATOM_COUNT {
public:
    explicit ATOM_COUNT(const std::vector<char> &marked)
        : marked(marked), found(marked.size(), 0) {}

    void atom(const ATOM &a) {
        if (a.isAggregate()) {
            conjunction(&a.getAggregate().getFunction().conjunction);
            return;
        }
        const uint32_t p = a.getIndex();
        if (p < marked.size() && marked[p]) ++found[p];
    }
    void conjunction(const CONJUNCTION *c) {
        if (c == nullptr) return;
        for (const LITERAL &l : *c)
            atom(l.atom);
    }
    void rules(const RULES &list) {
        for (const RULE &r : list) {
            if (r.head)
                for (const ATOM &a : *r.head)
                    atom(a);
            conjunction(r.body.get());
        }
    }
    size_t count(uint32_t p) const { return found[p]; }

private:
    const std::vector<char> &marked;
    std::vector<size_t> found;
};

bool hasFacts(const VATOMSET &facts, uint32_t p) {
    const ATOMSET *set = facts.getSet(p);
    return set != nullptr && !set->empty();
}

} // namespace

void checkSqlPredicateNames() {
    const PREDICATE_NAMES &predicates = ATOM::Predicates();
    std::vector<char> reserved(predicates.size(), 0);
    bool any = false;
    for (size_t p = 0; p < predicates.size(); ++p) {
        const std::string &name = predicates.getName(p);
        if (!reservedName(name)) continue;
        // Made by the program, read before the translation's statement or never made by it.
        if (translationPredicates.find(name) == translationPredicates.end())
            refuseReservedName(name);
        reserved[p] = any = true;
    }
    if (!any) return;
    // The translation's names used again by a program file read after its ".sql" file: more
    // atoms than the translation wrote, or facts, which the translation never writes.
    ATOM_COUNT counted(reserved);
    counted.rules(IDB);
    for (const CONSTRAINT &c : Constraints)
        counted.conjunction(&c);
    for (const WEAKCONSTRAINT &w : WConstraints)
        counted.conjunction(&w);
    counted.conjunction(Query.get());
    for (const OID &object : ObjectIDs)
        if (object.rules != nullptr && object.rules != &IDB) counted.rules(*object.rules);
    for (size_t p = 0; p < predicates.size(); ++p) {
        if (!reserved[p]) continue;
        const uint32_t index = static_cast<uint32_t>(p);
        bool facts = hasFacts(EDB, index) || hasFacts(I.positive, index);
        for (const OID &object : ObjectIDs)
            facts = facts || (object.facts != nullptr && hasFacts(*object.facts, index));
        const std::string &name = predicates.getName(p);
        if (facts || counted.count(index) > translationPredicates.find(name)->second)
            refuseReservedName(name);
    }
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
