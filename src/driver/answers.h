// Answer printing and the driver's model callbacks.
//
// The model generator hands every answer set to the callback that the driver installed for
// the reasoning mode: plain reasoning prints it, brave and cautious reasoning with a ground
// query print a verdict and stop the search, and for a query with variables they fold the
// "#query" atoms of each answer set into QueryI (brave: union, cautious: intersection, ending
// the search once it is empty), whose tuples SafeExit prints at the end. The callbacks, not the
// generator, count what they report; called without a generator (a program that instantiation
// decided) they neither count nor stop anything.
#pragma once

#include "driver/globals.h"

#include <ostream>

namespace kex {

// One model in braces, without a line end: the EDB facts (with "-facts"), the true part of
// facts, then the true ground atoms of model by index, each unless the output filter hides it.
void printModel(std::ostream &out, const INTERPRET *facts, const GINTERPRET *model);

bool DatalogCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);
bool BraveCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);
bool CautiousCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);

// The answer tuples of a query with variables, one line each: the "#query" atoms of the true
// part of facts, then those true in answer.
void printQueryI(std::ostream &out, const INTERPRET &facts, const GINTERPRET *answer);

// The query's literals joined by ", ", as the verdicts print them.
void printQuery(std::ostream &out);

} // namespace kex
