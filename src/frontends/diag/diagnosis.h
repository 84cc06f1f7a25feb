// The diagnosis front-end: abductive and Reiter's diagnosis over a theory, hypotheses and
// observations.
//
// The theory is the program read from the ordinary program files. Files ending in ".hyp" list
// the hypotheses (atoms a diagnosis may assume, each with an optional weight), files ending in
// ".obs" the observations (literals that must hold). reader.cpp reads both kinds into diagH and
// diagO and makes every predicate it meets rule-defined. After all input is read,
// CreateDiagnosis (translate.cpp) adds to the theory a guess over the hypotheses, "_sol(i)" for
// hypothesis i assumed, and constraints that keep the guesses that explain the observations
// (abductive) or are consistent with them (Reiter's); the subset-minimal modes add one copy of
// the theory per hypothesis, the "worlds" of minimal.cpp, which test that no assumed hypothesis
// can be dropped. Every answer set of the result is one diagnosis; DiagCallback (output.cpp)
// prints its "_sol" atoms as the hypotheses they stand for.
//
// The front-end takes its switches as a DIAG_SETTINGS value and the program containers as
// arguments; it never reads the driver's options.
#pragma once

#include "model/atom.h"
#include "model/atomset.h"
#include "model/frontend.h"
#include "model/rule.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace kex {

class MODEL_GENERATOR;

// One hypothesis: its atom and its weight (0 when none was written).
struct WEIGHTEDATOM {
    ATOM atom;
    int32_t weight = 0;
};

// The hypotheses of all ".hyp" files and the observations of all ".obs" files, in reading
// order. Hypothesis i (from 1) is diagH[i-1]; duplicates are separate hypotheses.
extern std::vector<WEIGHTEDATOM> diagH;
extern std::vector<LITERAL> diagO;

// Diagnosis variants (FDiag).
enum DIAG_VARIANT : int {
    DIAG_PLAIN = 0,
    DIAG_MINIMAL = 1,
    DIAG_SINGLE = 2,
    DIAG_MINCOST = 3,
};
// The two kinds of diagnosis, numbered as the front-end modes.
enum DIAG_KIND : int {
    DIAG_ABDUCTIVE = FRONTEND_ABDUCTIVE_DIAGNOSIS,
    DIAG_REITER = FRONTEND_REITER_DIAGNOSIS,
};

struct DIAG_SETTINGS {
    int kind = 0;             // DIAG_ABDUCTIVE, DIAG_REITER, or another mode (reading only)
    int variant = DIAG_PLAIN; // a DIAG_VARIANT; also decides the weight checks of the reader
    bool silent = false;      // "-silent": no empty line after a diagnosis
};

// A predicate and its strong negation ("p" and "-p"): no answer set holds an atom of one and the
// same atom of the other.
struct COMPLEMENT {
    uint32_t positive, negative;
};

// ---------------------------------------------------------------------------------------------
// reader.cpp

// What the reader writes besides diagH and diagO: the facts-only predicates' facts (EDB) move
// into the rules (IDB) when a hypothesis or observation makes their predicate rule-defined;
// every line end advances line, every counted error errors; maxIntegerSeen follows the
// integers read.
struct DIAG_READER_STATE {
    VATOMSET &edb;
    RULES &idb;
    unsigned &line;
    unsigned &errors;
    int &maxIntegerSeen;
};

// Reads one ".hyp" (observations false) or ".obs" file to its end or to its first syntax
// error. Messages go through yyerror with the current file and line. A read error ends the run
// with status 2, a weight that the variant does not allow with status 1.
void readDiagnosisInput(FILE *file, bool observations, const DIAG_SETTINGS &settings,
                        DIAG_READER_STATE &state);
// The same over a text (for tests).
void readDiagnosisText(std::string_view text, bool observations, const DIAG_SETTINGS &settings,
                       DIAG_READER_STATE &state);

// Makes the atom's predicate rule-defined; a facts-only predicate's facts move from the facts
// into the rules as rules without body.
void setAtomIDB(const ATOM &atom, VATOMSET &edb, RULES &idb);

// ---------------------------------------------------------------------------------------------
// translate.cpp

// Translates the diagnosis problem of settings.kind and settings.variant into rules,
// constraints and weak constraints. facts is the true part the reader of the program filled
// (facts of rule-defined predicates), which the worlds of the minimal modes copy.
// strongNegations are the predicates "-p" of the program, whose consistency constraints come
// after the translation; the worlds need their own. A problem it cannot handle ends the run
// with its message and status 1. Remembers what DiagCallback needs.
void CreateDiagnosis(RULES &rules, CONSTRAINTS &constraints, WEAKCONSTRAINTS &weakConstraints,
                     const std::vector<WEIGHTEDATOM> &hypotheses,
                     const std::vector<LITERAL> &observations, bool queryPresent,
                     const VATOMSET &facts, const std::set<unsigned long> &strongNegations,
                     const DIAG_SETTINGS &settings);

// The rules of the translation, each appended to rules.
void CreateGeneralRule(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses);
void CreateGeneralGuess(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses);
void CreateSingleErrorGuess(RULES &rules, const std::vector<WEIGHTEDATOM> &hypotheses);

// ---------------------------------------------------------------------------------------------
// minimal.cpp

// The subset-minimality test: world copies of the first theoryRules rules (and, for Reiter's
// diagnosis, the first theoryConstraints constraints), one world per hypothesis, and the chain
// that requires every assumed hypothesis to have a failing world. facts are the facts of
// rule-defined predicates, which hold in every world. In Reiter's diagnosis a world that holds
// an atom of a complement pair and its strong negation fails, as the diagnosis itself would.
void RewritePos(RULES &rules, size_t theoryRules, const std::vector<WEIGHTEDATOM> &hypotheses,
                const std::vector<LITERAL> &observations, CONSTRAINTS &constraints,
                size_t theoryConstraints, const VATOMSET &facts,
                std::span<const COMPLEMENT> complements, bool reiter);

// The variable number a world copy of the statement gives the world variable: one above the
// highest variable it uses (0 when it has none).
unsigned worldVariable(const DISJUNCTION *head, const CONJUNCTION *body);

// ---------------------------------------------------------------------------------------------
// output.cpp

// Remembers, for DiagCallback, the hypotheses and the "_sol" atoms that stand for them.
void prepareDiagnosisOutput(const std::vector<WEIGHTEDATOM> &hypotheses,
                            const DIAG_SETTINGS &settings);

// The model callback of both kinds: "Diagnosis:" and the assumed hypotheses, those that
// instantiation decided (facts) first, then those of the model by ground-atom index. Keeps the
// callback contract with a generator; always returns true.
bool DiagCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);

} // namespace kex
