// One reset per layer for tests: each brings the process-wide state of its layer and of the
// layers below back to the start, through the reset each layer keeps beside its definitions.
// The interning tables keep what they hold, so tests never rely on fresh indices. (A test
// binary that links only the lower layers calls only their resets.)
#pragma once

#include "driver/globals.h"
#include "model/gatom.h"
#include "model/program.h"
#include "parser/state.h"

namespace kex::test {

inline void resetModelLayer() {
    resetModelGlobals();
    // Ground atoms made by an earlier test may be interned again; the sets sized by the table
    // follow it.
    GATOM::frozen = false;
    GINTERPRET::SIZE = GATOMSET::SIZE = GATOM::table().size();
}

inline void resetParserLayer() {
    resetModelLayer();
    resetReader();
}

inline void resetDriverLayer() {
    resetParserLayer();
    resetDriverGlobals();
}

} // namespace kex::test
