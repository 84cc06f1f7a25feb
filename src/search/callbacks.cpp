/*
 * Counts each answer a callback reports, stops the first-answer timer at the first one, and ends
 * the search when the limit is reached.
 */
#include "search/callbacks.h"

#include "search/generate.h"

namespace kex {

void countReportedAnswer(MODEL_GENERATOR *generator) {
    if (generator == nullptr) return;
    if (++generator->answerSetsPrinted == 1 && generator->firstAnswerTimer.running)
        generator->firstAnswerTimer.stop();
    // A maxModels of 0 sets no limit.
    if (generator->maxModels != 0 && generator->answerSetsPrinted == generator->maxModels)
        generator->searchState = MODEL_GENERATOR::SEARCH_STOP;
}

} // namespace kex
