// The checks and storage of constraints, weak constraints, the query, named constants, the
// integer bound and objects.
#include "model/program.h"
#include "parser/actions.h"
#include "parser/parser.h"
#include "parser/safety.h"
#include "parser/state.h"

#include <climits>
#include <cstdint>
#include <iostream>

namespace kex {

namespace {

// The test runs after a whole statement is read and before LocalVariables is cleared, so it sees
// every variable number the statement used.
bool tooManyVariables() {
    return LocalVariables.next > MAX_VARIABLES;
}

} // namespace

// WCType 0 means no weak constraint has been seen, so the first one fixes the format for the rest
// of the input. Example: form 1 and then form 2 reports an error on the second, and WCType stays
// 1.
bool checkWC(unsigned form) {
    if (WCType == 0) WCType = form;
    if (WCType == form) return true;
    reportError("Weak constraint has different weight-format than others");
    return false;
}

void storeConstraint(std::unique_ptr<CONJUNCTION> body) {
    // The body is standardised and its equalities propagated before the safety test, so safety is
    // judged on the rewritten body.
    standardizeBody(*body);
    bindTermOfBuiltinEquality(*body);
    if (!isSafe(*body)) {
        reportError("Constraint is not safe");
    } else if (tooManyVariables()) {
        reportError("Constraint contains too many variables");
    } else {
        // One stored constraint with any variable is enough to mark the constraints as non-ground.
        if (LocalVariables.next > 0) IsConstraintsGround = false;
        Constraints.emplace_back(std::move(*body));
    }
    // Cleared on every path, stored or refused, so the next statement numbers its variables from 0
    // again.
    LocalVariables.clear();
}

void storeWeakConstraint(std::unique_ptr<CONJUNCTION> body,
                         const std::pair<TERM, TERM> *weightLevel) {
    standardizeBody(*body);
    // Without a weight and level the body is still rewritten, but nothing is stored.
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
        // The product is computed in 64 bits so that it cannot overflow. Example: a weight bound
        // to 5 becomes 5000. A weight bound to 3000000 gives 3000000000, which is above INT_MAX,
        // so the weight keeps its value and "Weight too large" is reported later.
        int64_t thousandths = int64_t{weight.getInt()} * 1000;
        if (thousandths > INT_MAX)
            fits = false;
        else
            weight = TERM::integer(static_cast<int>(thousandths));
    }
    // Safety and the variable count come first. The form and range checks below run only for a
    // safe constraint, and only the first of them that fails is reported.
    if (!isSafe(*body) || !safeWeights({weight, level}, *body)) {
        reportError("Weak constraint is not safe");
    } else if (tooManyVariables()) {
        reportError("Weak constraint contains too many variables");
    } else {
        if (LocalVariables.next > 0) IsWConstraintsGround = false;
        if (!weight.isVar() && !weight.isInt())
            reportError("A weight should be a number or a variable");
        else if (!level.isVar() && !level.isInt())
            reportError("A level should be a number or a variable");
        else if (!fits)
            reportError("Weight too large");
        else if (weight.isInt() && weight.getInt() < 0)
            reportError("Weight must be a non-negative integer.");
        else if (level.isInt() && level.getInt() < 1)
            reportError("Level must be a positive integer.");
        else
            WConstraints.emplace_back(std::move(*body), weight, level);
    }
    LocalVariables.clear();
}

void storeQuery(std::unique_ptr<CONJUNCTION> body, std::unique_ptr<std::vector<TERM>> existsVars) {
    // A later query replaces the earlier one. The notice goes to standard output, behind "% "
    // under -instantiate so that it stays a comment of the program text.
    if (Query)
        std::cout << (OptionInstantiate ? "% " : "") << "Query " << *body << " replaces " << *Query
                  << "." << std::endl;
    // The existential variables and the body are stored even when a check below reports an error.
    ExistentQuantQueryVars = std::move(existsVars);
    bool aggregates = false;
    for (const LITERAL &l : *body)
        if (l.atom.isAggregate()) aggregates = true;
    // Aggregates in a query are never rewritten into their evaluable form.
    if (aggregates)
        reportError("Aggregates are not allowed in queries");
    else if (!isSafe(*body))
        reportError("Query is not safe");
    else if (tooManyVariables())
        reportError("Query contains too many variables");
    LocalVariables.clear();
    Query = std::move(body);
}

void checkConstantName(std::string_view name) {
    // The capital and quoted checks exclude each other, but the already-used check runs in any
    // case, so one name can report two errors.
    if (isCapital(name))
        reportError("a constant name cannot start with a capital letter");
    else if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        reportError("a constant name cannot be a quoted string");
    // A name already interned as a constant term, for example one used earlier in a fact, can no
    // longer become a named constant.
    if (TERM::Strings().find(name).second) {
        reportError("constant term '" + std::string(name) + "' already used");
    }
}

void printRedefinitionError(std::string_view name) {
    reportError("cannot redefine named constant '" + std::string(name) + "'");
}

static void insertConstant(std::string_view name, TERM value) {
    // emplace keeps the first value on a duplicate name, so a redefinition is reported and
    // ignored.
    if (!NamedConstants.emplace(std::string(name), value).second) printRedefinitionError(name);
}

void defineConstant(std::string_view name, unsigned number) {
    checkConstantName(name);
    checkNewNumber(static_cast<int>(number));
    insertConstant(name, TERM::integer(static_cast<int>(number)));
}

void defineConstant(std::string_view name, std::string_view value) {
    checkConstantName(name);
    // The constant is inserted even after this error.
    if (isCapital(value)) reportError("a variable cannot be assigned to a named constant");
    insertConstant(name, TERM::constant(value));
}

void defineMaxint(TERM value) {
    // -1 means no #maxint has been seen. A second definition is refused with a warning, and the
    // first value stays in force.
    if (MaxInteger != -1) {
        yyerror("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (!value.isInt()) {
        reportError("syntax error in #maxint statement");
        return;
    }
    MaxInteger = value.getInt();
    // The bound is kept even when the input already used a larger integer. Example: #maxint=10
    // after the integer 20 reports an error, and MaxInteger remains 10.
    if (MaxIntegerSeen > MaxInteger) {
        reportError("#maxint must not be less than the maximum integer (" +
                    std::to_string(MaxIntegerSeen) + ") occurring in input");
    }
}

// The parts of the objects live for the whole run. They are owned here, in a list that is never
// destroyed, so that they stay reachable however the containers that point to them end.
namespace {
struct OBJECT_PARTS {
    std::unique_ptr<std::vector<unsigned>> parents;
    std::unique_ptr<VATOMSET> facts;
    std::unique_ptr<RULES> rules;
    std::unique_ptr<std::set<ATOM, ATOM_LESS>> defeasible;
};
std::vector<OBJECT_PARTS> &objectParts() {
    // Created on the first call and never deleted, so no destructor of these parts runs at exit.
    static auto *parts = new std::vector<OBJECT_PARTS>();
    return *parts;
}
} // namespace

void beginObject(std::string_view name, std::unique_ptr<std::vector<unsigned>> parents) {
    // Object 0 is the default object. The first object creates it lazily, and its facts and rules
    // are the program's own EDB and IDB.
    if (ObjectIDs.empty())
        ObjectIDs.push_back(OID{TERM::constant("#defaultobject"), nullptr, &EDB, &IDB, nullptr});
    OBJECT_PARTS &parts = objectParts().emplace_back();
    parts.parents = std::move(parents);
    parts.facts = std::make_unique<VATOMSET>();
    parts.rules = std::make_unique<RULES>();
    parts.defeasible = std::make_unique<std::set<ATOM, ATOM_LESS>>();
    // ObjectIDs keeps raw pointers into the parts owned by objectParts. CurrentOID becomes the new
    // object's index, for example 1 for the first object read.
    ObjectIDs.push_back(OID{TERM::constant(name), parts.parents.get(), parts.facts.get(),
                            parts.rules.get(), parts.defeasible.get()});
    CurrentOID = static_cast<unsigned>(ObjectIDs.size() - 1);
}

} // namespace kex
