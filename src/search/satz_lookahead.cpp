// The satisfiability procedure's look-ahead: trial propagation, failed literals at one and two
// levels, the scores of the trials and the choice of the branching variable.
//
// A trial assigns without satisfying clauses and records its shortenings so that
// reset_context can undo it exactly: a clause shortened from 2 to 1 waits on UNITCLAUSE_STACK
// (and gets its length back from there), every other shortening is an entry of
// MANAGEDCLAUSE_STACK.
#include "search/satz.h"

#include <cassert>

namespace kex {

// Shortens the active clauses of a trial's false literal.
void SATZ::shorten_in_trial(const int *list) {
    for (; *list != -1; ++list) {
        int c = *list;
        if (clause_state[c] != 1) continue;
        if (clause_length[c] == 2) {
            UNITCLAUSE_STACK.push_back(c);
            clause_length[c] = 1;
        } else {
            --clause_length[c];
            MANAGEDCLAUSE_STACK.push_back(c);
        }
    }
}

// Assigns v for a trial (the value to try on backtracking is left alone).
void SATZ::trial(int v, int value) {
    assert(var_state[v] == 1);
    var_current_value[v] = value;
    var_state[v] = 0;
    VARIABLE_STACK.push_back(v);
    shorten_in_trial(occurrences(complement(trueLiteral(v))));
}

// Propagates the trial's unit clauses; false on a conflict.
bool SATZ::branch() {
    ++NB_SEARCH;
    ++stats.lookaheads;
    for (size_t i = 0; i < UNITCLAUSE_STACK.size(); ++i) {
        int c = UNITCLAUSE_STACK[i];
        if (clause_state[c] != 1) continue;
        for (const int *l = sat(c); *l != -1; ++l) {
            int v = variableOf(*l);
            if (var_state[v] != 1) continue;
            var_current_value[v] = isPositive(*l) ? 1 : 0;
            for (const int *o = occurrences(complement(*l)); *o != -1; ++o) {
                int d = *o;
                if (clause_state[d] != 1) continue;
                if (clause_length[d] == 1) return false;
                if (clause_length[d] == 2) {
                    UNITCLAUSE_STACK.push_back(d);
                    clause_length[d] = 1;
                } else {
                    --clause_length[d];
                    MANAGEDCLAUSE_STACK.push_back(d);
                }
            }
            var_state[v] = 0;
            VARIABLE_STACK.push_back(v);
            break;
        }
    }
    return true;
}

void SATZ::reset_context(size_t trailHeight, size_t managedHeight) {
    for (int c : UNITCLAUSE_STACK)
        ++clause_length[c];
    UNITCLAUSE_STACK.clear();
    for (size_t i = VARIABLE_STACK.size(); i > trailHeight; --i)
        var_state[VARIABLE_STACK[i - 1]] = 1;
    VARIABLE_STACK.resize(trailHeight);
    for (size_t i = MANAGEDCLAUSE_STACK.size(); i > managedHeight; --i)
        ++clause_length[MANAGEDCLAUSE_STACK[i - 1]];
    MANAGEDCLAUSE_STACK.resize(managedHeight);
}

// The binary clauses a trial leaves, weighed by the binary clauses of the opposite literals.
int64_t SATZ::get_nb(size_t h) const {
    int64_t score = 0;
    for (size_t i = h; i < MANAGEDCLAUSE_STACK.size(); ++i) {
        int c = MANAGEDCLAUSE_STACK[i];
        if (clause_length[c] != 2) continue;
        for (const int *l = sat(c); *l != -1; ++l) {
            int w = variableOf(*l);
            if (var_state[w] != 1) continue;
            score += isPositive(*l) ? nb_neg_clause_of_length2[w] : nb_pos_clause_of_length2[w];
        }
    }
    return score;
}

// The same, also counting the resolvents the binary clauses left would have.
int64_t SATZ::get_resolvant_nb(size_t h) const {
    int64_t score = 0;
    for (size_t i = h; i < MANAGEDCLAUSE_STACK.size(); ++i) {
        int c = MANAGEDCLAUSE_STACK[i];
        if (clause_length[c] != 2) continue;
        for (const int *l = sat(c); *l != -1; ++l) {
            int w = variableOf(*l);
            if (var_state[w] != 1) continue;
            if (isPositive(*l))
                score += nb_neg_clause_of_length3[w] + 5 * int64_t{nb_neg_clause_of_length2[w]};
            else
                score += nb_pos_clause_of_length3[w] + 5 * int64_t{nb_pos_clause_of_length2[w]};
        }
    }
    return score;
}

// Tries w with the first value and, when that fails, leaves w with the other value as part of
// the first-level trial: -1 when both values fail, else 1.
int SATZ::further_examin_var(int w, int firstValue) {
    size_t trailHeight = VARIABLE_STACK.size(), managedHeight = MANAGEDCLAUSE_STACK.size();
    trial(w, firstValue);
    bool ok = branch();
    reset_context(trailHeight, managedHeight);
    if (ok) {
        --NB_SEARCH; // keeps the stamps of this first-level trial valid
        return 1;
    }
    trial(w, 1 - firstValue);
    return branch() ? 1 : -1;
}

// The second level: tries the free variables of the binary clauses the trial left.
int SATZ::further_examin(size_t h) {
    for (size_t i = h; i < MANAGEDCLAUSE_STACK.size(); ++i) { // the top moves
        int c = MANAGEDCLAUSE_STACK[i];
        if (clause_length[c] != 2) continue;
        for (const int *l = sat(c); *l != -1; ++l) {
            int w = variableOf(*l);
            if (var_state[w] != 1 || test_flag[w] >= NB_SEARCH) continue;
            test_flag[w] = NB_SEARCH;
            int r = 1;
            if (isPositive(*l)) {
                if (nb_neg_clause_of_length2[w] != 0) r = further_examin_var(w, 1);
            } else if (nb_pos_clause_of_length2[w] != 0) {
                r = further_examin_var(w, 0);
            }
            if (r == -1) {
                MAX_REDUCED = -1;
                return -1;
            }
        }
    }
    return 1;
}

// Tries v true, then false, scoring each side. When a side fails, v is forced to the other
// value (its consequences wait on UNITCLAUSE_STACK) and the result is -1; otherwise v joins
// TESTED_VAR_STACK and the result is 1.
int SATZ::examine(int v, EXAMINE kind) {
    size_t trailHeight = VARIABLE_STACK.size(), h = MANAGEDCLAUSE_STACK.size();
    for (int value = 1; value >= 0; --value) {
        trial(v, value);
        bool ok = branch();
        int64_t &score = value == 1 ? reduce_if_positive_nb[v] : reduce_if_negative_nb[v];
        if (kind == EXAMINE::SHORTENINGS) {
            int64_t shortened = static_cast<int64_t>(MANAGEDCLAUSE_STACK.size() - h);
            score = shortened;
            if (ok && shortened > T_SEUIL && shortened > MAX_REDUCED) {
                MAX_REDUCED = shortened;
                if (further_examin(h) == -1) ok = false;
            }
        } else if (ok) {
            score = kind == EXAMINE::RESOLVANTS ? get_resolvant_nb(h) : get_nb(h);
        }
        reset_context(trailHeight, h);
        if (!ok) {
            force(v, 1 - value);
            ++stats.failedLiterals;
            return -1;
        }
    }
    TESTED_VAR_STACK.push_back(v);
    return 1;
}

// Counts the active clauses of a literal: binary ones and the others.
void SATZ::countActiveClauses(const int *list, int &binary, int &longer) const {
    binary = longer = 0;
    for (; *list != -1; ++list) {
        int c = *list;
        if (clause_state[c] != 1) continue;
        if (clause_length[c] == 2)
            ++binary;
        else
            ++longer;
    }
}

// 1 after branching, 0 when there is no variable to branch on, -1 on a conflict.
int SATZ::choose_and_instantiate_variable_in_clause() {
    TESTED_VAR_STACK.clear();
    MAX_REDUCED = -1;
    if (NB_VAR == 0) return 0;

    for (int v = 0; v < NB_VAR; ++v) {
        if (var_state[v] != 1) continue;
        reduce_if_positive_nb[v] = reduce_if_negative_nb[v] = 0;
        countActiveClauses(neg_in(v), nb_neg_clause_of_length2[v], nb_neg_clause_of_length3[v]);
        if (nb_neg_clause_of_length2[v] + nb_neg_clause_of_length3[v] == 0) {
            force(v, 1);
            ++stats.pureLiterals;
            continue;
        }
        countActiveClauses(pos_in(v), nb_pos_clause_of_length2[v], nb_pos_clause_of_length3[v]);
        if (nb_pos_clause_of_length2[v] + nb_pos_clause_of_length3[v] == 0) {
            force(v, 0);
            ++stats.pureLiterals;
            continue;
        }
        if (nb_neg_clause_of_length2[v] > 0 && nb_pos_clause_of_length2[v] > 0 &&
            nb_neg_clause_of_length2[v] + nb_pos_clause_of_length2[v] > 3 &&
            examine(v, EXAMINE::SHORTENINGS) == -1 && unitclause_process() == -1)
            return -1;
    }

    if (TESTED_VAR_STACK.size() < 10) {
        TESTED_VAR_STACK.clear();
        for (int v = 0; v < NB_VAR; ++v) {
            if (var_state[v] != 1) continue;
            int pos2 = nb_pos_clause_of_length2[v], neg2 = nb_neg_clause_of_length2[v];
            if (pos2 > 0 && neg2 > 0 && (pos2 > 1 || neg2 > 1) &&
                examine(v, EXAMINE::BINARIES) == -1 && unitclause_process() == -1)
                return -1;
        }
        if (TESTED_VAR_STACK.size() < 10) {
            TESTED_VAR_STACK.clear();
            for (int v = 0; v < NB_VAR; ++v)
                if (var_state[v] == 1 && examine(v, EXAMINE::RESOLVANTS) == -1 &&
                    unitclause_process() == -1)
                    return -1;
            if (TESTED_VAR_STACK.empty()) return 0;
        }
    }

    // The weight is exact at any score: the product is kept in 128 bits.
    int chosen = -1;
    unsigned __int128 best = 0;
    for (int v : TESTED_VAR_STACK) {
        if (var_state[v] != 1) continue;
        auto pos = static_cast<unsigned __int128>(reduce_if_positive_nb[v]);
        auto neg = static_cast<unsigned __int128>(reduce_if_negative_nb[v]);
        unsigned __int128 weight = pos * neg * 1024 + pos + neg + 1;
        if (chosen == -1 || weight > best) {
            chosen = v;
            best = weight;
        }
    }
    if (chosen == -1) return 0;

    saved_clause_stack[chosen] = CLAUSE_STACK.size();
    saved_managedclause_stack[chosen] = MANAGEDCLAUSE_STACK.size();
    var_current_value[chosen] = 1;
    var_rest_value[chosen] = 0;
    var_state[chosen] = 0;
    VARIABLE_STACK.push_back(chosen);
    ++stats.branches;
    simple_manage_clauses(neg_in(chosen));
    satisfy_clauses(pos_in(chosen));
    return 1;
}

} // namespace kex
