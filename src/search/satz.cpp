// The satisfiability procedure: loading an instance, unit propagation, backtracking and the
// main loop. The look-ahead and the choice of the branching variable are in
// satz_lookahead.cpp.
#include "search/satz.h"

#include "model/failure.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace kex {

// Builds the clause lists and the occurrence lists, sized exactly, and zeroes every
// per-variable table. False when a clause has no literal: such a clause can never be
// satisfied, so the instance is unsatisfiable whatever the rest says.
bool SATZ::load(const SAT_CNF &cnf) {
    stats = {};
    size_t clauses = cnf.clauseCount();
    if (cnf.nbVar < 0 || cnf.nbVar > INT_MAX / 2 || clauses > static_cast<size_t>(INT_MAX))
        InternalError("satisfiability instance too large");
    NB_VAR = cnf.nbVar;
    INIT_NB_CLAUSE = NB_CLAUSE = static_cast<int>(clauses);
    size_t vars = static_cast<size_t>(NB_VAR);
    size_t literals = cnf.literals.size();

    var_current_value.assign(vars, 0);
    var_rest_value.assign(vars, -1);
    var_state.assign(vars, 1);
    saved_clause_stack.assign(vars, 0);
    saved_managedclause_stack.assign(vars, 0);
    nb_pos_clause_of_length2.assign(vars, 0);
    nb_neg_clause_of_length2.assign(vars, 0);
    nb_pos_clause_of_length3.assign(vars, 0);
    nb_neg_clause_of_length3.assign(vars, 0);
    reduce_if_positive_nb.assign(vars, 0);
    reduce_if_negative_nb.assign(vars, 0);
    test_flag.assign(vars, 0);

    VARIABLE_STACK.clear();
    CLAUSE_STACK.clear();
    MANAGEDCLAUSE_STACK.clear();
    UNITCLAUSE_STACK.clear();
    TESTED_VAR_STACK.clear();
    VARIABLE_STACK.reserve(vars);
    CLAUSE_STACK.reserve(clauses);
    MANAGEDCLAUSE_STACK.reserve(literals);
    UNITCLAUSE_STACK.reserve(clauses);
    TESTED_VAR_STACK.reserve(vars);

    clause_length.assign(clauses, 0);
    clause_state.assign(clauses, 1);
    clauseStart.assign(clauses, 0);
    clauseLiterals.clear();
    clauseLiterals.reserve(literals + clauses);
    std::vector<size_t> count(2 * vars, 0); // occurrences per literal
    bool emptyClause = false;
    for (size_t c = 0; c < clauses; ++c) {
        size_t first = cnf.clauseStart[c], last = cnf.clauseStart[c + 1];
        size_t k = last - first;
        clauseStart[c] = clauseLiterals.size();
        for (size_t i = first; i < last; ++i) {
            int l = cnf.literals[i];
            if (l < 0 || l >= 2 * NB_VAR) InternalError("satisfiability literal out of range");
            clauseLiterals.push_back(l);
            ++count[static_cast<size_t>(l)];
            int v = variableOf(l);
            if (k == 3) ++(isPositive(l) ? nb_pos_clause_of_length3 : nb_neg_clause_of_length3)[v];
            if (k == 2) ++(isPositive(l) ? nb_pos_clause_of_length2 : nb_neg_clause_of_length2)[v];
        }
        clauseLiterals.push_back(-1);
        clause_length[c] = static_cast<int>(k);
        if (k == 0) emptyClause = true;
        if (k == 1) UNITCLAUSE_STACK.push_back(static_cast<int>(c));
    }

    occurrenceStart.assign(2 * vars, 0);
    size_t next = 0;
    for (size_t l = 0; l < 2 * vars; ++l) {
        occurrenceStart[l] = next;
        next += count[l] + 1;
    }
    occurrenceLists.assign(next, -1);
    std::vector<size_t> fill(occurrenceStart);
    for (size_t c = 0; c < clauses; ++c)
        for (const int *l = sat(static_cast<int>(c)); *l != -1; ++l)
            occurrenceLists[fill[static_cast<size_t>(*l)]++] = static_cast<int>(c);
    return !emptyClause;
}

// Shortens the active clauses of the list by one false literal. A clause of length 1 is a
// conflict (0; the shortenings made so far stay recorded); one of length 2 becomes unit.
int SATZ::manage_clauses(const int *list) {
    for (; *list != -1; ++list) {
        int c = *list;
        if (clause_state[c] != 1) continue;
        switch (clause_length[c]) {
        case 1:
            return 0;
        case 2:
            UNITCLAUSE_STACK.push_back(c);
            MANAGEDCLAUSE_STACK.push_back(c);
            clause_length[c] = 1;
            break;
        default:
            --clause_length[c];
            MANAGEDCLAUSE_STACK.push_back(c);
        }
    }
    return 1;
}

// The same without the conflict test: used where the value is known to be forced.
void SATZ::simple_manage_clauses(const int *list) {
    for (; *list != -1; ++list) {
        int c = *list;
        if (clause_state[c] != 1) continue;
        if (clause_length[c] == 2) UNITCLAUSE_STACK.push_back(c);
        --clause_length[c];
        MANAGEDCLAUSE_STACK.push_back(c);
    }
}

void SATZ::satisfy_clauses(const int *list) {
    for (; *list != -1; ++list) {
        int c = *list;
        if (clause_state[c] != 1) continue;
        clause_state[c] = 0;
        CLAUSE_STACK.push_back(c);
    }
}

// Forces v to the value (no value is left to try on backtracking) and applies it.
void SATZ::force(int v, int value) {
    assert(var_state[v] == 1);
    var_current_value[v] = value;
    var_rest_value[v] = -1;
    var_state[v] = 0;
    VARIABLE_STACK.push_back(v);
    int t = trueLiteral(v);
    simple_manage_clauses(occurrences(complement(t)));
    satisfy_clauses(occurrences(t));
}

// Propagates the pending unit clauses, taking the stack from the bottom while it grows.
int SATZ::unitclause_process() {
    for (size_t i = 0; i < UNITCLAUSE_STACK.size(); ++i) {
        int c = UNITCLAUSE_STACK[i];
        if (clause_state[c] != 1) continue;
        for (const int *l = sat(c); *l != -1; ++l) {
            int v = variableOf(*l);
            if (var_state[v] != 1) continue;
            var_current_value[v] = isPositive(*l) ? 1 : 0;
            var_rest_value[v] = -1;
            if (manage_clauses(occurrences(complement(*l))) == 0) return -1;
            var_state[v] = 0;
            VARIABLE_STACK.push_back(v);
            satisfy_clauses(occurrences(*l));
            break;
        }
    }
    UNITCLAUSE_STACK.clear();
    return 1;
}

// Undoes the trail down to the last variable that has a value left and flips it: 1, or 0 when
// no such variable is left.
int SATZ::backtracking() {
    UNITCLAUSE_STACK.clear();
    while (!VARIABLE_STACK.empty()) {
        int v = VARIABLE_STACK.back();
        VARIABLE_STACK.pop_back();
        if (var_rest_value[v] == -1) {
            var_state[v] = 1;
            continue;
        }
        for (size_t i = CLAUSE_STACK.size(); i > saved_clause_stack[v]; --i)
            clause_state[CLAUSE_STACK[i - 1]] = 1;
        CLAUSE_STACK.resize(saved_clause_stack[v]);
        for (size_t i = MANAGEDCLAUSE_STACK.size(); i > saved_managedclause_stack[v]; --i)
            ++clause_length[MANAGEDCLAUSE_STACK[i - 1]];
        MANAGEDCLAUSE_STACK.resize(saved_managedclause_stack[v]);
        var_current_value[v] = var_rest_value[v];
        var_rest_value[v] = -1;
        VARIABLE_STACK.push_back(v);
        ++stats.backtracks;
        int t = trueLiteral(v);
        simple_manage_clauses(occurrences(complement(t)));
        satisfy_clauses(occurrences(t));
        return 1;
    }
    return 0;
}

void SATZ::reset_all() {
    UNITCLAUSE_STACK.clear();
    NB_SEARCH = 0;
    for (int v : VARIABLE_STACK)
        var_state[v] = 1;
    for (int c : CLAUSE_STACK)
        clause_state[c] = 1;
    for (int c : MANAGEDCLAUSE_STACK)
        ++clause_length[c];
    VARIABLE_STACK.clear();
    CLAUSE_STACK.clear();
    MANAGEDCLAUSE_STACK.clear();
}

// The main loop. It ends when every active clause is satisfied or the trail is exhausted.
//
// A clause can reach length 0 without a reported conflict (a clause with a repeated literal
// shortened twice by one forced value): it then stays active and unsatisfied. When no variable
// is free, such a leaf is handled as the conflict it is instead of choosing forever. A choice
// that finds nothing to branch on while variables are free has always forced some of them, so
// the loop makes progress there.
bool SATZ::dpl() {
    do {
        if (UNITCLAUSE_STACK.empty()) {
            size_t before = VARIABLE_STACK.size();
            int r = choose_and_instantiate_variable_in_clause();
            bool allAssigned = rootAssigned + static_cast<int>(VARIABLE_STACK.size()) == NB_VAR;
            if (r == -1 ||
                (r == 0 && static_cast<int>(CLAUSE_STACK.size()) < NB_CLAUSE && allAssigned))
                backtracking();
            else if (r == 0)
                assert(VARIABLE_STACK.size() > before ||
                       static_cast<int>(CLAUSE_STACK.size()) == NB_CLAUSE);
            (void)before;
        }
        if (unitclause_process() == -1) backtracking();
    } while (!VARIABLE_STACK.empty() && static_cast<int>(CLAUSE_STACK.size()) < NB_CLAUSE);
    return static_cast<int>(CLAUSE_STACK.size()) == NB_CLAUSE;
}

bool SATZ::solve(const SAT_CNF &cnf) {
    if (!load(cnf)) return false;
    if (unitclause_process() == -1) return false;
    // The root's assignments and shortenings become permanent for this instance.
    NB_CLAUSE = 0;
    for (unsigned char s : clause_state)
        NB_CLAUSE += s;
    rootAssigned = static_cast<int>(VARIABLE_STACK.size());
    VARIABLE_STACK.clear();
    CLAUSE_STACK.clear();
    MANAGEDCLAUSE_STACK.clear();
    T_SEUIL = NB_VAR / 6;
    reset_all();
    std::fill(test_flag.begin(), test_flag.end(), 0);
    return dpl();
}

} // namespace kex
