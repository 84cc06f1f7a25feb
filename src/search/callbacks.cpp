#include "search/callbacks.h"

namespace kex {

MODEL_CALLBACK callback = nullptr;
MODEL_CALLBACK callbackCheck = nullptr;
FRONTEND_HOOK CallbackAfterParsing = nullptr;
FRONTEND_HOOK CallbackAfterGrounding = nullptr;

void resetCallbacks() {
    callback = callbackCheck = nullptr;
    CallbackAfterParsing = CallbackAfterGrounding = nullptr;
}

} // namespace kex
