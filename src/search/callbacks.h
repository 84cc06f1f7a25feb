// The contract between the model generator and the callbacks it hands each model to: the
// callback's type, and the count of the answers a callback reports.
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

// What a callback does once it has reported an answer: counts it in answerSetsPrinted, stops
// the time to the first answer at the first one, and ends the search when the count reaches
// the model limit. Nothing without a generator.
void countReportedAnswer(MODEL_GENERATOR *generator);

} // namespace kex
