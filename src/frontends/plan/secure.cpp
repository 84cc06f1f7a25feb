#include "frontends/plan/planning.h"

namespace kex {

unsigned planCheckCounter = 0;
unsigned planCacheHit = 0;

} // namespace kex
