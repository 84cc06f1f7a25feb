// The translation of SQL blocks into rules (the state the reader drives).
//
// Per file: the schemas, the attributes each relation or view declares, the stack of head
// predicates and their name counter. Per block: the FROM items, the column bindings and the
// head arguments, emptied when the block is translated.
//
// A view is a predicate of its own ("sql2kx__view" and a number that no other view of the run
// has, "_" and the view's name), known by its name from the start of its definition (so that
// it can be recursive) to the end of the query that defines it, where it shadows a relation
// or an earlier view of that name: no view adds rows to a relation, to the program's rules or
// to another statement.
//
// A block is translated in three steps: the select items take variable numbers 0, 1, ... for
// each new column, the equalities of the WHERE part then give their new columns the next numbers
// and unify both sides (the right side's number survives), and the rule is built: the head
// over the select items, one body atom per FROM item (whether a column names it or not), in
// byte order of the correlation names, over its relation's schema, an attribute no column
// names taking the next number. Variables are union-find classes over the numbers, so a unification
// costs next to nothing whatever the size of the block.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kex {

// A select item or an operand of "=" as read.
struct SQL_OPERAND {
    enum KIND : uint8_t {
        COLUMN,   // a column reference
        NUMBER,   // a numeric literal
        OPERATOR, // arithmetic (only a select item can be one)
    };
    KIND kind = COLUMN;
    std::string correlation; // empty when the column was written without one
    std::string attribute;
};

// One SELECT block as the reader hands it over; its FROM items are registered as they are read.
struct SQL_BLOCK {
    bool star = false;                                           // "SELECT *"
    std::vector<SQL_OPERAND> items;                              // the select items in order
    std::vector<std::pair<SQL_OPERAND, SQL_OPERAND>> equalities; // the "=" conditions in order
    bool hasOr = false;                                          // the WHERE part has an OR
};

class SQL_TRANSLATOR {
public:
    // A new file: the first query name is taken and becomes SQL_Interesting_Predicate.
    SQL_TRANSLATOR();

    // A relation schema: replaces an earlier entry; every attribute is registered as declared by
    // the relation, and earlier registrations stay.
    void registerSchema(const std::string &relation, const std::vector<std::string> &attributes);
    // The blocks between these two define the view.
    void beginView(const std::string &view, const std::vector<std::string> &columns);
    void endView();
    // The views of a query's WITH clauses are known from their definition to the query's end:
    // the mark taken at the query's start, then the end.
    size_t viewScope() const { return viewOrder.size(); }
    void endViewScope(size_t mark);
    // The next query statement gets the next query name.
    void endQueryStatement();

    // One FROM item of the current block; a correlation registered twice ends the run (8).
    void newcorrelation(const std::string &correlation, const std::string &relation);
    // Translates the block into a rule for the head predicate on top, appends it to IDB through
    // the rule intake, and empties the block state. Errors end the run.
    void translateBlock(const SQL_BLOCK &block);

private:
    // Per-block: the variable number of a column, made on first use.
    unsigned bind(const std::string &correlation, const std::string &attribute);
    unsigned resolveColumn(const SQL_OPERAND &column);
    std::string inferCorrelation(const std::string &attribute);
    // The predicate a FROM item's name means: the innermost view of that name, or the relation.
    const std::string &resolve(const std::string &relation) const;
    // A predicate as the user wrote it: a view by its name.
    const std::string &shown(const std::string &predicate) const;
    // The columns of a relation or view, or null without a schema.
    const std::vector<std::string> *schemaOf(const std::string &predicate) const;
    // A relation or view without a schema used where its columns are needed ends the run.
    [[noreturn]] void noSchema(const std::string &relation) const;
    unsigned newVariable();
    unsigned find(unsigned variable);
    void unify(unsigned left, unsigned right);
    void buildRule(const std::string &head);
    void clearBlock();

    // Per file. Relations and views are keyed by their predicates.
    std::map<std::string, std::vector<std::string>> schemata; // relation -> attributes
    // attribute -> each relation declaring it -> the positions of its declarations among all
    // declarations of the attribute, ascending: registration order without a walk over the
    // relations that are not in the block.
    std::map<std::string, std::map<std::string, std::vector<unsigned>>> affiliations;
    std::map<std::string, unsigned> declarations; // attribute -> declarations so far
    std::vector<std::string> querynames;          // head predicates; the back is the top
    unsigned queryCounter = 0;                    // the next query name's number
    // The views in scope: by name the predicates of its views, the innermost last; and the
    // names in the order their views were defined.
    std::map<std::string, std::vector<std::string>> views;
    std::vector<const std::string *> viewOrder;
    std::map<std::string, std::string> viewNames; // predicate -> the view's name

    // Per block.
    std::map<std::string, std::string> correlations;                 // correlation -> predicate
    std::vector<std::string> fromOrder;                              // correlations as written
    std::map<std::string, std::vector<std::string>> reverse;         // relation -> correlations
    std::map<std::string, std::map<std::string, unsigned>> bindings; // correlation -> attribute
    std::vector<unsigned> headArguments;                             // variables of the items
    std::vector<unsigned> parent; // union-find over variable numbers; the root is the number
};

} // namespace kex
