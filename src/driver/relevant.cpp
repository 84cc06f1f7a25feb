#include "driver/relevant.h"

#include "driver/globals.h"
#include "driver/kx.h"
#include "driver/pipeline.h"
#include "driver/stages.h"
#include "model/aggregate.h"
#include "parser/parser.h"

#include <cstdio>
#include <iostream>

namespace kex {

namespace {

// Collects the predicates of the rewritten program in order of first occurrence, each once.
class RELEVANT_PREDICATES {
public:
    RELEVANT_PREDICATES() : marked(ATOM::Predicates().size(), 0) {
        const PREDICATE_NAMES &predicates = ATOM::Predicates();
        for (size_t p = 0; p < predicates.size(); ++p)
            if (isAdornedByMagicSets(predicates.getName(p))) marked[p] = 1;
    }

    void visit(const ATOM &a) {
        size_t p = a.getIndex();
        if (p >= marked.size()) marked.resize(p + 1, 0);
        if (!marked[p]) {
            marked[p] = 1;
            relevantPreds.push_back(p);
        }
        // The facts an aggregate ranges over are needed as much as those of its literal.
        if (a.isAggregate())
            for (const LITERAL &inner : a.getAggregate().getFunction().conjunction)
                visit(inner.atom);
    }
    void visit(const CONJUNCTION &body) {
        for (const LITERAL &l : body)
            visit(l.atom);
    }

private:
    std::vector<char> marked; // by predicate index: adorned, or collected already
};

} // namespace

bool computeRelevants(int argc, char **argv) {
    if (OptionFrontend != FRONTEND_BRAVE && OptionFrontend != FRONTEND_CAUTIOUS) return true;
    if (!parseOnlyRulesFile(argc, argv)) return true;
    if (!Query) {
        std::cout.flush();
        std::cerr << "No query supplied. Cannot continue." << std::endl;
        return false;
    }
    if (OptionExistentQuant) prepareExistentialRules();
    timer[TIMER_RELEVANT_DATA].start();
    fillRelevantPredListByMagicSets();
    timer[TIMER_RELEVANT_DATA].stop();
    onlyRelevants = true;
    return true;
}

bool parseOnlyRulesFile(int argc, char **argv) {
    ParserStateInternal = false;
    bool read = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (argument == nullptr || argument[0] == '-' || !isSuffix(argument, ".rul")) continue;
        FILE *file = openInputFile(argument);
        if (file == nullptr) continue;
        yyin = file;
        yyparse();
        yyin = nullptr;
        closeInputFile(file);
        read = true;
    }
    finishReading();
    return read;
}

void fillRelevantPredListByMagicSets() {
    // Fact files are read only afterwards: nothing may be deleted for want of facts.
    OptionRewriteDeleteRules = false;
    OptionMagicSetsExplicit = true;
    OptionDisjunctiveMagicSets = true;
    OptionSubsumptionCheckingAfterDMS = true;

    installCallbacks();
    unsigned queryConstraints = completeProgram();
    announceDatabaseStatements();
    REWRITE_SETTINGS rewriting = rewriteSettings();
    rewriting.factsFollow = true;
    rewriting.instantiate = OptionInstantiate;
    rewritingPasses(rewriting, queryConstraints);

    // A predicate used only in a constraint needs its facts too, or the constraint never fires.
    RELEVANT_PREDICATES relevant;
    for (const RULE &r : IDB) {
        if (r.head)
            for (const ATOM &a : *r.head)
                relevant.visit(a);
        if (r.body) relevant.visit(*r.body);
    }
    for (const CONSTRAINT &c : Constraints)
        relevant.visit(c);
    for (const WEAKCONSTRAINT &w : WConstraints)
        relevant.visit(w);
}

bool isAdornedByMagicSets(std::string_view name) {
    size_t first = name.find('#');
    if (name.find("#query") != std::string_view::npos) return first != name.rfind('#');
    return first != std::string_view::npos && first != 0;
}

} // namespace kex
