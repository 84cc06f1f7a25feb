// The model generator as the driver and its model callbacks see it.
//
// The search itself (construction over the ground program, run, detcons, statistics printers)
// belongs to the model search and is not built yet; this header holds the members that the
// callbacks read and write (answer counting, the first-answer timer, the stop request, the
// optimisation mode) and those that the driver's second search pass uses (the best model and
// the lower bound). The model search extends this class; it keeps these members and their
// meaning.
#pragma once

#include "model/cost.h"
#include "model/gatom.h"
#include "search/callbacks.h"

#include <memory>

namespace kex {

class MODEL_GENERATOR {
public:
    enum SEARCH_STATE { SEARCH_CONTINUE = 0, SEARCH_STOP = 1, SEARCH_BACKTRACK = 2 };
    enum FLAGS : unsigned { FLAG_HCF = 1, FLAG_MODEL_CHECKS = 2, FLAG_GUS = 4 };

    unsigned answerSetsComputed = 0; // answer sets known optimal, counted before the callback
    unsigned answerSetsPrinted = 0;  // answers the callbacks reported; only they count it
    unsigned maxModels = 0;          // "-n=", 0 = no limit
    SEARCH_STATE searchState = SEARCH_CONTINUE; // a callback sets SEARCH_STOP to end the search

    TIMER firstAnswerTimer; // start of the search to the first reported answer
    TIMER totalTimer;       // the whole search
    TIMER callbackTimer;    // time spent in the callbacks

    bool groundWeakConstraintsExist = false; // ground or violated weak constraints exist
    bool weakConstraintsExist = false;       // the non-ground program has weak constraints
    bool traceWeakConstraints = false;       // "-wctrace"
    bool optimumKnown = true;                // the current best model is known optimal
    bool costBoundGiven = false;             // "-costbound="

    MODEL_CALLBACK callback = nullptr;     // the stored model callback
    std::unique_ptr<GINTERPRET> bestModel; // copy of the best model so far, null before one
    std::unique_ptr<COST> lowerBound;      // cost a model must reach to be known optimal
};

} // namespace kex
