// The command line: the option table, the parsers of option values, the usage and help texts
// and the banner.
//
// All options are read in one pass before any input, so that their place among the file
// names does not matter; "-h", "-help", "-license" and an unrecognised option act where they
// stand and end the run. The table is tried row by row: an exact row needs the whole argument
// to equal its text, a prefix row takes the rest of the argument as its value. Most options set
// the process-wide settings of globals.h; the few that only main needs land in MAIN_SETTINGS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kex {

// The dump requests, one bit per dump option.
enum DUMP_REQUEST : unsigned {
    DUMP_EDB = 1,            // "--print-edb"
    DUMP_IDB = 2,            // "--print-idb"
    DUMP_GIDB = 4,           // "--print-gidb"
    DUMP_CONSTRAINTS = 8,    // "--print-constraints"
    DUMP_GCONSTRAINTS = 16,  // "--print-gconstraints"
    DUMP_WCONSTRAINTS = 32,  // "--print-wconstraints"
    DUMP_GWCONSTRAINTS = 64, // "--print-gwconstraints"
    DUMP_INTERPRET = 128,    // "--print-interpret"
};

// The settings that stay private to main.
struct MAIN_SETTINGS {
    unsigned modelLimit = 0;         // "-n=", 0 = all models
    bool det = false;                // "-det"
    bool instantiate = false;        // "-instantiate"
    bool noModelChecks = false;      // "-OM-"
    bool depgraph = false;           // "--depgraph"
    bool readStdin = false;          // "--"
    unsigned dumps = 0;              // DUMP_REQUEST bits
    std::vector<uint64_t> costBound; // "-costbound=": entry i for level i+1, NO_COST_BOUND = "_"
    unsigned inputFiles = 0;         // arguments that are not options
};

// The cost-bound entry "_": no bound at that level.
constexpr uint64_t NO_COST_BOUND = UINT64_MAX;

enum OPTIONS_RESULT {
    OPTIONS_CONTINUE, // go on with the run
    OPTIONS_END_OK,   // help or licence printed: main returns 0
    OPTIONS_END_BAD,  // unrecognised option: main returns -1 (status 255)
};

// The option pass over argv[1] .. argv[argc-1].
OPTIONS_RESULT readOptions(int argc, char **argv, MAIN_SETTINGS &settings);

// Reads the value of a numeric option. False when the argument does not begin with the name;
// otherwise true, with the value stored, or a warning and the destination unchanged when the
// rest is no number between min and max.
bool readNumberOption(const char *name, const char *argument, int &destination, int min, int max);
bool readNumberOption(const char *name, const char *argument, unsigned &destination, unsigned min,
                      unsigned max);
// Adds the comma-separated names to the set.
void ParseFilteredPredicates(std::string_view text, std::set<std::string> &names);
// Appends the comma-separated numbers of text (from offset on) to the sequence, warning about
// what it cannot read.
void ParseHeuristicSpecification(const char *text, size_t offset, std::vector<unsigned> &sequence);
// The same for "-costbound=" lists, where "_" stands for no bound.
void parseCostBound(const char *text, std::vector<uint64_t> &bounds);

// The banner on standard output, with the opening paragraphs of the licence under "-v".
void printLogo(const char *prefix);
// The usage line on out; then the hint on standard output (short) or the help text on out.
void printUsage(std::ostream &out, bool full);
// The licence, as in the LICENSE file (no final line end).
const char *licenseText();

// The default heuristic sequences of the model search.
inline const char *const heuristicSequenceDefault = "0,2,4,15,37,7,8,9,10,11";
inline const char *const heuristicSequenceCheckerDefault = "6";

} // namespace kex
