// The satisfiability procedure of the model checker's inner step.
//
// A complete DPLL search over a clause set: unit propagation, pure literals and chronological
// backtracking, with failed-literal look-ahead at one and two levels that also scores the
// candidate branching variables. Each choice runs up to three passes over the free variables:
//
//   pass 1: pure literals are forced; variables with binary clauses of both signs (more than
//           three of them) are tried both ways with unit propagation (examine3); a value whose
//           propagation fails forces the other one; a trial that shortens many clauses looks
//           one level deeper (further_examin);
//   pass 2: with fewer than 10 variables tried, the variables with binary clauses of both
//           signs (not one of each) are tried again, scored by the binary clauses they leave;
//   pass 3: with still fewer than 10, every free variable is tried.
//
// The tried variable whose two trials shorten the most is branched on, true first.
//
// Clause lengths are counters of the literals not yet false, so unit clauses are found without
// scanning; every change is logged on one of the stacks and undone from them alone. The
// look-ahead assigns without satisfying clauses. Every table is sized from the instance
// (variables, clauses, literal occurrences) and kept in vectors, so no size of an instance can
// write past one, and the search itself allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kex {

// A clause set in the solver's literal coding: variable v positive is v, negative v + nbVar.
struct SAT_CNF {
    int nbVar = 0;                      // variables 0 .. nbVar - 1
    std::vector<int> literals;          // the literals of all clauses, clause after clause
    std::vector<size_t> clauseStart{0}; // clause c is literals[clauseStart[c], clauseStart[c + 1])

    SAT_CNF() = default;
    explicit SAT_CNF(int variables) : nbVar(variables) {}

    int positive(int v) const { return v; }
    int negative(int v) const { return v + nbVar; }
    void add(int literal) { literals.push_back(literal); }
    void endClause() { clauseStart.push_back(literals.size()); }
    void addClause(std::span<const int> clause) {
        literals.insert(literals.end(), clause.begin(), clause.end());
        endClause();
    }
    size_t clauseCount() const { return clauseStart.size() - 1; }
};

// What one solve did, for tests and statistics.
struct SATZ_STATS {
    uint64_t branches = 0;       // choices of a branching variable
    uint64_t backtracks = 0;     // flips of a branching variable
    uint64_t failedLiterals = 0; // values forced because the other value failed in a trial
    uint64_t pureLiterals = 0;   // values forced because a literal had no active clause
    uint64_t lookaheads = 0;     // propagation runs of the look-ahead
};

class SATZ {
public:
    // Decides the clause set: true when it is satisfiable, and then value() gives a model.
    // A clause without literals makes the set unsatisfiable at once.
    bool solve(const SAT_CNF &cnf);

    // The value of variable v in the model found: 1 for true; 0 for false and for a variable
    // the search left free (every value of it satisfies the clauses).
    int value(int v) const { return var_state[v] == 0 ? var_current_value[v] : 0; }

    SATZ_STATS stats;

private:
    // Instance (satz.cpp)
    bool load(const SAT_CNF &cnf);
    int variableOf(int literal) const { return literal < NB_VAR ? literal : literal - NB_VAR; }
    bool isPositive(int literal) const { return literal < NB_VAR; }
    int complement(int literal) const {
        return literal < NB_VAR ? literal + NB_VAR : literal - NB_VAR;
    }
    int trueLiteral(int v) const { return var_current_value[v] == 1 ? v : v + NB_VAR; }
    const int *sat(int clause) const { return &clauseLiterals[clauseStart[clause]]; }
    const int *occurrences(int literal) const { return &occurrenceLists[occurrenceStart[literal]]; }
    const int *pos_in(int v) const { return occurrences(v); }
    const int *neg_in(int v) const { return occurrences(v + NB_VAR); }

    // Main search
    int unitclause_process();
    int manage_clauses(const int *list);
    void simple_manage_clauses(const int *list);
    void satisfy_clauses(const int *list);
    void force(int v, int value);
    int backtracking();
    void reset_all();
    bool dpl();

    // Look-ahead (satz_lookahead.cpp)
    void trial(int v, int value);
    void shorten_in_trial(const int *list);
    bool branch();
    void reset_context(size_t trailHeight, size_t managedHeight);
    int64_t get_nb(size_t h) const;
    int64_t get_resolvant_nb(size_t h) const;
    enum class EXAMINE { RESOLVANTS = 1, BINARIES = 2, SHORTENINGS = 3 };
    int examine(int v, EXAMINE kind);
    int further_examin(size_t h);
    int further_examin_var(int w, int firstValue);
    void countActiveClauses(const int *list, int &binary, int &longer) const;
    int choose_and_instantiate_variable_in_clause();

    int NB_VAR = 0;           // variables
    int NB_CLAUSE = 0;        // clauses still active after the propagation at the root
    int INIT_NB_CLAUSE = 0;   // clauses built
    int64_t T_SEUIL = 0;      // shortenings a trial needs for the second level: NB_VAR / 6
    int64_t MAX_REDUCED = -1; // largest shortening count that started a second level this choice
    int64_t NB_SEARCH = 0;    // look-ahead propagation runs: the stamp of test_flag
    int rootAssigned = 0;     // variables fixed by the propagation at the root

    std::vector<int> clauseLiterals;         // each clause's literals, ended by -1
    std::vector<size_t> clauseStart;         // by clause: its list in clauseLiterals
    std::vector<int> clause_length;          // by clause: literals not yet false
    std::vector<unsigned char> clause_state; // by clause: 1 active, 0 satisfied on this branch
    std::vector<int> occurrenceLists;    // each literal's clauses in increasing order, ended by -1
    std::vector<size_t> occurrenceStart; // by literal: its list in occurrenceLists

    std::vector<int> var_current_value;            // 1 true, 0 false (meaningful while assigned)
    std::vector<int> var_rest_value;               // value still to try on backtracking, -1 none
    std::vector<unsigned char> var_state;          // 1 free, 0 assigned
    std::vector<size_t> saved_clause_stack;        // CLAUSE_STACK height at the branch
    std::vector<size_t> saved_managedclause_stack; // MANAGEDCLAUSE_STACK height at the branch
    std::vector<int> nb_pos_clause_of_length2;     // active binary clauses of the literal
    std::vector<int> nb_neg_clause_of_length2;
    std::vector<int> nb_pos_clause_of_length3; // the literal's other active clauses
    std::vector<int> nb_neg_clause_of_length3;
    std::vector<int64_t> reduce_if_positive_nb; // look-ahead score of the value true
    std::vector<int64_t> reduce_if_negative_nb; // look-ahead score of the value false
    std::vector<int64_t> test_flag;             // NB_SEARCH of the last second-level test

    // Stacks; each is reserved at its exact bound when the instance is loaded.
    std::vector<int> VARIABLE_STACK;      // the trail: assigned variables in order (NB_VAR)
    std::vector<int> CLAUSE_STACK;        // clauses satisfied on this branch (clauses)
    std::vector<int> MANAGEDCLAUSE_STACK; // one entry per recorded shortening (literals)
    std::vector<int> UNITCLAUSE_STACK;    // clauses that became unit, to propagate (clauses)
    std::vector<int> TESTED_VAR_STACK;    // variables tried both ways in this choice (NB_VAR)
};

} // namespace kex
