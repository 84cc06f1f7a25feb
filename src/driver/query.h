// Program completion before rewriting: the strong-negation constraints and the query.
//
// For every predicate "-p" used with strong negation the constraint ":- p(X..), -p(X..)." keeps
// p and -p apart. A ground query becomes integrity constraints that leave only the answer sets
// deciding it the interesting way, so that the existence of an answer set is the verdict:
// cautious reasoning forbids the whole query, the other modes forbid each literal's opposite.
// A query with variables becomes the rule "#query(vars) :- query." whose true atoms the brave
// and cautious callbacks collect; when every variable is existential the head has no
// arguments, and a constraint on "#query" makes the existence of an answer set the verdict
// again.
#pragma once

namespace kex {

// Adds the consistency constraint of the strong-negation predicate; false on an arity clash
// between p and -p (reported on standard error).
bool createConstraint(unsigned long predicate);
// Turns the query into constraints or the query rule by reasoning mode, counting the
// constraints it adds; false (reported) when the mode needs a query that is missing or cannot
// answer the query given.
bool HandleQuery(unsigned &counter);

} // namespace kex
