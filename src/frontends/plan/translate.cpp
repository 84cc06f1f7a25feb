#include "frontends/plan/planning.h"

namespace kex {} // namespace kex
