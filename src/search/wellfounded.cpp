// The initial propagation of every run, and the deterministic consequences ("-det") and the
// well-founded model ("-wf") that stop there.
#include "search/generate.h"

#include "model/program.h"

#include <iostream>

namespace kex {

namespace {

// Prints the atoms of the set that are shown, continuing a list; whether the list holds one.
bool printCensored(const VATOMSET &set, std::ostream &out, bool continuing) {
    // continuing is captured by reference, so the return value tells whether this call or an
    // earlier one in the same list printed an atom; a censored atom prints nothing and adds no
    // separator.
    set.foreach ([&](const ATOM &atom) {
        if (atom.isCensored()) return;
        if (continuing) out << ", ";
        continuing = true;
        if (ObjectsExist)
            atom.printWithoutObjectID(out);
        else
            out << atom;
    });
    return continuing;
}

} // namespace

// Returns false as soon as a rule or hard constraint with at most one open literal fails to
// derive; otherwise it returns whatever Propagate returns once the queued work is done.
bool MODEL_GENERATOR::ComputeWellFounded(GINTERPRET &I) {
    // Unless an optimum is already known, the best cost starts as a copy of the cost bound, and it
    // is taken as the optimum only when costBoundGiven is set.
    if (!optimumKnown) {
        bestCost = std::make_unique<COST>(*costBound);
        if (costBoundGiven) optimumKnown = true;
    }
    startCostOrder(I);
    // Atoms that no rule can support are false; one that occurs nowhere else needs no
    // propagation.
    size_t atoms = I.values.size();
    for (uint32_t a = 0; a < atoms; ++a) {
        if (potentiallySupportingRules[a] != 0 || aggregateAtom[a]) continue;
        if (I.values[a] != TV_UNDEFINED) continue;
        // An undefined atom that no rule can support and that is no aggregate atom is false. If it
        // occurs in no body, constraint, weak constraint or aggregate, it is assigned directly;
        // otherwise it goes through Propagate_Derive_False.
        bool nowhere = posBodyOccurrences.empty(a) && negBodyOccurrences.empty(a) &&
                       posConstraintOccurrences.empty(a) && negConstraintOccurrences.empty(a) &&
                       posWeakOccurrences.empty(a) && negWeakOccurrences.empty(a) &&
                       !aggregates.isElement(a);
        if (nowhere)
            I.assign(a, TV_FALSE);
        else
            Propagate_Derive_False(a, I);
    }
    for (GRULE &r : *rules)
        if (openCount(r) <= 1 && !Propagate_DeriveFromRule(r, I)) return false;
    // In well-founded mode neither constraints nor weak constraints take part, and the result of
    // deriving from a weak constraint is never checked.
    if (!wellFoundedMode) {
        for (GCONSTRAINT &c : *constraints)
            if (c.undefPosBody + c.undefNegBody <= 1 && !Propagate_DeriveFromConstraint(c, I))
                return false;
        for (GWEAKCONSTRAINT &w : *weakConstraints)
            if (possibleInferenceFromWeakConstraint(w, I.cost))
                Propagate_DeriveFromConstraint(w, I);
    }
    return Propagate(I);
}

void MODEL_GENERATOR::detcons(bool wellFounded) {
    totalTimer.start();
    firstAnswerTimer.start();
    wellFoundedMode = wellFounded;
    GINTERPRET I(costLevels, TV_UNDEFINED);
    seedCostLevels(I.cost);
    level = 0;
    chosenAtoms = std::make_unique<GATOMSET>();
    initialiseLinearDataStructures(I);
    initNonHCFRules();
    bool ok = ComputeWellFounded(I);
    initiallyInconsistent = !ok;
    if (ok) {
        std::ostream &out = std::cout;
        out << (wellFounded ? "True: {" : "{");
        bool continuing = false;
        // continuing carries one separator state through the facts, the interpretation's positive
        // atoms and the true ground atoms, so all three share one brace list.
        if (options.printFacts && edb != nullptr) continuing = printCensored(*edb, out, false);
        if (interpretation != nullptr)
            continuing = printCensored(interpretation->positive, out, continuing);
        const GATOM_TABLE &table = GATOM::table();
        for (size_t a = 0; a < I.values.size(); ++a) {
            if (!I.isTrue(static_cast<uint32_t>(a)) || table[a].isCensored()) continue;
            if (continuing) out << ", ";
            continuing = true;
            printGround(out, GATOM(static_cast<uint32_t>(a)));
        }
        out << "}\n";
        if (wellFounded) {
            out << "Undefined: {";
            bool any = false;
            // Only atoms that are still undefined and head some rule are listed as undefined.
            for (uint32_t a = 0; a < I.values.size(); ++a) {
                if (I.values[a] != TV_UNDEFINED || table[a].isCensored() ||
                    headOccurrences.empty(a))
                    continue;
                if (any) out << ", ";
                any = true;
                printGround(out, GATOM(a));
            }
            out << "}\n";
        }
        out.flush();
    }
    firstAnswerTimer.stop();
    totalTimer.stop();
    // The undo stacks are emptied whether or not the computation was consistent.
    counterStack.undoAll();
    supportStack.undoAll();
    done();
}

} // namespace kex
