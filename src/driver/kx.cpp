/*
 * Runs kex from the command line to the pipeline. kxMain applies every option first, prints the
 * banner and rejects conflicting options. It then reads each non-option argument as an input file
 * through the reader its suffix picks, and standard input last. The readers share the parser
 * globals yyin, parser_file, parser_line and parser_errors, which openInputFile and
 * readStandardInput set before each parse. The later steps must keep their order: the default
 * object exists before reading, and finishReading sets ObjectsExist before installCallbacks and
 * completeProgram test it.
 */
#include "driver/kx.h"

#include "driver/answers.h"
#include "driver/exit.h"
#include "driver/globals.h"
#include "driver/options.h"
#include "driver/pipeline.h"
#include "driver/query.h"
#include "driver/relevant.h"
#include "driver/stages.h"
#include "model/failure.h"
#include "parser/odbc.h"
#include "parser/parser.h"
#include "search/heuristic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

namespace kex {

namespace {

// Only the combination types 0 to 8 are defined; a larger one would rank every candidate
// alike.
bool invalidCombinationType() {
    auto invalid = [](unsigned type) { return type > GreaterEqualHeuristic::MAX_COMBINATION; };
    // Both the single complementary-PT combination and each entry of the combination sequence are
    // checked; an empty sequence passes.
    return invalid(OptionHeuristicsCombineComplementaryPT) ||
           std::any_of(HeuristicCombinationSequence.begin(), HeuristicCombinationSequence.end(),
                       invalid);
}

// Options that cannot go together; the first conflict found ends the run.
void checkOptionConflicts(const MAIN_SETTINGS &settings) {
    const char *conflict = nullptr;
    // The branches are tried in order, so when several conflicts hold only the first one's message
    // is given; -det and -wf pass only with the plain front-end.
    if (settings.det && OptionFrontend != FRONTEND_PLAIN)
        conflict = "Option -det is not applicable for front-ends.";
    else if (optionWellFounded && OptionFrontend != FRONTEND_PLAIN)
        conflict = "Option -wf (--well-founded) is not applicable for front-ends.";
    else if (OptionTraceComputationWC && OptionCostBound)
        conflict = "Options -costbound and -wctrace are not applicable together.";
    else if (invalidCombinationType())
        conflict = "Invalid heuristic combination type.";
    if (conflict != nullptr) exitWithError(conflict);
}

// The relevant-data mode reads a file only when it is the ".data" file of a predicate the
// rewritten rules need: named exactly so, or ending in "/" and that name.
bool isRelevantDataFile(std::string_view argument) {
    timer[TIMER_RELEVANT_DATA].start();
    bool match = false;
    // Example for a relevant predicate p: data is "p.data" (6 characters); "dir/p.data" has
    // "/p.data" at 3, and 3 + 1 + 6 equals its length 10, so it matches, while "dir/p.data.bak"
    // fails the length test and "xp.data" has no slash before the name.
    for (unsigned long p : relevantPreds) {
        std::string data = ATOM::Predicates().getName(p) + ".data";
        if (argument == data) {
            match = true;
        } else {
            size_t at = argument.find("/" + data);
            match = at != std::string_view::npos && at + 1 + data.size() == argument.size();
        }
        if (match) break;
    }
    timer[TIMER_RELEVANT_DATA].stop();
    return match;
}

// Ends the process at once: files of a front-end that was not selected are no input at all.
[[noreturn]] void frontendNotSelected(const char *message) {
    endWithMessage(EXIT_STATUS_ERROR, message);
}

void readByReader(std::string_view name, FILE *file) {
    // The suffixes are tested in this order; a ".rul" file outside the relevant-data mode, and
    // every other name, goes to the rule parser.
    if (isSuffix(name, ".hyp")) {
        readDiagnosisFile(file, false);
    } else if (isSuffix(name, ".obs")) {
        readDiagnosisFile(file, true);
    } else if (isSuffix(name, ".sql")) {
        // The front-end check comes before reading, and frontendNotSelected ends the process, so
        // no later file is read.
        if (OptionFrontend != FRONTEND_SQL) frontendNotSelected("SQL frontend not selected.");
        readSqlFile(file);
    } else if (isSuffix(name, ".plan")) {
        if (OptionFrontend != FRONTEND_PLANNING_C && OptionFrontend != FRONTEND_PLANNING_K)
            frontendNotSelected("No planning frontend selected.");
        readPlanFile(file);
    } else if (isSuffix(name, ".rul") && onlyRelevants) {
        // Read before all other input by the relevant-data mode.
    } else {
        yyin = file;
        yyparse();
        yyin = nullptr;
    }
}

void readInputFiles(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (argument == nullptr || argument[0] == '-') continue;
        if (onlyRelevants && !isRelevantDataFile(argument)) continue;
        FILE *file = openInputFile(argument);
        // A failed open is already reported and counted; the loop goes on, and finishReading stops
        // the run afterwards.
        if (file == nullptr) continue;
        readByReader(argument, file);
        closeInputFile(file);
    }
}

void readStandardInput() {
    parser_file.clear();
    parser_line = 1;
    yyin = stdin;
    yyparse();
    yyin = nullptr;
}

} // namespace

void installCallbacks() {
    if (OptionFrontend > FRONTEND_CAUTIOUS || ObjectsExist) {
        // Their translations add rules with variables.
        IsIDBGround = IsConstraintsGround = IsWConstraintsGround = false;
    }
    switch (OptionFrontend) {
    case FRONTEND_PLAIN:
        callback = DatalogCallback;
        break;
    case FRONTEND_BRAVE:
        callback = BraveCallback;
        break;
    case FRONTEND_CAUTIOUS:
        callback = CautiousCallback;
        break;
    default:
        installFrontend(OptionFrontend);
        break;
    }
    // Tested only after the switch, so the hook seen is the one present once the front-end has
    // been installed.
    if (CallbackAfterParsing != nullptr) CallbackAfterParsing();
}

// The strong-negation constraints (every clash is reported before the run ends) and the query.
unsigned completeProgram() {
    bool clash = false;
    for (unsigned long n : NegativeAtoms)
        if (!createConstraint(n)) clash = true;
    if (clash) SafeExit(EXIT_STATUS_ERROR);
    unsigned queryConstraints = 0;
    // HandleQuery stores through its reference how many constraints the query added; that count is
    // returned for runPipeline.
    if (!HandleQuery(queryConstraints)) SafeExit(EXIT_STATUS_ERROR);
    if (ObjectsExist) inheritanceStage();
    return queryConstraints;
}

void announceDatabaseStatements() {
    if (ODBC_Imports.empty() && ODBC_Exports.empty()) return;
    std::cout.flush();
    std::cerr << "This build of KEX does not support ODBC." << std::endl;
    if (!ODBC_Imports.empty()) std::cerr << "Ignoring #import statements." << std::endl;
    if (!ODBC_Exports.empty()) std::cerr << "Ignoring #export statements." << std::endl;
    if (!OptionSilent) std::cerr << std::endl;
}

FILE *openInputFile(const char *name) {
    parser_file = name;
    parser_line = 0;
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        // The other files are still read, so that every reading error is reported.
        yyerror("can't open input");
        ++parser_errors;
        return nullptr;
    }
    if (OptionVerbosity)
        std::cout << (OptionInstantiate ? "% " : "") << "Reading \"" << name << "\"" << std::endl;
    parser_line = 1;
    return file;
}

void closeInputFile(FILE *file) {
    std::fclose(file);
    if (OptionVerbosity) std::cout << std::endl;
}

void finishReading() {
    ParserStateInternal = true;
    if (parser_errors != 0) exitWithError("Aborting due to parser errors.");
    // kxMain pushes the default object before any reading, so a count above one means the input
    // added objects.
    ObjectsExist = ObjectIDs.size() > 1;
    if (StrictRulesExist && !ObjectsExist)
        exitWithError("Error: Strict rules used without objects.");
}

void prepareExistentialRules() {
    moveFactsLikeRulesToFront();
    if (Query) resumptionLevel = resumptionLevelStage();
}

bool isSuffix(std::string_view name, std::string_view suffix) {
    return name.ends_with(suffix);
}

// Partitions IDB in place with two indices: a walks forward over qualifying rules, b - 1 walks
// back over the others, and a misplaced pair is swapped; order within each part is not kept.
// Example with F qualifying, [F, N, F, N, F]: a reaches 1, the back scan stops at 4, the swap
// gives [F, F, F, N, N], a reaches 3, b drops to 4, and 3 is returned. An empty IDB returns 0.
unsigned long moveFactsLikeRulesToFront() {
    auto qualifies = [](const RULE &r) { return !r.body && r.head && r.head->size() == 1; };
    size_t a = 0;
    size_t b = IDB.size(); // one past the back scan's position
    while (a < b) {
        if (qualifies(IDB[a])) {
            ++a;
            continue;
        }
        while (b - 1 > a && !qualifies(IDB[b - 1]))
            --b;
        if (b - 1 <= a) break;
        std::swap(IDB[a], IDB[b - 1]);
    }
    return a;
}

int kxMain(int argc, char **argv) {
    // The system may start a program without a name (no argv[0], or an empty one).
    WhoAmI = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : "kex";
    MAIN_SETTINGS settings;
    // Every option is applied here in one pass before any file is read; -license, -help and a bad
    // option end the run with their status.
    switch (readOptions(argc, argv, settings)) {
    case OPTIONS_END_OK:
        return EXIT_STATUS_OK;
    case OPTIONS_END_BAD:
        return EXIT_STATUS_USAGE;
    case OPTIONS_CONTINUE:
        break;
    }

    // -instantiate puts the banner behind "% " and -silent drops only the plain banner, so the
    // commented one is printed even under -silent.
    if (settings.instantiate)
        printLogo("% Instantiation generated by\n% ");
    else if (!OptionSilent)
        printLogo("");

    // With nothing to read, -v alone ends successfully after the banner; otherwise the short usage
    // goes to standard error.
    if (settings.inputFiles == 0 && !settings.readStdin) {
        if (OptionVerbosity) return EXIT_STATUS_OK;
        printUsage(std::cerr, false);
        return EXIT_STATUS_USAGE;
    }
    checkOptionConflicts(settings);

    timer[TIMER_TOTAL].start();
    timer[TIMER_PARSING].start();
    ObjectIDs.push_back(OID{TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr});

    // computeRelevants works on the command line before any other file is read, so the
    // relevant-data mode knows its predicates when readInputFiles filters.
    if (!computeRelevants(argc, argv)) SafeExit(EXIT_STATUS_ERROR);
    ParserStateInternal = false;
    readInputFiles(argc, argv);
    if (settings.readStdin) readStandardInput();
    finishReading();
    if (onlyRelevants) {
        // The rules were completed and rewritten before the fact files were read.
        timer[TIMER_PARSING].stop();
        runPipeline(settings, 0, false);
    }

    if (OptionExistentQuant) prepareExistentialRules();
    installCallbacks();
    unsigned queryConstraints = completeProgram();
    timer[TIMER_PARSING].stop();
    announceDatabaseStatements();

    runPipeline(settings, queryConstraints, true);
}

} // namespace kex
