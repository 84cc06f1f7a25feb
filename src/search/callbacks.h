// The hooks through which the driver and the front-ends see the models of a run: the model
// callback that the model generator calls for each model, the candidate check of the planning
// front-end, and the front-end steps after reading and after instantiation.
#pragma once

#include "model/atomset.h"
#include "model/gatom.h"

namespace kex {

class MODEL_GENERATOR;

// A model callback: the generator (null when the driver hands over a program that
// instantiation decided), the facts I and the model (null without a generator). A false result
// ends the search after this model.
using MODEL_CALLBACK = bool (*)(MODEL_GENERATOR *generator, const INTERPRET *facts,
                                const GINTERPRET *model);
// A front-end hook called once after parsing or after grounding.
using FRONTEND_HOOK = void (*)();

extern MODEL_CALLBACK callback;              // model callback handed to the model generator
extern MODEL_CALLBACK callbackCheck;         // candidate check (planning)
extern FRONTEND_HOOK CallbackAfterParsing;   // front-end translation after reading
extern FRONTEND_HOOK CallbackAfterGrounding; // front-end step after instantiation

// The four hooks back at null.
void resetCallbacks();

} // namespace kex
