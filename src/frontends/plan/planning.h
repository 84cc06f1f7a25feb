// The planning front-end: action domains in the languages "K" and "C", translated into a
// program over time steps whose answer sets are the trajectories that reach the goal.
//
// reader.cpp reads ".plan" files into PlanProblem: the action and fluent declarations, the
// laws of the "initially" and "always" sections and the goal. Once all input is read,
// PlanCallbackAfterParsing (translate.cpp) writes every law as program text with a time
// argument and feeds it through the program reader, adds the time facts and the goal.
// PlanCallbackAfterGrounding (secure.cpp) classifies the ground atoms and forbids "$abs" (a
// violated dynamic constraint); PlanCallback (output.cpp) prints each model's plan, and in
// secure mode PlanCallbackCheck lets only the plans pass that checkPlan finds secure: a second
// search over the ground program restricted to the plan finds no trajectory that fails it.
//
// The front-end takes the driver's switches as PlanSettings, filled by the driver before the
// first plan file is read; the reader's statements "noConcurrency" and "securePlan" and the
// translation change it, and the driver reads back what it prints.
#pragma once

#include "model/atom.h"
#include "model/atomset.h"
#include "model/failure.h"
#include "model/frontend.h"
#include "model/gatom.h"
#include "model/rule.h"
#include "search/generate.h"

#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Settings

enum PLAN_MODE_BITS : int {
    PLAN_SECURE = 1,      // only secure plans, each printed once
    PLAN_OPTIMISTIC = 2,  // plans of one trajectory; dynamic constraints stay constraints
    PLAN_INTERACTIVE = 4, // ask after each plan
};
enum PLAN_LANGUAGE : int {
    PLAN_LANGUAGE_C = FRONTEND_PLANNING_C,
    PLAN_LANGUAGE_K = FRONTEND_PLANNING_K,
};

struct PLAN_SETTINGS {
    int language = PLAN_LANGUAGE_K; // a PLAN_LANGUAGE
    int mode = 0;                   // PLAN_MODE_BITS
    int checkMethod = 0;            // "-FPcheck=": 0 or 1
    int soundCheck = -1;            // "-FPsoundcheck=": 0, 1, or -1 when not given
    int completeCheck = -1;         // "-FPcompletecheck=": likewise
    int maxPlanLength = -1;         // "-planlength=", -1 when not given; the length L later
    unsigned minActions = 0;        // "-planminactions="
    unsigned maxActions = 0;        // "-planmaxactions=", 0 = no limit
    unsigned planCacheSize = 10000; // "-plancache="
    bool silent = false;            // "-silent": no empty line between plans
    // The search settings of the security checks' generator, taken from the main search's.
    std::vector<unsigned> heuristics;
    std::vector<unsigned> heuristicCombination;
    SEARCH_OPTIONS checkSearch;
    void (*exit)(EXIT_STATUS status) = nullptr; // the driver's orderly end; std::exit when null

    bool languageC() const { return language == PLAN_LANGUAGE_C; }
    bool secure() const { return (mode & PLAN_SECURE) != 0; }
    bool optimistic() const { return (mode & PLAN_OPTIMISTIC) != 0; }
    bool interactive() const { return (mode & PLAN_INTERACTIVE) != 0; }
};

extern PLAN_SETTINGS PlanSettings;

// Ends the run through PlanSettings.exit, after what standard output holds.
[[noreturn]] void planExit(EXIT_STATUS status);
// One line on standard error, then planExit(EXIT_STATUS_ERROR).
[[noreturn]] void planRefuse(std::string_view message);

// ---------------------------------------------------------------------------------------------
// The problem as read

struct KATOM {
    bool negated = false;            // written with a leading "-" or "~"
    std::string name;                // predicate name, or a builtin's text
    std::vector<std::string> params; // argument texts; empty when written without parentheses

    bool hasParams() const { return !params.empty(); }
};

struct KLITERAL {
    bool naf = false; // "not" / "non"
    KATOM atom;
};

using KLITERALS = std::vector<KLITERAL>; // an empty list means an absent part

struct KRULE {
    bool init = false;               // stands in an "initially" section
    bool total = false;              // head completed to "H v -H"
    bool decl = false;               // a declaration
    std::optional<std::string> cost; // declaration cost "value:level"
    std::optional<KATOM> head;       // absent for a constraint
    KLITERALS ifPart;                // "if" literals, or a declaration's "requires" literals
    KLITERALS afterPart;             // "after" literals, or a declaration's "where" literals

    // Completes the law with the requires literals that bind its atoms (translate.cpp).
    void save();
    // Writes the law as one rule or constraint and parses it; false when the program reader
    // rejected the text (it has reported why).
    bool translate();
};

// Declared names in name order, each with its arity (parameters + 1) and its place in
// declaration order.
class PLAN_NAMES {
public:
    // False when the name is known already (its arity is then left as it was).
    bool add(const std::string &name, unsigned arity);
    bool contains(std::string_view name) const;
    // The declared names in declaration order, and in byte order.
    const std::vector<std::string> &inOrder() const { return order; }
    const std::map<std::string, unsigned, std::less<>> &byName() const { return names; }
    size_t size() const { return order.size(); }
    void clear() {
        names.clear();
        order.clear();
    }

private:
    std::map<std::string, unsigned, std::less<>> names; // name -> arity
    std::vector<std::string> order;
};

struct PLAN_PROBLEM {
    std::vector<KRULE> krules;       // the laws, in reading order
    std::vector<KRULE> declarations; // the declarations, in reading order
    PLAN_NAMES actions;
    PLAN_NAMES fluents;
    unsigned maxActionArity = 0; // largest number of parameters of an action
    bool costsUsed = false;
    bool costLevelsUsed = false;
    std::optional<KLITERALS> goal; // absent while no (non-empty) goal was read
    int maxPlanLengthParsed = -1;  // the goal's "(n)", kept only while "-planlength=" is unset

    // Reader state kept between statements and files.
    int declType = 0;         // 0 in an "actions", 1 in a "fluents" section
    bool init = false;        // in an "initially" section
    bool timeAllowed = false; // "time" may stand as a term
    bool execCyclic = false;  // executability depends cyclically on actions

    // A name (without one leading "-") is declared as an action or a fluent.
    bool isAction(std::string_view name) const;
    bool isFluent(std::string_view name) const;
};

extern PLAN_PROBLEM PlanProblem;

// The problem and the front-end's state back at their start values (for tests).
void resetPlanning();

// ---------------------------------------------------------------------------------------------
// reader.cpp

// What the reader shares with the program reader: every line end advances line, every counted
// error errors; maxIntegerSeen follows the numbers read.
struct PLAN_READER_STATE {
    unsigned &line;
    unsigned &errors;
    int &maxIntegerSeen;
    int maxInteger; // "-N=" / "#maxint", -1 when unset
};

// Reads one ".plan" file to its end. Messages go through yyerror with the current file and
// line; a read error ends the run with status 2.
void readPlanInput(FILE *file, PLAN_READER_STATE &state);
// The same over a text.
void readPlanText(std::string_view text, PLAN_READER_STATE &state);

// The statement constructors of the reader; they copy what they are given.
void processRule(const KATOM *head, const KLITERALS *ifPart, const KLITERALS *afterPart,
                 bool total);
void processDecl(const KATOM &atom, const KLITERALS *requiresPart, const std::string *cost,
                 const KLITERALS *where);

// Source form.
std::ostream &operator<<(std::ostream &out, const KATOM &atom);
std::ostream &operator<<(std::ostream &out, const KLITERAL &literal);
std::ostream &operator<<(std::ostream &out, const KRULE &rule);
std::ostream &print_list(std::ostream &out, const KLITERALS &literals);

// ---------------------------------------------------------------------------------------------
// translate.cpp

// The after-parsing hook: translates the problem into IDB, Constraints, WConstraints and EDB.
// Every refusal ends the run with its message and status 1.
void PlanCallbackAfterParsing();

// ---------------------------------------------------------------------------------------------
// output.cpp

// The model callback of both languages: prints the model's plan (with the trajectory outside
// secure mode); in interactive mode asks whether to check it and whether to go on.
bool PlanCallback(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);
// Prints one plan; false when secure mode had printed the same plan before.
bool printPlan(const INTERPRET &facts, const GINTERPRET *model, bool notFirst, bool withCosts);
// The same plan as its action atoms in increasing index order: how plans are kept and
// compared.
std::vector<uint32_t> planActions(const GINTERPRET &model);

// One answer line of the interactive questions: true when it begins with "y". The rest of a
// long line is discarded; the end of the input or a read error answers no.
bool readYesNo(FILE *in);

// ---------------------------------------------------------------------------------------------
// secure.cpp

// The ground atoms of the run by kind, built by the after-grounding hook.
struct PLAN_ATOMS {
    GATOMSET fluents;
    GATOMSET actions;
    GATOMSET costs;
    std::vector<int> time; // by ground-atom index: the last argument of actions and fluents
    GATOM abs;             // "$abs"
    GATOM goal;            // "$goal"
    bool ready = false;
};
extern PLAN_ATOMS PlanAtoms;

// The caches and the ground atoms by kind back at their start values (for tests); the
// counters keep counting.
void resetPlanChecks();
// Classifies the ground atoms into PlanAtoms (also done by the hook).
void classifyPlanAtoms();
// The after-grounding hook: classification, the ground constraint forbidding "$abs", and the
// mux-stratification warning.
void PlanCallbackAfterGrounding();
// Whether the plan of the model is secure under the check method (0 or 1).
bool checkPlan(const GINTERPRET &model, const GRULES &rules, const GCONSTRAINTS &constraints,
               unsigned method);
// The candidate check: in secure mode only secure plans pass.
bool PlanCallbackCheck(MODEL_GENERATOR *generator, const INTERPRET *facts, const GINTERPRET *model);

extern unsigned planCheckCounter; // checks asked for, cache hits included
extern unsigned planCacheHit;     // checks answered from a cache

} // namespace kex
