// Statistics on standard error with "-stats" (level 1) and "-stats++" (level 2).
//
// Right after instantiation the sizes of the program and of its residual instantiation are
// printed, with rough Herbrand-size estimates at level 2; at the end of the run the search
// counters, the times to the first and to all answer sets and the phase timers. Each line is a
// label padded to 26 characters, ": " and the value. The estimates are unsigned 32-bit and wrap
// without notice: they mean something only while they stay small.
#pragma once

#include "driver/globals.h"

#include <cstdint>
#include <set>

namespace kex {

void PrintStatisticsAfterGrounding();
// The final statistics of the generator that searched, or of a run that needed none (null).
void PrintFinalStatistics(const MODEL_GENERATOR *generator);

// The Herbrand universe: the interned constants and the distinct integers of the program.
uint64_t universeSize();
// Sum over the predicates of the kind of U to the power of their arity.
unsigned tallyGroundAtoms(PREDICATE_NAMES::TYPE kind, unsigned U);
// Instances a full instantiation over the universe would produce.
unsigned tallyGroundRules(const RULES &rules, unsigned U);
unsigned tallyGroundConstraints(const CONSTRAINTS &constraints, unsigned U);
// Head and body sizes of the ground program, aggregate sets counted in rules and constraints.
unsigned tallyStructuralSize(const GRULES &rules, const GCONSTRAINTS &constraints,
                             const GWEAKCONSTRAINTS &weakConstraints);
// The numbers of the variables among the arguments of the body's ordinary literals.
void addVarsTo(const CONJUNCTION &body, std::set<unsigned> &variables);

} // namespace kex
