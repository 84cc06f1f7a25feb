// The search's lines of the final statistics.
#include "search/checker.h"
#include "search/generate.h"

#include <cstdio>

namespace kex {

// Writes the search counters as aligned label/value lines; a level of 2 or more adds the per-level
// counts and the detailed counters, while the last line is written in every case.
void MODEL_GENERATOR::printStatistics(std::ostream &out) const {
    out << "Maximum recursion level   : ";
    // An inconsistency in the well-founded computation takes precedence over a failed initial
    // check, and either one suppresses the level, choice and choice-point lines.
    if (initiallyInconsistent) {
        out << "n/a (inconsistency in well-founded computation)" << std::endl;
    } else if (maxLevel == 0) {
        out << "n/a (initial partial model check failed)" << std::endl;
    } else {
        // The deepest level is shown as maxLevel - 1: with maxLevel 4 it prints 3, and the loop
        // below lists levels 1 to 3.
        out << maxLevel - 1 << std::endl;
        if (options.statsLevel >= 2) {
            unsigned consistent = 0;
            // Writing i + 1 <= maxLevel avoids subtracting from maxLevel; levels past the end of
            // levelCounts are shown as reached 0 times.
            for (unsigned i = 1; i + 1 <= maxLevel; ++i) {
                unsigned times = i < levelCounts.size() ? levelCounts[i] : 0;
                char field[16];
                // Pads the level to three columns so the counts line up; the 16-byte buffer holds
                // any unsigned value.
                std::snprintf(field, sizeof field, "%3u", i);
                out << "         Reached level " << field << ": " << times << " times" << std::endl;
                consistent += times;
            }
            out << "=> Consistent choices     : " << consistent << std::endl;
            out << "Inconsistent choices      : " << inconsistentChoices << std::endl;
        }
        out << "Choice Points             : " << choicePoints << std::endl;
    }
    // These counters are written even when the level line above reported n/a.
    if (options.statsLevel >= 2) {
        out << "Lookaheads performed      : " << lookaheadsPerformed << std::endl;
        out << " Inconsistent lookaheads  : " << inconsistentLookaheads << std::endl;
        out << " Pruning lookaheads       : " << pruningLookaheads << std::endl;
        out << "Choice Points (internal)  : " << internalChoicePoints << std::endl;
        out << "Partial checks forwards   : " << forwardChecks << std::endl;
        out << "         forwards (failed): " << failedForwardChecks << std::endl;
        out << "Partial checks backtracking: " << backtrackingChecks << std::endl;
        out << "      backtracking (quick): " << quickBacktrackingChecks << std::endl;
        out << "Answer set candidates     : " << answerSetCandidates << std::endl;
        out << "Total model checks        : " << modelChecks << std::endl;
        out << "Answer sets computed      : " << answerSetsComputed << std::endl << std::endl;
    }
    out << "Answer sets printed       : " << answerSetsPrinted << std::endl;
}

void MODEL_GENERATOR::printTimers(std::ostream &out) const {
    // Generator time is whatever remains of the total after model checks, partial checks and
    // frontend callbacks.
    TIMER generator = totalTimer - modelCheckTimer - partialCheckTimer - callbackTimer;
    out << "Model Generator time      : " << generator << std::endl;
    if (options.statsLevel >= 2) {
        out << " DS Initialisation        : " << initialisationTimer << std::endl;
        out << " Depgraph                 : " << depgraphTimer << std::endl;
        out << " Well-founded computation : " << wellFoundedTimer << std::endl;
        out << " PT computation           : " << ptTimer << std::endl;
        out << " Frontend callbacks       : " << callbackTimer << std::endl;
    }
    // Checker time combines full and partial checks; the breakdown below appears only when model
    // checks are enabled.
    out << "Model Checker time        : " << modelCheckTimer + partialCheckTimer << std::endl;
    if (flags & FLAG_MODEL_CHECKS) {
        out << " Total Model Check time   : " << modelCheckTimer << std::endl;
        out << " Partial Model Check time : " << partialCheckTimer << std::endl;
        if (options.statsLevel >= 2) {
            out << "  Quick Partial Check time: " << quickCheckTimer << std::endl;
            ModelCheckerStats(out);
        }
    }
}

} // namespace kex
