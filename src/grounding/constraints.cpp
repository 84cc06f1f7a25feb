// Ground constraints and weak constraints, instantiated over the final I.
#include "grounding/grounding.h"
#include "model/failure.h"
#include "model/program.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>

namespace kex {

// An invalid aggregate is recorded in preference to an invalid builtin. The status is left for
// failedInstantiation to read, and a status already set by an earlier step also stops the
// instantiation.
void GROUNDING::InstantiateConstraint(const CONSTRAINT &constraint, unsigned iteration) {
    OrderedBody ordered(constraint.getBody(), extensionSize.get(), nullptr, solved.get(),
                        allTrue.get(), true, iteration, *dictionary, settings);
    if (ordered.invalidAggregate())
        status = GROUNDING_AGGREGATE_ERROR;
    else if (ordered.invalidBuiltin())
        status = GROUNDING_BUILTIN_ERROR;
    if (status != GROUNDING_OK || ordered.noGround()) return;
    bool newAtoms = false;
    // Each ground instance found by the body walk goes to AddToGroundCONSTRAINTS.
    InstantiateBody<CONSTRAINT>(ordered, CLAUSE_CONSTRAINT, false, constraint, newAtoms,
                                &GROUNDING::AddToGroundCONSTRAINTS, UINT_MAX, 0);
}

void GROUNDING::InstantiateWeakConstraint(const WEAKCONSTRAINT &constraint, unsigned iteration) {
    OrderedBody ordered(constraint.getBody(), extensionSize.get(), nullptr, solved.get(),
                        allTrue.get(), true, iteration, *dictionary, settings);
    if (ordered.invalidAggregate())
        status = GROUNDING_AGGREGATE_ERROR;
    else if (ordered.invalidBuiltin())
        status = GROUNDING_BUILTIN_ERROR;
    if (status != GROUNDING_OK || ordered.noGround()) return;
    bool newAtoms = false;
    InstantiateBody<WEAKCONSTRAINT>(ordered, CLAUSE_WEAKCONSTRAINT, false, constraint, newAtoms,
                                    &GROUNDING::AddToGroundWEAKCONSTRAINTS, UINT_MAX, 0);
}

// An empty ground body leaves nothing that could make the constraint hold, so it is always
// violated and grounding stops.
void GROUNDING::AddToGroundCONSTRAINTS(const CONSTRAINT &constraint, bool &, unsigned) {
    GCONJUNCTION body;
    fillGConjunction(body, constraint.getBody(), nullptr);
    if (!body.empty()) {
        // A new block is started only when the last one is full, so emplace_back never reallocates
        // a block. The capacity doubles up to 32768: the first block gets 2048, the next 4096, and
        // so on.
        if (newConstraints.empty() ||
            newConstraints.back().size() == newConstraints.back().capacity()) {
            size_t n = newConstraints.empty() ? 1024 : newConstraints.back().capacity();
            newConstraints.emplace_back().reserve(std::min<size_t>(2 * n, 1 << 15));
        }
        newConstraints.back().emplace_back(std::move(body));
        return;
    }
    status = GROUNDING_STOP;
    // In instantiate-only mode, prints a program that has no answer set and discards the ground
    // rules and constraints collected so far.
    if (!instantiateOnly) return;
    std::cout << "% The following constraint will always be violated" << std::endl
              << "% " << constraint << std::endl
              << "% so this program does not have any answer set." << std::endl
              << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
    GroundIDB.clear();
    GroundConstraints.clear();
    newConstraints.clear();
}

// Moves the constraints into one exactly sized array, freeing each block once it is moved.
void GROUNDING::storeGroundConstraints() {
    // Counts every constraint first, so the target array is reserved exactly once.
    size_t n = GroundConstraints.size();
    for (const CONSTRAINT_BLOCK &block : newConstraints)
        n += block.size();
    GroundConstraints.reserve(n);
    for (CONSTRAINT_BLOCK &block : newConstraints) {
        for (GCONSTRAINT &c : block)
            GroundConstraints.push_back(std::move(c));
        // Swapping with an empty block releases its capacity, which clear would keep.
        CONSTRAINT_BLOCK().swap(block);
    }
    newConstraints.clear();
}

// Example: a variable weight bound to 5 is stored as 5000. The bound checked beforehand keeps the
// product within int.
void GROUNDING::AddToGroundWEAKCONSTRAINTS(const WEAKCONSTRAINT &constraint, bool &, unsigned) {
    GCONJUNCTION body;
    fillGConjunction(body, constraint.getBody(), nullptr);
    TERM weight = constraint.weight;
    if (weight.isVar()) {
        // Weights are kept in thousandths in 32 bits: a larger value would not fit.
        TERM v = substitution[weight.value];
        if (!v.isInt() || v.getInt() < 0 || v.getInt() > INT_MAX / 1000) {
            endWithMessage(EXIT_STATUS_ERROR, "Weight must be a non-negative integer in ",
                           constraint);
        }
        weight = TERM::integer(v.getInt() * 1000);
    }
    TERM levelTerm = constraint.level;
    if (levelTerm.isVar()) {
        TERM v = substitution[levelTerm.value];
        if (!v.isInt() || v.getInt() <= 0) {
            endWithMessage(EXIT_STATUS_ERROR, "Level must be a positive integer in ", constraint);
        }
        levelTerm = v;
    }
    // The highest level is recorded even for zero-weight instances, which are then dropped. An
    // empty body means the weak constraint is violated in every answer set, so it goes to a list
    // of its own.
    unsigned levelValue = static_cast<unsigned>(levelTerm.getInt());
    if (levelValue > MaxWeakConstraintLevel) MaxWeakConstraintLevel = levelValue;
    if (weight.getInt() == 0) return;
    bool violated = body.empty();
    GWEAKCONSTRAINT ground(std::move(body), weight, levelTerm);
    if (violated)
        ViolatedWConstraints.push_back(std::move(ground));
    else
        GroundWConstraints.push_back(std::move(ground));
}

// Returns true for any status other than OK, stopping included, and frees memory in that case.
// errorOccurred is set only for aggregate and builtin errors.
bool GROUNDING::failedInstantiation(const CONSTRAINT &constraint, bool &errorOccurred) {
    errorOccurred = false;
    if (status == GROUNDING_AGGREGATE_ERROR || status == GROUNDING_BUILTIN_ERROR) {
        errorOccurred = true;
        std::cerr << "Error occurs in " << std::endl << constraint << std::endl;
    }
    if (status == GROUNDING_OK) return false;
    cleanMemory();
    return true;
}

} // namespace kex
