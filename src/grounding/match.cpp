// Cells and matching: the candidates of one literal under the current substitution, and the
// probes that test a literal's instance for membership without building the atom.
#include "grounding/grounding.h"
#include "model/builtin.h"
#include "model/program.h"

#include <cassert>

namespace kex {

// ---------------------------------------------------------------------------------------------
// Probes

TERM GROUNDING::valueOf(const TERM &t) {
    // An unbound variable comes back as the variable itself, so a caller comparing the result with
    // the written term (as instanceTuple does) sees no change at that position.
    if (t.isVar()) {
        assert(t.value < MAX_VARIABLES);
        const TERM &v = substitution[t.value];
        return v.isNull() ? t : v;
    }
    // A function term with variables is rebuilt from the current substitution, with the
    // grounding's level passed along; a ground one is returned as written.
    if (t.isFunction() && !t.getFunction().ground)
        return t.getFunction().bindVars(substitution, level);
    return t;
}

// The tuple of the literal's instance under the current substitution is found by lookup only,
// without interning. An instance that was never interned yields ID_SET::NONE, which
// matchBoundLiteral reads as absent from every set.
uint32_t GROUNDING::instanceTuple(const ATOM &atom) {
    std::span<const TERM> args = atom.getParams();
    // An atom without arguments always has tuple 0; isomorphisms() probes propositional atoms the
    // same way.
    if (args.empty()) return 0;
    // The scratch buffer only grows and is shared by both probes; only its first args.size() slots
    // are read.
    if (probeScratch.size() < args.size()) probeScratch.resize(args.size());
    bool changed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        probeScratch[i] = valueOf(args[i]);
        changed |= !(probeScratch[i] == args[i]);
    }
    // No argument changed, so the atom as written is already this instance and its stored tuple
    // serves.
    if (!changed) return atom.getTuple();
    return TERM_TUPLES::table().find(std::span<const TERM>(probeScratch.data(), args.size()));
}

// Same as instanceTuple, but the instance is interned when new; *fresh is true only when this call
// inserted it, so it stays false for an unchanged or argument-free atom.
uint32_t GROUNDING::internInstance(const ATOM &atom, bool *fresh) {
    if (fresh) *fresh = false;
    std::span<const TERM> args = atom.getParams();
    if (args.empty()) return 0;
    if (probeScratch.size() < args.size()) probeScratch.resize(args.size());
    bool changed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        probeScratch[i] = valueOf(args[i]);
        changed |= !(probeScratch[i] == args[i]);
    }
    if (!changed) return atom.getTuple();
    auto [t, inserted] =
        TERM_TUPLES::table().internNew(std::span<const TERM>(probeScratch.data(), args.size()));
    if (fresh) *fresh = inserted;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Cells

bool needsCell(const LITERAL &literal) {
    // A positive literal gets a cell unless it is an aggregate, builtins included; a negative one
    // only when it is a non-functional builtin.
    const ATOM &a = literal.atom;
    if (!literal.negative) return !a.isAggregate();
    return a.isBuiltin() && !BUILTIN_TYPE::lookup(a.getIndex())->isFunctional();
}

// The phases of a literal's candidates, in the order they are visited.
static std::span<const PART_OF_INTERPRET> phasesOf(unsigned predicateType,
                                                   CONSIDER_INTERPRETATION consider) {
    static constexpr PART_OF_INTERPRET edb[] = {PART_EDB};
    static constexpr PART_OF_INTERPRET i[] = {PART_I_POSITIVE, PART_I_UNDEFINED};
    static constexpr PART_OF_INTERPRET delta[] = {PART_DELTA_POSITIVE, PART_DELTA_UNDEFINED};
    static constexpr PART_OF_INTERPRET both[] = {PART_I_POSITIVE, PART_I_UNDEFINED,
                                                 PART_DELTA_POSITIVE, PART_DELTA_UNDEFINED};
    if (predicateType == PREDICATE_NAMES::TYPE_EDB) return edb;
    switch (consider) {
    case CONSIDER_I:
        return i;
    case CONSIDER_DELTA:
        return delta;
    default:
        return both;
    }
}

// The atom set of a phase, or null.
static const ATOMSET *phaseSet(const cell &c, const INTERPRET *delta) {
    switch (c.part) {
    case PART_EDB:
        return EDB.getSet(c.predicate);
    case PART_I_POSITIVE:
        return I.positive.getSet(c.predicate);
    case PART_I_UNDEFINED:
        return I.undefined.getSet(c.predicate);
    case PART_DELTA_POSITIVE:
        // Without a Delta the Delta phases are empty.
        return delta ? delta->positive.getSet(c.predicate) : nullptr;
    case PART_DELTA_UNDEFINED:
        return delta ? delta->undefined.getSet(c.predicate) : nullptr;
    }
    return nullptr;
}

void GROUNDING::loadPhase(cell &c) {
    std::span<const uint32_t> range;
    const ATOMSET *set = nullptr;
    // An indexed cell walks only the index entries with its key in this phase; otherwise it walks
    // the whole atom set of the phase.
    if (c.indexedArgument >= 0) {
        range =
            c.index->findInstancesWithKEY(c.key, static_cast<unsigned>(c.indexedArgument), c.part);
    } else {
        set = phaseSet(c, Delta);
        if (set) range = set->tuples();
    }
    c.current = range.data();
    c.last = range.data() + range.size();
    c.narrowed = false;
    // Only whole-set walks under an active filter are narrowed; an index range or a missing set is
    // walked as loaded.
    if (!c.filtered || !set) return;
    // A whole set in atom order: narrowed to what Delta can follow.
    assert(walkFilter.active);
    const KEYED_LISTS *lists = nullptr;
    if (walkFilter.argument != 0) {
        // Lists by another argument are kept beside the sets that change only as I does.
        if (c.part != PART_EDB && c.part != PART_I_POSITIVE && c.part != PART_I_UNDEFINED) return;
        lists = &filterLists.lists(c.predicate, c.part, walkFilter.argument, *set);
    }
    // When narrowRange declines, the whole range stays; otherwise the stretches give the positions
    // worth visiting.
    if (!narrowRange(range, walkFilter.argument, walkFilter.values, lists, settings.narrowFrom,
                     c.stretches))
        return;
    c.narrowed = true;
    c.range = range;
    c.stretch = 0;
    // No stretch survived: the whole range counts as passed over and the cell ends this phase at
    // once.
    if (c.stretches.empty()) {
        passOver(c, 0, static_cast<uint32_t>(range.size()));
        c.current = c.last;
        c.narrowed = false;
        return;
    }
    // Candidates before the first stretch are recorded as passed, then current and last bound the
    // walk to that stretch.
    passOver(c, 0, c.stretches[0].begin);
    c.current = range.data() + c.stretches[0].begin;
    c.last = range.data() + c.stretches[0].end;
}

void GROUNDING::passOver(cell &c, uint32_t from, uint32_t to) {
    assert(c.narrowed && from <= to && to <= c.range.size());
    // Skipped positions are kept only when keepPassed is set, for settlePassed to examine later.
    if (c.keepPassed && from < to) c.passed.push_back(c.range.subspan(from, to - from));
}

void GROUNDING::settlePassed(cell &c) {
    const DELTA_FILTER &f = walkFilter;
    PASSED_MARKS &m = passedMarks;
    // Passed candidates matter only while wanted and either the walk arrived forward or some
    // earlier variable is not yet in the conflict set; once that fails the remaining ones are
    // skipped.
    auto matter = [&] {
        return m.wanted && (m.arrivedForward || (f.earlierVars & ~m.conflictSet) != 0);
    };
    for (std::span<const uint32_t> run : c.passed) {
        for (size_t i = 0; i < run.size() && matter(); ++i) {
            bool holds = unify(c, run[i]);
            if (holds) {
                // The walk would have gone on to the tests and the delta literal, and come
                // back from the first that fails.
                unsigned q = f.position + 1;
                // For example, with position 2 and deltaPosition 5, positions 3 and 4 are tested:
                // if 3 fails then q is 3 and failureVars[0] is used; if both hold, q is 5 and
                // failureVars[2] is used.
                while (q < f.deltaPosition && testHolds(q))
                    ++q;
                m.conflictSet |= f.failureVars[q - f.position - 1];
                m.arrivedForward = false;
                m.held = true;
            }
            // The candidate's bindings are undone whether or not it unified, since unify can fail
            // after binding part of the pattern.
            Restore(c);
        }
    }
    c.passed.clear();
}

bool GROUNDING::testHolds(unsigned position) {
    assert(walkBody && position < walkBody->getSize());
    const LITERAL &l = walkBody->literalAt(position);
    // A builtin's result is flipped for a negative literal; a negative ordinary literal holds when
    // negativeLiteralIsFalse says it is not false.
    if (l.atom.isBuiltin()) return MatchBuiltin(l, nullptr) != l.negative;
    if (l.negative) return !negativeLiteralIsFalse(l);
    return matchBoundLiteral(l, walkBody->considerAt(position));
}

void GROUNDING::loadFromPhase(cell &c, size_t phase) {
    std::span<const PART_OF_INTERPRET> phases = phasesOf(c.predicateType, c.consider);
    // Phases are loaded in order until one yields a candidate or the last phase is reached, so
    // empty phases are skipped.
    for (;; ++phase) {
        c.part = phases[phase];
        loadPhase(c);
        if (!c.atEnd() || phase + 1 == phases.size()) return;
    }
}

void GROUNDING::openCell(cell &c, const LITERAL &literal, CONSIDER_INTERPRETATION consider,
                         int indexedArgument) {
    const ATOM &a = literal.atom;
    c.intCounter = INT_COUNTER{};
    c.tested = false;
    c.current = c.last = nullptr;
    c.predicate = a.getIndex();
    c.predicateType = a.getType();
    c.consider = consider;
    c.allBound = true;
    c.freshCount = 0;
    c.narrowed = false;
    c.passed.clear();
    // Setting tested, allBound and the counters here is what lets Match treat each call of
    // openCell as a new arrival at the literal.
    c.index = c.predicate < indices.size() ? indices[c.predicate].get() : nullptr;
    // A literal indexed on an argument without an index object (a predicate that cannot be
    // indexed) walks all atoms instead.
    c.indexedArgument = c.index ? indexedArgument : -1;
    // An aggregate or propositional atom stays allBound and loads no candidates.
    if (a.isAggregate() || !a.hasParams()) return;

    std::span<const TERM> args = a.getParams();
    c.pattern.resize(args.size());
    c.unbound.resize(args.size());
    auto fresh = [&](unsigned v) {
        assert(v < MAX_VARIABLES);
        for (unsigned k = 0; k < c.freshCount; ++k)
            if (c.freshVars[k] == v) return;
        assert(c.freshCount < sizeof c.freshVars);
        c.freshVars[c.freshCount++] = static_cast<uint8_t>(v);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const TERM &t = args[i];
        bool open = false;
        // An argument is open when it is an unbound variable or a non-ground function term with an
        // unbound variable; open arguments keep the written term as their pattern.
        if (t.isVar())
            open = substitution[t.value].isNull();
        else if (t.isFunction() && !t.getFunction().ground)
            open = t.getFunction().isUnbound(substitution);
        c.unbound[i] = open;
        if (open) {
            c.allBound = false;
            c.pattern[i] = t;
            // Each variable still unbound is recorded once among freshVars, so Restore unbinds
            // exactly what this literal binds and leaves earlier bindings alone.
            forEachVariable(t, [&](unsigned v) {
                if (substitution[v].isNull()) fresh(v);
            });
        } else {
            // A bound argument is stored by its value, which unify compares with the candidate's
            // term.
            c.pattern[i] = valueOf(t);
        }
    }
    // Builtins are evaluated and fully bound literals are probed for membership, so neither walks
    // candidates.
    if (a.isBuiltin() || c.allBound) return;
    if (c.indexedArgument >= 0) c.key = c.pattern[static_cast<size_t>(c.indexedArgument)];
    loadFromPhase(c, 0);
}

void GROUNDING::goToNextSubstAtom(cell &c) {
    assert(!c.atEnd() && c.current < c.last);
    ++c.current;
    // At the end of a narrowed stretch the gap up to the next stretch is passed over, and after
    // the last stretch the tail of the range is passed over.
    if (!c.atEnd()) return;
    if (c.narrowed) {
        uint32_t end = c.stretches[c.stretch].end;
        if (++c.stretch < c.stretches.size()) {
            const POSITION_RANGE &next = c.stretches[c.stretch];
            passOver(c, end, next.begin);
            c.current = c.range.data() + next.begin;
            c.last = c.range.data() + next.end;
            return;
        }
        passOver(c, end, static_cast<uint32_t>(c.range.size()));
        c.narrowed = false;
    }
    // Only IDB predicates go on to the next phase; any other type ends after its single phase.
    if (c.predicateType != PREDICATE_NAMES::TYPE_IDB) return;
    std::span<const PART_OF_INTERPRET> phases = phasesOf(c.predicateType, c.consider);
    size_t phase = 0;
    while (phases[phase] != c.part) {
        ++phase;
        assert(phase < phases.size());
    }
    if (phase + 1 < phases.size()) loadFromPhase(c, phase + 1);
}

void GROUNDING::Restore(const cell &c) {
    for (unsigned k = 0; k < c.freshCount; ++k)
        substitution[c.freshVars[k]] = TERM::nullconst();
}

// ---------------------------------------------------------------------------------------------
// Matching

static bool tooDeep(const TERM &t) {
    // MaxNesting 0 means no limit.
    return FUNCTION_TERM::MaxNesting != 0 && t.isFunction() &&
           t.getFunction().getNestingLevel() >= FUNCTION_TERM::MaxNesting;
}

// Terms are compared position by position, and a failure can leave some variables bound; callers
// undo them through Restore.
bool GROUNDING::unify(cell &c, uint32_t tuple) {
    std::span<const TERM> candidate = TERM_TUPLES::table().get(tuple);
    size_t n = c.pattern.size();
    for (size_t i = 0; i < n; ++i) {
        const TERM &t = candidate[i];
        // A candidate nested too deep is passed over; the later ones may still match.
        if (tooDeep(t)) return false;
        if (!c.unbound[i]) {
            if (!(c.pattern[i] == t)) return false;
        } else if (c.pattern[i].isVar()) {
            assert(c.pattern[i].value < MAX_VARIABLES);
            TERM &slot = substitution[c.pattern[i].value];
            // A variable repeated in the atom must agree with itself: for p(X,X) against (a,b), X
            // is bound to a at position 0, then b differs and the match fails.
            if (slot.isNull())
                slot = t;
            else if (!(slot == t))
                return false;
        } else if (!t.isFunction() || !MatchFunctionTerm(c.pattern[i], t)) {
            return false;
        }
    }
    return true;
}

bool GROUNDING::Match(const LITERAL &literal, cell &c) {
    if (c.allBound) {
        // A membership test: it holds at most once per arrival at the literal.
        if (c.tested) return false;
        c.tested = true;
        return matchBoundLiteral(literal, c.consider, &c.matched);
    }
    for (;;) {
        // What the filter passed over is settled before the walk goes on from it.
        if (!c.passed.empty()) settlePassed(c);
        if (c.atEnd()) return false;
        ++candidatesTested;
        uint32_t tuple = c.candidate();
        bool ok = unify(c, tuple);
        // The cell advances before the result is returned, so the next call resumes after this
        // candidate.
        goToNextSubstAtom(c);
        if (ok) {
            c.matched = tuple;
            return true;
        }
        Restore(c);
    }
}

// Binds the pattern's unbound variables to the candidate's terms; on failure every slot this
// call bound is unbound again.
bool GROUNDING::MatchFunctionTerm(const TERM &pattern, const TERM &candidate) {
    const FUNCTION_TERM &p = pattern.getFunction();
    const FUNCTION_TERM &t = candidate.getFunction();
    // Functor and arity must agree before any argument is bound.
    if (p.functor != t.functor) return false;
    std::span<const TERM> pa = p.getArgs(), ta = t.getArgs();
    if (pa.size() != ta.size()) return false;
    // functionScratch is used as a stack: mark is its height on entry, so a nested call undoes
    // only its own bindings on failure.
    size_t mark = functionScratch.size();
    bool ok = true;
    for (size_t j = 0; ok && j < pa.size(); ++j) {
        const TERM &x = pa[j];
        if (x.isFunction() && !x.getFunction().ground) {
            // A nested non-ground pattern matches only a function term.
            ok = ta[j].isFunction() && MatchFunctionTerm(x, ta[j]);
        } else if (x.isVar()) {
            assert(x.value < MAX_VARIABLES);
            TERM &slot = substitution[x.value];
            if (slot.isNull()) {
                slot = ta[j];
                functionScratch.push_back(x);
            } else {
                ok = slot == ta[j];
            }
        } else {
            ok = x == ta[j];
        }
    }
    if (!ok) {
        for (size_t k = mark; k < functionScratch.size(); ++k)
            substitution[functionScratch[k].value] = TERM::nullconst();
    }
    // On success the bindings stay while their record is trimmed away; they are variables of an
    // open argument, which openCell listed among the cell's freshVars, so Restore removes them
    // later.
    functionScratch.resize(mark);
    return ok;
}

bool GROUNDING::matchBoundLiteral(const LITERAL &literal, CONSIDER_INTERPRETATION consider,
                                  uint32_t *tuple) {
    uint32_t t = instanceTuple(literal.atom);
    if (t == ID_SET::NONE) return false;
    // The tuple is reported even when the instance turns out not to be a member.
    if (tuple) *tuple = t;
    uint32_t p = literal.atom.getIndex();
    // EDB predicates are looked up in the EDB alone, whatever consider says.
    if (literal.atom.getType() == PREDICATE_NAMES::TYPE_EDB) return EDB.containsTuple(p, t);
    bool inI = I.positive.containsTuple(p, t) || I.undefined.containsTuple(p, t);
    // Both the true and the undefined atoms count as present; a missing Delta counts as empty.
    bool inDelta =
        Delta && (Delta->positive.containsTuple(p, t) || Delta->undefined.containsTuple(p, t));
    switch (consider) {
    case CONSIDER_I:
        return inI;
    case CONSIDER_DELTA:
        return inDelta;
    default:
        return inI || inDelta;
    }
}

bool GROUNDING::MatchBuiltin(const LITERAL &literal, cell *c) {
    const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(literal.atom.getIndex());
    // Functional builtins evaluate from the substitution and the level; non-functional ones also
    // take the cell's intCounter, which openCell resets on each arrival at the literal.
    if (b->isFunctional())
        return static_cast<const FUNCTIONAL_BUILTIN *>(b)->evaluate(literal, substitution, level);
    return static_cast<const NON_FUNCTIONAL_BUILTIN *>(b)->evaluate(literal, substitution,
                                                                    c->intCounter);
}

} // namespace kex
