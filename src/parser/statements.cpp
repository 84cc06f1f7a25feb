// The checks and storage of constraints, weak constraints, the query, named constants, the
// integer bound and objects.
#include "driver/globals.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/safety.h"

#include <climits>
#include <cstdint>
#include <iostream>

namespace kex {

unsigned WCType = 0;

namespace {

void report(const char *message) {
    yyerror(message);
    ++parser_errors;
}

bool tooManyVariables() { return LocalVariables.next > MAX_VARIABLES; }

bool isCapital(std::string_view name) { return !name.empty() && name[0] >= 'A' && name[0] <= 'Z'; }

} // namespace

bool checkWC(unsigned form) {
    if (WCType == 0) WCType = form;
    if (WCType == form) return true;
    report("Weak constraint has different weight-format than others");
    return false;
}

void storeConstraint(std::unique_ptr<CONJUNCTION> body) {
    standardizeBody(*body);
    bindTermOfBuiltinEquality(*body);
    if (!body->isSafe()) {
        report("Constraint is not safe");
    } else if (tooManyVariables()) {
        report("Constraint contains too many variables");
    } else {
        if (LocalVariables.next > 0) IsConstraintsGround = false;
        Constraints.emplace_back(std::move(*body));
    }
    LocalVariables.clear();
}

void storeWeakConstraint(std::unique_ptr<CONJUNCTION> body, const std::pair<TERM, TERM> *weightLevel) {
    standardizeBody(*body);
    if (!weightLevel) {
        bindTermOfBuiltinEquality(*body);
        LocalVariables.clear();
        return;
    }
    // The propagation reaches the weight and the level as well: a weight variable that an
    // equality replaces would otherwise be left unbound. A weight so replaced by an integer is
    // that many whole units, as instantiation reads a weight variable.
    auto [weight, level] = *weightLevel;
    const bool weightWasVariable = weight.isVar();
    bindTermOfBuiltinEquality(*body, &weight, &level);
    bool fits = true;
    if (weightWasVariable && weight.isInt()) {
        int64_t thousandths = int64_t{weight.getInt()} * 1000;
        if (thousandths > INT_MAX) fits = false;
        else weight = TERM::integer(static_cast<int>(thousandths));
    }
    if (!body->isSafe() || !safeWeights({weight, level}, *body)) {
        report("Weak constraint is not safe");
    } else if (tooManyVariables()) {
        report("Weak constraint contains too many variables");
    } else {
        if (LocalVariables.next > 0) IsWConstraintsGround = false;
        if (!weight.isVar() && !weight.isInt()) report("A weight should be a number or a variable");
        else if (!level.isVar() && !level.isInt()) report("A level should be a number or a variable");
        else if (!fits) report("Weight too large");
        else if (weight.isInt() && weight.getInt() < 0) report("Weight must be a non-negative integer.");
        else if (level.isInt() && level.getInt() < 1) report("Level must be a positive integer.");
        else WConstraints.emplace_back(std::move(*body), weight, level);
    }
    LocalVariables.clear();
}

void storeQuery(std::unique_ptr<CONJUNCTION> body, std::unique_ptr<std::vector<TERM>> existsVars) {
    if (Query) std::cout << "Query " << *body << " replaces " << *Query << "." << std::endl;
    ExistentQuantQueryVars = std::move(existsVars);
    bool aggregates = false;
    for (const LITERAL &l : *body)
        if (l.atom.isAggregate()) aggregates = true;
    // Aggregates in a query are never rewritten into their evaluable form.
    if (aggregates) report("Aggregates are not allowed in queries");
    else if (!body->isSafe()) report("Query is not safe");
    else if (tooManyVariables()) report("Query contains too many variables");
    LocalVariables.clear();
    Query = std::move(body);
}

void checkConstantName(std::string_view name) {
    if (isCapital(name)) report("a constant name cannot start with a capital letter");
    else if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        report("a constant name cannot be a quoted string");
    if (TERM::Strings().find(name).second) {
        yyerror("constant term '" + std::string(name) + "' already used");
        ++parser_errors;
    }
}

void printRedefinitionError(std::string_view name) {
    yyerror("cannot redefine named constant '" + std::string(name) + "'");
    ++parser_errors;
}

static void insertConstant(std::string_view name, TERM value) {
    if (!NamedConstants.emplace(std::string(name), value).second) printRedefinitionError(name);
}

void defineConstant(std::string_view name, unsigned number) {
    checkConstantName(name);
    checkNewNumber(static_cast<int>(number));
    insertConstant(name, TERM::integer(static_cast<int>(number)));
}

void defineConstant(std::string_view name, std::string_view value) {
    checkConstantName(name);
    if (isCapital(value)) report("a variable cannot be assigned to a named constant");
    insertConstant(name, TERM::constant(value));
}

void defineMaxint(TERM value) {
    if (MaxInteger != -1) {
        yyerror("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (!value.isInt()) {
        report("syntax error in #maxint statement");
        return;
    }
    MaxInteger = value.getInt();
    if (MaxIntegerSeen > MaxInteger) {
        yyerror("#maxint must not be less than the maximum integer (" + std::to_string(MaxIntegerSeen) +
                ") occurring in input");
        ++parser_errors;
    }
}

void beginObject(std::string_view name, std::unique_ptr<std::vector<unsigned>> parents) {
    if (ObjectIDs.empty())
        ObjectIDs.push_back(OID{TERM::constant("#defaultobject"), nullptr, &EDB, &IDB, nullptr});
    OID object;
    object.name = TERM::constant(name);
    object.parents = parents.release();
    object.facts = new VATOMSET();
    object.rules = new RULES();
    object.defeasible = new std::set<ATOM, ATOM_LESS>();
    ObjectIDs.push_back(object);
    CurrentOID = static_cast<unsigned>(ObjectIDs.size() - 1);
}

} // namespace kex
