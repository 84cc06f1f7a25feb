/*
 * Turns the command line into settings: readOptions walks the arguments once, counts each
 * non-option as an input file and looks every option up in a table whose rows are tried in order.
 * A row's lambda writes either the caller's MAIN_SETTINGS or a global option, using readNumber for
 * bounded integers, readUnchecked for raw ones and parseNumberList for the comma lists of
 * heuristics and cost bounds. -license, -help and any unknown option end the pass at once with the
 * status kxMain returns. printLogo and printUsage print the banner, an optional license excerpt
 * and the short or full help.
 */
#include "driver/options.h"

#include "driver/globals.h"
#include "model/term.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace kex {

namespace {

// The compiler's name and version; GCC's version text does not name the compiler itself.
#if defined(__clang__)
constexpr const char *COMPILER_TEXT = __VERSION__;
#elif defined(__GNUC__)
constexpr const char *COMPILER_TEXT = "GCC " __VERSION__;
#else
constexpr const char *COMPILER_TEXT = __VERSION__;
#endif

// The included file supplies a string literal; printLogo prints its first paragraphs and -license
// the whole text.
constexpr const char *LICENSE_TEXT =
#include "driver/license.inc"
    ;

// Values read without any check: the standard unsigned conversion, kept modulo 2^32.
unsigned readUnchecked(const char *rest) {
    // Text with no leading digits reads as 0, so "-n=abc" sets the same limit as "-n=all".
    return static_cast<unsigned>(std::strtoul(rest, nullptr, 10));
}

// Returns false only when argument does not start with name; once it does, the option counts as
// handled even if its value is refused, and destination then keeps its old value. The whole rest
// must be a number within [min, max]: "-N=12x" and "-N=-1" are refused, "-N=7" stores 7, and an
// empty rest reads as 0 and is stored.
template <class T>
bool readBoundedNumber(const char *name, const char *argument, T &destination, long long min,
                       long long max) {
    size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return false;
    const char *rest = argument + length;
    char *end = nullptr;
    // strtoll sets errno only on failure, so it is cleared first to tell an out-of-range value
    // from a stale error.
    errno = 0;
    long long value = std::strtoll(rest, &end, 10);
    // The bounds are widened to long long, so the same test serves int and unsigned destinations.
    if (*end != '\0' || errno == ERANGE || value < min || value > max) {
        std::cerr << "Argument to " << name << "<n> must be an integer between " << min << " and "
                  << max << " (inclusive) - ignored." << std::endl;
        return true;
    }
    destination = static_cast<T>(value);
    return true;
}

// The largest value readNumber accepts; it fits both int and unsigned.
constexpr long long NUMBER_OPTION_MAX = 999999999;

void readNumber(const char *name, const char *argument, int &destination) {
    // The bool from readNumberOption is dropped: the table row calling this has already matched
    // the prefix.
    readNumberOption(name, argument, destination, 0, static_cast<int>(NUMBER_OPTION_MAX));
}

void readNumber(const char *name, const char *argument, unsigned &destination) {
    readNumberOption(name, argument, destination, 0u, static_cast<unsigned>(NUMBER_OPTION_MAX));
}

// The comma list shared by the heuristic and the cost-bound options; the cost-bound form
// accepts "_" for "no bound" and takes a number too large for 64 bits as no bound.
template <class T>
void parseNumberList(const char *text, std::vector<T> &values, bool costBound) {
    // Values are appended to the vector, never cleared first, so a repeated option extends the
    // earlier list. Example for a cost bound "3,_,5": 3 is read, the comma skipped, "_" adds
    // NO_COST_BOUND, the comma skipped, 5 read, giving [3, NO_COST_BOUND, 5]. On a bad item the
    // values read so far are kept.
    const char *label = costBound ? "costbound specification" : "Heuristic specification";
    const char *p = text;
    while (*p != '\0') {
        // Only the cost-bound form knows "_"; in a heuristic list it reaches strtoull, reads no
        // digits and ends the list as bad.
        if (costBound && *p == '_') {
            values.push_back(static_cast<T>(NO_COST_BOUND));
            ++p;
        } else {
            char *end = nullptr;
            errno = 0;
            unsigned long long value = std::strtoull(p, &end, 10);
            // No digits at all, as in "x": the list ends here with what was read so far.
            if (end == p) {
                std::cerr << "Warning: " << label << " is bad: '" << p << "'" << std::endl;
                break;
            }
            if (costBound && errno == ERANGE) value = NO_COST_BOUND;
            values.push_back(static_cast<T>(value));
            // Only the digits at the current position are skipped: a number written after a
            // blank or a sign leaves that character to be taken for the delimiter.
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        // The end of the text right after a number or "_" ends the list normally.
        if (*p == '\0') break;
        if (*p == ',') {
            // "1,2," warns here and keeps [1, 2].
            if (p[1] == '\0') {
                std::cerr << "Warning: " << label << " terminated by comma." << std::endl;
                break;
            }
            ++p;
            continue;
        }
        std::cerr << "Warning: " << label << " contains a bad delimiter: '" << *p << "'"
                  << std::endl;
        break;
    }
    // Empty only when nothing was read now or by an earlier option; the vector is left as it is.
    if (values.empty()) {
        if (costBound)
            std::cerr << "Warning: Empty costbound specification. Using default costbound."
                      << std::endl;
        else
            std::cerr << "Warning: Empty heuristic specification. Using default heuristic."
                      << std::endl;
    }
}

// The value of "-FPcheck=" and its two siblings: exactly the number 1 or 2, stored as 0 or 1.
// Either way planning in "K" with secure plans is selected.
void readCheckMethod(const char *rest, int &setting, const char *warning) {
    // An empty value counts as not digits. Accumulating stops once the value reaches 10, so a long
    // digit string cannot overflow: "100" stops at 10 and is refused like "12", while "0002" gives
    // 2, stored as 1.
    bool digits = *rest != '\0';
    unsigned long value = 0;
    for (const char *p = rest; *p != '\0' && digits; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            digits = false;
        else if (value < 10)
            value = value * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (digits && (value == 1 || value == 2))
        setting = static_cast<int>(value) - 1;
    else
        std::cerr << warning << std::endl;
    // Set whether or not the value was taken.
    OptionFrontend = FRONTEND_PLANNING_K;
    FPlan = 1;
}

void setFrontend(FRONTEND frontend) {
    OptionFrontend = frontend;
}

// The variant numbers come from the table: 0 plain, 1 subset minimal, 2 single error, 3 with
// penalization, as the help text lists them.
void setDiagnosis(FRONTEND frontend, int variant) {
    OptionFrontend = frontend;
    FDiag = variant;
}

void setPlanning(FRONTEND frontend, int plan) {
    OptionFrontend = frontend;
    FPlan = plan;
}

// One command-line option: apply receives the whole argument and rest, the part after text, which
// is empty for an exact row.
struct OPTION_ROW {
    const char *text; // the option, or its prefix
    bool prefix;      // the argument only begins with text; the rest is the value
    void (*apply)(const char *argument, const char *rest, MAIN_SETTINGS &settings);
};

// Builds a row from a captureless lambda, which converts to the function pointer apply needs; body
// may hold several statements joined by semicolons, and its commas must sit inside parentheses
// because the preprocessor splits macro arguments at top-level commas.
#define KEX_OPTION(text, prefix, body)                                                             \
    OPTION_ROW {                                                                                   \
        text, prefix,                                                                              \
            []([[maybe_unused]] const char *argument, [[maybe_unused]] const char *rest,           \
               [[maybe_unused]] MAIN_SETTINGS &s) { body; }                                        \
    }

// In the order in which they are tried; every match ends the handling of the argument.
const OPTION_ROW OPTION_TABLE[] = {
    KEX_OPTION("-n=all", false, s.modelLimit = 0),
    KEX_OPTION("-n=", true, s.modelLimit = readUnchecked(rest)),
    KEX_OPTION("-N=", true, readNumber("-N=", argument, MaxInteger)),
    KEX_OPTION("-costbound=", true, parseCostBound(rest, s.costBound); OptionCostBound = true),
    KEX_OPTION("-det", false, s.det = true),
    KEX_OPTION("-wf", false, optionWellFounded = true),
    KEX_OPTION("--well-founded", false, optionWellFounded = true),
    KEX_OPTION("-instantiate", false, s.instantiate = OptionInstantiate = true),
    KEX_OPTION("-finitecheck", false, OptionFiniteCheck = true),
    KEX_OPTION("-nofinitecheck", false, OptionFiniteCheck = false),
    KEX_OPTION("-maxfuncnesting=", true,
               readNumber("-maxfuncnesting=", argument, FUNCTION_TERM::MaxNesting)),
    KEX_OPTION("-filter=", true, ParseFilteredPredicates(rest, PredFilter)),
    KEX_OPTION("-pfilter=", true, ParseFilteredPredicates(rest, PredPFilter)),
    KEX_OPTION("-facts", false, OptionPrintFacts = true),
    KEX_OPTION("-nofacts", false, OptionPrintFacts = false),
    KEX_OPTION("-satlike", false, OptionPrintSATlike = true),
    KEX_OPTION("-wctrace", false, OptionTraceComputationWC = true),
    KEX_OPTION("--witness", false, OptionPrintWitness = true),
    KEX_OPTION("-silent", false, OptionSilent = true),
    KEX_OPTION("--print-model", false, OptionPrintModelExplicit = true),
    KEX_OPTION("-v", false, OptionVerbosity = 1),
    KEX_OPTION("--depgraph", false, s.depgraph = true),
    KEX_OPTION("-exists", false, OptionExistentQuant = true),
    KEX_OPTION("-kernel=", true, readNumber("-kernel=", argument, OptionKernelLevel)),
    KEX_OPTION("--negpts", false, OptionUseOldPTs = true),
    KEX_OPTION("--pospts", false, OptionUseOldPTs = false),
    KEX_OPTION("--ptcache=", true, OptionPTCacheSize = readUnchecked(rest)),
    KEX_OPTION("--complpt", false, OptionHeuristicsConsiderComplementaryPT = true),
    KEX_OPTION("--nocomplpt", false, OptionHeuristicsConsiderComplementaryPT = false),
    KEX_OPTION("--combinecomplpt=", true,
               OptionHeuristicsCombineComplementaryPT = readUnchecked(rest)),
    KEX_OPTION("--canchoosecomplpt", false, OptionHeuristicsCanChooseComplementaryPT = true),
    KEX_OPTION("--cannotchoosecomplpt", false, OptionHeuristicsCanChooseComplementaryPT = false),
    KEX_OPTION("--GUS", false, OptionComputeGUS = true),
    KEX_OPTION("--noGUS", false, OptionComputeGUS = false),
    KEX_OPTION("--heuristic=", true, ParseHeuristicSpecification(argument, 12, HeuristicSequence)),
    KEX_OPTION("--cheuristic=", true,
               ParseHeuristicSpecification(argument, 13, HeuristicSequenceChecker)),
    KEX_OPTION("--combineheuristic=", true,
               ParseHeuristicSpecification(argument, 19, HeuristicCombinationSequence)),
    KEX_OPTION("-stats", false, OptionStatsLevel = 1),
    KEX_OPTION("-stats++", false, OptionStatsLevel = 2),
    KEX_OPTION("-stats-grounding++", false, OptionStatsGrounding = true),
    KEX_OPTION("--print-edb", false, s.dumps |= DUMP_EDB),
    KEX_OPTION("--print-idb", false, s.dumps |= DUMP_IDB),
    KEX_OPTION("--print-gidb", false, s.dumps |= DUMP_GIDB),
    KEX_OPTION("--print-constraints", false, s.dumps |= DUMP_CONSTRAINTS),
    KEX_OPTION("--print-gconstraints", false, s.dumps |= DUMP_GCONSTRAINTS),
    KEX_OPTION("--print-wconstraints", false, s.dumps |= DUMP_WCONSTRAINTS),
    KEX_OPTION("--print-gwconstraints", false, s.dumps |= DUMP_GWCONSTRAINTS),
    KEX_OPTION("--print-interpret", false, s.dumps |= DUMP_INTERPRET),
    KEX_OPTION("-O0", false,
               OptionDisjunctiveMagicSets = OptionSubsumptionCheckingAfterDMS =
                   OptionOptimizedDisjunctiveMagicSets = OptionSubsumptionChecking =
                       OptionBasicRewrite = OptionProjectionRewrite = OptionGroundingProp =
                           OptionGroundingSemiNaive = OptionUseHeuristics =
                               OptionPartialChecksForwards = false;
               OptionGroundingReorder = 0; OptionRewriteDeleteRules = true),
    KEX_OPTION("-OMS", false, OptionMagicSetsExplicit = OptionOptimizedDisjunctiveMagicSets = true),
    KEX_OPTION("-OMS-", false,
               OptionDisjunctiveMagicSets = OptionSubsumptionCheckingAfterDMS =
                   OptionOptimizedDisjunctiveMagicSets = false),
    KEX_OPTION("-ODMS", false, OptionMagicSetsExplicit = OptionDisjunctiveMagicSets = true),
    KEX_OPTION("-ODMS-", false,
               OptionDisjunctiveMagicSets = OptionSubsumptionCheckingAfterDMS = false),
    KEX_OPTION("-ODMS+", false,
               OptionMagicSetsExplicit = OptionDisjunctiveMagicSets =
                   OptionSubsumptionCheckingAfterDMS = true),
    KEX_OPTION("-OODMS", false,
               OptionMagicSetsExplicit = OptionOptimizedDisjunctiveMagicSets = true),
    KEX_OPTION("-OODMS-", false, OptionOptimizedDisjunctiveMagicSets = false),
    KEX_OPTION("-OS", false, OptionSubsumptionChecking = true),
    KEX_OPTION("-OS-", false, OptionSubsumptionChecking = false),
    KEX_OPTION("-OR", false, OptionBasicRewrite = OptionProjectionRewrite = true),
    KEX_OPTION("-OR-", false, OptionBasicRewrite = OptionProjectionRewrite = false),
    KEX_OPTION("-ORb", false, OptionBasicRewrite = true),
    KEX_OPTION("-ORb-", false, OptionBasicRewrite = false),
    KEX_OPTION("-ORp", false, OptionProjectionRewrite = true),
    KEX_OPTION("-ORp-", false, OptionProjectionRewrite = false),
    KEX_OPTION("-ORdr", false, OptionRewriteDeleteRules = true),
    KEX_OPTION("-ORdr-", false, OptionRewriteDeleteRules = false),
    KEX_OPTION("-OGp", false, OptionGroundingProp = true),
    KEX_OPTION("-OGp-", false, OptionGroundingProp = false),
    KEX_OPTION("-OGo0", false, OptionGroundingReorder = 0),
    KEX_OPTION("-OGo1", false, OptionGroundingReorder = 1),
    KEX_OPTION("-OGo2", false, OptionGroundingReorder = 2),
    KEX_OPTION("-OGs", false, OptionGroundingSemiNaive = true),
    KEX_OPTION("-OGs-", false, OptionGroundingSemiNaive = false),
    KEX_OPTION("-OH", false, OptionUseHeuristics = true),
    KEX_OPTION("-OH-", false, OptionUseHeuristics = false),
    KEX_OPTION("-OM-", false, s.noModelChecks = true),
    KEX_OPTION("-OMm=", true, OptionModelCheckMode = readUnchecked(rest)),
    KEX_OPTION("-OPf-", false, OptionPartialChecksForwards = false),
    KEX_OPTION("-OPf", false, OptionPartialChecksForwards = true),
    KEX_OPTION("-brave", false, setFrontend(FRONTEND_BRAVE)),
    KEX_OPTION("-FB", false, setFrontend(FRONTEND_BRAVE)),
    KEX_OPTION("-cautious", false, setFrontend(FRONTEND_CAUTIOUS)),
    KEX_OPTION("-FC", false, setFrontend(FRONTEND_CAUTIOUS)),
    KEX_OPTION("-FD", false, setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, 0)),
    KEX_OPTION("-FDmincost", false, setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, 3)),
    KEX_OPTION("-FDmin", false, setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, 1)),
    KEX_OPTION("-FDsingle", false, setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, 2)),
    KEX_OPTION("-FR", false, setDiagnosis(FRONTEND_REITER_DIAGNOSIS, 0)),
    KEX_OPTION("-FRmin", false, setDiagnosis(FRONTEND_REITER_DIAGNOSIS, 1)),
    KEX_OPTION("-FRsingle", false, setDiagnosis(FRONTEND_REITER_DIAGNOSIS, 2)),
    KEX_OPTION("-FPc", false, setPlanning(FRONTEND_PLANNING_C, 0)),
    KEX_OPTION("-FP", false, setPlanning(FRONTEND_PLANNING_K, 4)),
    KEX_OPTION("-FPopt", false, setPlanning(FRONTEND_PLANNING_K, 2)),
    KEX_OPTION("-FPsec", false, setPlanning(FRONTEND_PLANNING_K, 1)),
    KEX_OPTION("-FPcheck=", true,
               readCheckMethod(rest, FPcheck,
                               "-FPcheck Ignored - Implemented checks are 1 and 2. Check "
                               "defaults to FPcheck=1.")),
    KEX_OPTION("-FPsoundcheck=", true,
               readCheckMethod(rest, FPsoundcheck,
                               "-FPsoundcheck Ignored - Implemented checks are 1 and 2.")),
    KEX_OPTION("-FPcompletecheck=", true,
               readCheckMethod(rest, FPcompletecheck,
                               "-FPcompletecheck Ignored - Implemented checks are 1 and 2.")),
    KEX_OPTION("-planlength=", true, readNumber("-planlength=", argument, maxPlanLength)),
    KEX_OPTION("-planminactions=", true, readNumber("-planminactions=", argument, minActions)),
    KEX_OPTION("-planmaxactions=", true, readNumber("-planmaxactions=", argument, maxActions)),
    KEX_OPTION("-plancache=", true, readNumber("-plancache=", argument, planCacheSize)),
    KEX_OPTION("-FS", false, setFrontend(FRONTEND_SQL)),
    KEX_OPTION("-wait", false, OptionWait = true),
    KEX_OPTION("--", false, s.readStdin = true),
};

#undef KEX_OPTION

const OPTION_ROW *findOption(const char *argument) {
    // Rows are tried in table order and the first match wins; a prefix row matches any argument
    // beginning with its text, so "-N=7" finds "-N=", while an exact row needs the whole argument,
    // which keeps "-OMS-" from matching "-OMS" and "-stats++" from matching "-stats".
    for (const OPTION_ROW &row : OPTION_TABLE) {
        if (row.prefix) {
            if (std::strncmp(argument, row.text, std::strlen(row.text)) == 0) return &row;
        } else if (std::strcmp(argument, row.text) == 0) {
            return &row;
        }
    }
    // nullptr lets readOptions try -license and -help, which are not in the table.
    return nullptr;
}

// The help text after the usage line, one entry per line.
const char *const HELP_LINES[] = {
    "Frontends:",
    "",
    "-FD           Abductive diagnosis",
    "-FDmin        Abductive diagnosis, subset minimal",
    "-FDsingle     Abductive diagnosis, single error",
    "-FDmincost    Abductive diagnosis with Penalization",
    "-FR           Reiter's diagnosis",
    "-FRmin        Reiter's diagnosis, subset minimal",
    "-FRsingle     Reiter's diagnosis, single error",
    "-FP           Planning with \"K\" Action Language",
    "-FPopt        ...find optimistic plans in batch mode",
    "-FPsec        ...find secure plans in batch mode",
    "-FPc          Planning with \"C\" Action Language",
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2",
    "-FPsoundcheck=<n>    A sound secure check method.    ",
    "-FPcompletecheck=<n> A complete secure check method. ",
    "-planlength=<N> Maximum plan length for planning frontend",
    "-planminactions=<N> Minimum number of actions per time",
    "-planmaxactions=<N> Maximum number of actions per time",
    "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)",
    "-FS           SQL3",
    "",
    "General Options:",
    "",
    "--            Also read input from stdin.",
    "-brave        Perform brave reasoning.",
    "-cautious     Perform cautious reasoning.",
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound "
    "is required).",
    "-det          Compute the deterministic consequences.",
    "-wf, --well-founded Compute the well-founded model.",
    "-instantiate  Only ground and print the instantiation.",
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).",
    "-N=<N>        Limit integers to [0,<N>].",
    "-wait         Before terminating, wait until Return is pressed.",
    "-finitecheck  Perform finite domain check.",
    "-nofinitecheck Skip finite domain check.",
    "-maxfuncnesting=<N> Maximum nesting level for function terms. Default is 0 (no limits).",
    "",
    "Output Options:",
    "",
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).",
    " -pfilter=X[,Y[,...]",
    "              Output only positive instances of the specified predicate(s).",
    "-facts        Include facts as part of the output.",
    " -nofacts     Don't include facts as part of the output.",
    "-license      Print the license of this program.",
    "-silent       Suppress the startup banner and blank lines.",
    "-stats        Print statistics and timings regarding the computation.",
    "-v            Be a bit more verbose than usual.",
    "-wctrace      Print all (possibly not optimal) models ",
    "              during computation of weak constraints.",
    "--witness     Print a (possibly incomplete) witness when answering a query.",
    "",
    "Optimizations:",
    "",
    "-OMS[-]       Magic Sets Rewriting.",
    "-OS[-]        Input subsumption checking.",
    "-O0           Disable all optimizations.",
    "-OR[-]        Input rewriting.",
    "-ORb[-]       Basic input rewriting.",
    "-ORp[-]       Projection rewriting.",
    "-ORdr[-]      Rewriting deletes rules whose body is",
    "              always false.",
    "-OGp[-]       Use special grounder for propositional input.",
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)",
    "              dynamic body reordering.",
    "-OGs          Grounding employs semi-naive evaluation.",
    "-OH[-]        Heuristics.",
    "-OM-          Special Model Checker mode. Not for general use!",
    "-OPf[-]       Partial model checking ``forwards''.",
    "",
    "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH",
    "",
};

} // namespace

// Both overloads return whether argument begins with name, whatever became of the value.
bool readNumberOption(const char *name, const char *argument, int &destination, int min, int max) {
    return readBoundedNumber(name, argument, destination, min, max);
}

bool readNumberOption(const char *name, const char *argument, unsigned &destination, unsigned min,
                      unsigned max) {
    return readBoundedNumber(name, argument, destination, min, max);
}

// Splits at every comma into the set, which drops duplicates: "p,q,p" gives {p, q}, and a trailing
// comma as in "p," adds nothing more, since the loop ends on the empty rest.
void ParseFilteredPredicates(std::string_view text, std::set<std::string> &names) {
    while (!text.empty()) {
        size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            names.emplace(text);
            return;
        }
        names.emplace(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
}

void ParseHeuristicSpecification(const char *text, size_t offset, std::vector<unsigned> &sequence) {
    // The table passes the whole argument, so offset skips the option's own text: 12 is the length
    // of "--heuristic=", 13 of "--cheuristic=" and 19 of "--combineheuristic=".
    parseNumberList(text + offset, sequence, false);
}

void parseCostBound(const char *text, std::vector<uint64_t> &bounds) {
    // The cost-bound row passes only the value, so no offset is needed.
    parseNumberList(text, bounds, true);
}

const char *licenseText() {
    return LICENSE_TEXT;
}

void printLogo(const char *prefix) {
    std::cout << prefix << "KEX [build ZUL/" << __DATE__ << "   " << COMPILER_TEXT << "]\n\n";
    if (OptionVerbosity) {
        // The first three paragraphs: every line end that follows a printed line end is
        // dropped, and the third one dropped ends the excerpt.
        char previous = '\0';
        // Example: "A\nB\n\nC\n\nD\n\nE" prints "A\nB\nC\nD\n". previous is not updated on a drop,
        // so each paragraph runs straight into the next, a run of blank lines counts every extra
        // line end, and the third drop stops the loop before E.
        unsigned dropped = 0;
        for (const char *p = LICENSE_TEXT; *p != '\0'; ++p) {
            if (*p == '\n' && previous == '\n') {
                if (++dropped == 3) break;
                continue;
            }
            // Under "-instantiate" the output is a program: the excerpt is a comment.
            if (OptionInstantiate && (previous == '\0' || previous == '\n')) std::cout << "% ";
            std::cout << *p;
            previous = *p;
        }
        // Leaves one blank line after the excerpt, whose last printed character is already a line
        // end when the third drop ended it.
        std::cout << '\n';
    }
    // Flushed so the banner appears before any later output on standard error.
    std::cout.flush();
}

void printUsage(std::ostream &out, bool full) {
    // WhoAmI is set by kxMain before options are read.
    out << "usage: " << WhoAmI << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    // The short form sends its hint to standard output whichever stream out is; out is flushed
    // first to keep the two in order.
    if (!full) {
        out.flush();
        std::cout << "Specify -help for more detailed usage information.\n\n";
        std::cout.flush();
        return;
    }
    for (const char *line : HELP_LINES)
        out << line << '\n';
    out.flush();
}

// Options take effect in command-line order, so a later one overrides an earlier one on the same
// setting, as "-OS" after "-O0" turns subsumption checking back on.
OPTIONS_RESULT readOptions(int argc, char **argv, MAIN_SETTINGS &settings) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (argument == nullptr) continue;
        // Every argument not starting with '-' is counted as a file that kxMain reads later; a
        // lone "-" is looked up as an option and, matching no row, is refused.
        if (argument[0] != '-') {
            ++settings.inputFiles;
            continue;
        }
        if (const OPTION_ROW *row = findOption(argument)) {
            // For an exact row, rest points at the argument's terminating null.
            row->apply(argument, argument + std::strlen(row->text), settings);
            continue;
        }
        // -license and -help end the pass with success; arguments after them are neither applied
        // nor counted.
        if (std::strcmp(argument, "-license") == 0) {
            printLogo("");
            std::cout << LICENSE_TEXT << '\n';
            return OPTIONS_END_OK;
        }
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0) {
            printLogo("");
            printUsage(std::cout, true);
            return OPTIONS_END_OK;
        }
        // Any other option ends the pass as a usage error after the banner and the short usage,
        // and the options after it are not applied.
        printLogo("");
        printUsage(std::cerr, false);
        return OPTIONS_END_BAD;
    }
    return OPTIONS_CONTINUE;
}

} // namespace kex
