// Source-to-source passes over the non-ground program, run between reading and instantiation.
//
// Every pass works on the containers it is given and takes its switches as a REWRITE_SETTINGS
// value that the driver fills from its options; a pass never ends the run itself but reports
// to the driver what it found.
#pragma once

namespace kex {

// The switches of the rewriting passes.
struct REWRITE_SETTINGS {
    bool basicRewrite = true; // simplify rules and constraints on undefined predicates
    bool deleteRules = true;  // delete rules and constraints whose body can never hold
    bool wellFounded = false; // keep head atoms that occur negated in the body
    bool factsFollow = false; // facts are read later: no predicate is known to be undefined
    bool instantiate = false; // a constraint left without literals stays for instantiation
};

} // namespace kex
