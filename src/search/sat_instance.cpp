// Building the satisfiability procedure's instances from ground rules and constraints, and
// reading their models back as sets of ground atoms.
#include "search/sat_instance.h"

#include "model/failure.h"

#include <algorithm>
#include <cassert>

namespace kex {

namespace {

// Only TV_FALSE counts as false, so an undefined atom is neither false here nor holding in
// holdsIn.
bool isFalseIn(const GINTERPRET &I, uint32_t atom) {
    return I.getValue(atom) == TV_FALSE;
}

// Whether the atom is in the head; a large head is searched through a sorted copy.
class HEAD_LOOKUP {
public:
    // The sorted copy pays off only when the head has more than 8 atoms and more than 8 probes
    // will follow; for example, a 10-atom head probed by 12 positive body atoms is sorted once and
    // then binary-searched. The copy goes into the caller's scratch vector, so a later lookup
    // built on the same scratch overwrites it.
    HEAD_LOOKUP(const GDISJUNCTION &head, size_t probes, std::vector<uint32_t> &scratch)
        : head(head), sorted(scratch) {
        useSorted = head.size() > 8 && probes > 8;
        if (!useSorted) return;
        sorted.clear();
        for (const GATOM &a : head)
            sorted.push_back(a.index);
        std::sort(sorted.begin(), sorted.end());
    }
    bool contains(uint32_t atom) const {
        if (useSorted) return std::binary_search(sorted.begin(), sorted.end(), atom);
        for (const GATOM &a : head)
            if (a.index == atom) return true;
        return false;
    }

private:
    const GDISJUNCTION &head;
    std::vector<uint32_t> &sorted;
    bool useSorted = false;
};

// Relevant means at least one head atom holds, every holding head atom is in S, no negative body
// atom holds, and no positive body atom is false or in the head. A rule without a head or with an
// empty head is never relevant.
bool relevant(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S,
              std::vector<uint32_t> &scratch) {
    if (!rule.head || rule.head->empty()) return false;
    bool anyHolds = false;
    for (const GATOM &h : *rule.head) {
        if (!holdsIn(I, h.index)) continue;
        if (!S.contains(h)) return false;
        anyHolds = true;
    }
    if (!anyHolds) return false;
    if (!rule.body) return true;
    const GCONJUNCTION &body = *rule.body;
    for (auto l = body.neg_begin(); l != body.neg_end(); ++l)
        if (holdsIn(I, l->atom.index)) return false;
    HEAD_LOOKUP head(*rule.head, body.positiveSize(), scratch);
    for (auto l = body.pos_begin(); l != body.pos_end(); ++l)
        if (isFalseIn(I, l->atom.index) || head.contains(l->atom.index)) return false;
    return true;
}

} // namespace

// Each call gets its own scratch, whereas addFlippedRule reuses the instance's headScratch across
// rules.
bool isRuleRelevantForTransformation(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S) {
    std::vector<uint32_t> scratch;
    return relevant(rule, I, S, scratch);
}

namespace {
// The table lives for the whole program, and each destructor zeroes its own entries. So every
// entry is 0 whenever no instance is alive.
std::vector<uint32_t> &sharedTable() {
    static std::vector<uint32_t> table;
    return table;
}
bool instanceAlive = false;
} // namespace

// Variable v stands for atoms[v], and table holds v + 1 so that 0 can mean outside S. For example,
// S = {2, 5, 9} gives table[2] = 1, table[5] = 2, table[9] = 3, and variable(5) = 1. The table
// only grows, so it can be longer than atomCount.
SAT_INSTANCE::SAT_INSTANCE(const GATOMSET &S, const std::vector<uint32_t> *members)
    : table(sharedTable()), atomCount(S.flags.size()) {
    assert(!instanceAlive && "one satisfiability instance at a time");
    instanceAlive = true;
    if (table.size() < atomCount) table.resize(atomCount, 0);
    if (members) {
        atoms = *members;
        for (size_t v = 0; v < atoms.size(); ++v) {
            assert(S.flags[atoms[v]] && (v == 0 || atoms[v - 1] < atoms[v]));
            table[atoms[v]] = static_cast<uint32_t>(v + 1);
        }
    } else {
        for (size_t i = 0; i < S.flags.size(); ++i)
            if (S.flags[i]) {
                atoms.push_back(static_cast<uint32_t>(i));
                table[i] = static_cast<uint32_t>(atoms.size());
            }
    }
    // A negative literal is coded as v + nbVar, so twice the variable count must still fit in an
    // int.
    if (atoms.size() > static_cast<size_t>(INT32_MAX / 2))
        InternalError("satisfiability instance too large");
    // Both clause sets must share nbVar, or their negative literals would be coded differently.
    ruleClauses.nbVar = constraintClauses.nbVar = variables();
}

// Only this instance's own entries are cleared, so tearing down costs its size, not the number of
// atoms.
SAT_INSTANCE::~SAT_INSTANCE() {
    for (uint32_t a : atoms)
        table[a] = 0;
    instanceAlive = false;
}

// The atomCount test comes before the table lookup, because the shared table can be longer than
// this instance's S.
int SAT_INSTANCE::variable(uint32_t atom) const {
    if (atom >= atomCount || table[atom] == 0)
        InternalError("satisfiability instance: atom outside the candidate set");
    return static_cast<int>(table[atom]) - 1;
}

// Every body literal becomes a negative literal whatever its sign, and every head atom a positive
// one.
void SAT_INSTANCE::addRule(const GRULE &rule) {
    if (rule.head)
        for (const GATOM &h : *rule.head)
            ruleClauses.add(ruleClauses.positive(variable(h.index)));
    if (rule.body)
        for (const GLITERAL &l : *rule.body)
            ruleClauses.add(ruleClauses.negative(variable(l.atom.index)));
    ruleClauses.endClause();
}

void SAT_INSTANCE::addConstraint(const GCONSTRAINT &constraint) {
    for (const GLITERAL &l : constraint.getBody())
        constraintClauses.add(constraintClauses.negative(variable(l.atom.index)));
    constraintClauses.endClause();
}

// Atoms are scanned in variable order, which is increasing atom index, so the first atom found is
// the lowest-indexed one. When no atom is chosen or must-be-true, an empty clause is recorded, and
// the solver's load then reports the set unsatisfiable.
uint32_t SAT_INSTANCE::addChosenClause(const GINTERPRET &I, const GATOMSET &chosen) {
    uint32_t first = NO_ATOM;
    for (size_t v = 0; v < atoms.size(); ++v) {
        uint32_t a = atoms[v];
        if (!chosen.flags[a] && I.getValue(a) != TV_MUST_BE_TRUE) continue;
        if (first == NO_ATOM) first = a;
        ruleClauses.add(ruleClauses.positive(static_cast<int>(v)));
    }
    ruleClauses.endClause();
    return first;
}

// The clause says that some positive body atom in S is in the set, or some holding head atom is
// not. Without such a body atom, only negated head atoms remain, and the clause is filed among the
// constraints.
bool SAT_INSTANCE::addFlippedRule(const GRULE &rule, const GINTERPRET &I, const GATOMSET &S) {
    if (!relevant(rule, I, S, headScratch)) return false;
    bool toRule = false;
    if (rule.body)
        for (auto l = rule.body->pos_begin(); l != rule.body->pos_end() && !toRule; ++l)
            toRule = S.contains(l->atom);
    SAT_CNF &out = toRule ? ruleClauses : constraintClauses;
    if (toRule)
        for (auto l = rule.body->pos_begin(); l != rule.body->pos_end(); ++l)
            if (S.contains(l->atom)) out.add(out.positive(variable(l->atom.index)));
    for (const GATOM &h : *rule.head)
        if (holdsIn(I, h.index)) out.add(out.negative(variable(h.index)));
    out.endClause();
    return true;
}

// The constraint clauses are appended after the rule clauses. Their leading start entry of 0 is
// skipped, and each later start is shifted by the rule literal count. For example, rule starts [0,
// 2, 5] and constraint starts [0, 3] give starts [0, 2, 5, 8].
bool SAT_INSTANCE::solve(GATOMSET *model) {
    SAT_CNF cnf = std::move(ruleClauses);
    size_t offset = cnf.literals.size();
    cnf.literals.insert(cnf.literals.end(), constraintClauses.literals.begin(),
                        constraintClauses.literals.end());
    for (size_t c = 1; c < constraintClauses.clauseStart.size(); ++c)
        cnf.clauseStart.push_back(offset + constraintClauses.clauseStart[c]);
    // Both clause sets are left empty, so each solve consumes the clauses added since the previous
    // solve.
    constraintClauses = SAT_CNF(variables());
    ruleClauses = SAT_CNF(variables());

    SATZ solver;
    bool satisfiable = solver.solve(cnf);
    stats = solver.stats;
    if (!satisfiable || !model) return satisfiable;
    // Clearing before growing means every flag, including any beyond atomCount, ends up either
    // zero or set from the model.
    std::fill(model->flags.begin(), model->flags.end(), 0);
    if (model->flags.size() < atomCount) model->flags.resize(atomCount, 0);
    for (size_t v = 0; v < atoms.size(); ++v)
        if (solver.value(static_cast<int>(v)) == 1) model->flags[atoms[v]] = 1;
    return true;
}

bool run_satz(const GRULES &rules, const GCONSTRAINTS &constraints, const GATOMSET &S,
              GATOMSET *model) {
    SAT_INSTANCE instance(S);
    for (const GRULE &r : rules)
        instance.addRule(r);
    for (const GCONSTRAINT &c : constraints)
        instance.addConstraint(c);
    return instance.solve(model);
}

namespace detail {

// A false answer means an unfounded set was found. With no relevant rule the whole of S is
// unfounded, yet only its first mattering atom is reported.
bool answerInnerCheck(SAT_INSTANCE &instance, unsigned relevant, uint32_t first,
                      GATOMSET *unfoundedSet, bool *unfoundedSetFound) {
    assert(first != SAT_INSTANCE::NO_ATOM);
    if (relevant == 0) {
        if (unfoundedSet) {
            unfoundedSet->clear();
            unfoundedSet->add(GATOM(first));
        }
        if (unfoundedSetFound) *unfoundedSetFound = true;
        return false;
    }
    if (!instance.solve(unfoundedSet)) return true;
    if (unfoundedSetFound) *unfoundedSetFound = true;
    return false;
}

} // namespace detail

} // namespace kex
