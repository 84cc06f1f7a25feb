/*
 * Rewrites a program in place by magic sets for one query. An adorned predicate is the original
 * name plus '#' and one letter per argument: b for a constant or bound variable, f for a variable
 * free in the adorned head, e for any other. The constructor moves facts to the front and indexes
 * the other rules by head predicate. rewrite then adorns the query, records each adorned predicate
 * it meets in sources and queues it on worklist; processEntry turns each entry into adorned rules,
 * their magic rules (generate) and modified rules guarded by magic atoms (modify). Finally the
 * non-fact rules are replaced by these, and stripOffAdornments maps adorned names back to the
 * original ones while magic predicates keep their own.
 */
#include "rewrite/magic.h"

#include "model/builtin.h"
#include "rewrite/subsumption.h"

#include <algorithm>
#include <cassert>

namespace kex {

namespace {

// Argument-less atoms are treated apart throughout: they keep their own names and carry no
// adornment letters.
bool hasArgs(const ATOM &atom) {
    return atom.hasParams() && atom.getArity() > 0;
}

// A BOUND set is kept sorted and free of duplicates by insertInto, which is what makes this lookup
// a binary search valid.
bool contains(const MagicSets::BOUND &set, const TERM &t) {
    return std::binary_search(set.begin(), set.end(), t);
}

// Inserts at the sorted position and skips a term already present, keeping the invariant that
// contains relies on.
void insertInto(MagicSets::BOUND &set, const TERM &t) {
    auto at = std::lower_bound(set.begin(), set.end(), t);
    if (at == set.end() || !(*at == t)) set.insert(at, t);
}

bool hasArgument(const ATOM &atom, const TERM &t) {
    for (const TERM &a : atom.getParams())
        if (a == t) return true;
    return false;
}

// The letters after the last "#" of the atom's predicate name.
std::string lettersOf(const ATOM &atom) {
    return MagicSets::getAdornment(atom.getName());
}

// Returns UINT32_MAX when the name is not in the predicate table; callers compare against it or
// let the following lookup fail.
uint32_t predicateOf(std::string_view name) {
    auto [index, found] = ATOM::Predicates().find(name);
    return found ? static_cast<uint32_t>(index) : UINT32_MAX;
}

PREDICATE_NAMES::TYPE kindOf(const ATOM &atom) {
    return atom.getType();
}

// Exactly one head atom and no body. The constructor moves such rules ahead of all others, and the
// rewriting never touches them.
bool isFact(const RULE &rule) {
    return rule.hasHead() && rule.getHead()->size() == 1 && !rule.hasBody();
}

// Whether every variable among the builtin's first n arguments is bound.
bool leadingArgumentsBound(const LITERAL &literal, const MagicSets::BOUND &bound) {
    const BUILTIN_TYPE *builtin = BUILTIN_TYPE::lookup(literal.atom.getIndex());
    // A builtin that is not found counts as needing none of its arguments bound, so the test then
    // passes; n is also clipped to the arity.
    size_t n = builtin ? static_cast<size_t>(builtin->getNeedToBeBound()) : 0;
    std::span<const TERM> args = literal.atom.getParams();
    n = std::min(n, args.size());
    for (size_t i = 0; i < n; ++i)
        if (args[i].isVar() && !contains(bound, args[i])) return false;
    return true;
}

// Constants and function terms count as bound; only variables are looked up.
bool allVariablesBound(const LITERAL &literal, const MagicSets::BOUND &bound) {
    for (const TERM &t : literal.atom.getParams())
        if (t.isVar() && !contains(bound, t)) return false;
    return true;
}

bool termsHaveFunction(std::span<const TERM> terms) {
    for (const TERM &t : terms)
        if (t.isFunction()) return true;
    return false;
}

bool literalsHaveFunction(const CONJUNCTION &body) {
    for (const LITERAL &l : body) {
        // Aggregate literals are skipped, so function terms inside them are not reported.
        if (l.atom.isAggregate()) continue;
        if (termsHaveFunction(l.atom.getParams())) return true;
    }
    return false;
}

} // namespace

// True as soon as any head atom, rule body literal, constraint literal or query literal (when the
// query is non-null) has a function term as one of its arguments.
bool hasFunctionTerms(const RULES &rules, const CONSTRAINTS &constraints,
                      const CONJUNCTION *query) {
    for (const RULE &r : rules) {
        if (r.hasHead())
            for (const ATOM &a : *r.getHead())
                if (termsHaveFunction(a.getParams())) return true;
        if (r.hasBody() && literalsHaveFunction(*r.getBody())) return true;
    }
    for (const CONSTRAINT &c : constraints)
        if (literalsHaveFunction(c)) return true;
    return query && literalsHaveFunction(*query);
}

// ---------------------------------------------------------------------------------------------
// Naming

bool MagicSets::isAdorned(std::string_view name) {
    // Names mentioning "#query" count as adorned only with a second '#', so "#query" is not and
    // "#query#bf" is; any other name is adorned when it contains '#' but does not start with it,
    // so "p#bf" is and "#p" is not.
    if (name.find("#query") != std::string_view::npos) return name.find('#') != name.rfind('#');
    return !name.starts_with("#") && name.find('#') != std::string_view::npos;
}

// Everything after the last '#', e.g. "bf" for "p#bf"; empty for a name with no '#'.
std::string MagicSets::getAdornment(std::string_view name) {
    size_t at = name.rfind('#');
    return at == std::string_view::npos ? std::string() : std::string(name.substr(at + 1));
}

// Cuts only the last '#' part, and only from adorned names: "p#bf" gives "p", while "#query" is
// returned whole.
std::string MagicSets::getUnadornedName(std::string_view name) {
    if (!isAdorned(name)) return std::string(name);
    return std::string(name.substr(0, name.rfind('#')));
}

// The result keeps the arguments and the predicate kind; only the name gains '#' and the letters.
ATOM MagicSets::buildAdornedAtom(const ATOM &atom, std::string_view letters) {
    std::string name = atom.getName();
    name += '#';
    name += letters;
    return ATOM(name, atom.getParams(), kindOf(atom));
}

// Variables become 'f' and every other term 'b': q(X, a, Y) becomes q#fbf(X, a, Y).
ATOM MagicSets::adornQueryAtom(const ATOM &atom) {
    std::string letters;
    for (const TERM &t : atom.getParams())
        letters += t.isVar() ? 'f' : 'b';
    return buildAdornedAtom(atom, letters);
}

// True when the atom has arguments and its adornment letters contain at least one 'b'.
bool MagicSets::hasBoundTermsIDB(const ATOM &atom) {
    return hasArgs(atom) && lettersOf(atom).find('b') != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Bound-variable bookkeeping

void MagicSets::getBoundVars(const ATOM &atom, BOUND &bound, BOUND &free) {
    if (!hasArgs(atom)) return;
    std::string letters = lettersOf(atom);
    std::span<const TERM> args = atom.getParams();
    // Only variables are recorded. 'e' positions, constants and arguments past the end of the
    // letters add nothing: for p#bfe(X, Y, Z), X joins bound, Y joins free and Z neither.
    for (size_t i = 0; i < args.size() && i < letters.size(); ++i) {
        if (!args[i].isVar()) continue;
        if (letters[i] == 'b')
            insertInto(bound, args[i]);
        else if (letters[i] == 'f')
            insertInto(free, args[i]);
    }
}

// Every variable of the literal becomes bound, whatever the literal's sign.
void MagicSets::updateBoundVars(BOUND &bound, const LITERAL &literal) {
    for (const TERM &t : literal.atom.getParams())
        if (t.isVar()) insertInto(bound, t);
}

// A constant or function term counts as bound, so an atom with any non-variable argument gives
// true even when bound is empty.
bool MagicSets::hasBoundTerms(const ATOM &atom, const BOUND &bound) {
    for (const TERM &t : atom.getParams())
        if (!t.isVar() || contains(bound, t)) return true;
    return false;
}

bool MagicSets::fullyBound(const LITERAL &literal, const BOUND &bound) {
    return allVariablesBound(literal, bound);
}

// Each position counts on its own, so a bound variable appearing twice counts twice: p(X, X, a)
// with X bound gives 3.
unsigned MagicSets::getNumberBoundTerms(const ATOM &atom, const BOUND &bound) {
    unsigned n = 0;
    for (const TERM &t : atom.getParams())
        if (!t.isVar() || contains(bound, t)) ++n;
    return n;
}

// Two atoms without arguments match, and an atom with arguments never matches one without;
// otherwise every position must compare equal.
bool MagicSets::sameTerms(const ATOM &a, const ATOM &b) {
    if (!hasArgs(a) || !hasArgs(b)) return !hasArgs(a) && !hasArgs(b);
    std::span<const TERM> x = a.getParams(), y = b.getParams();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if ((x[i] != y[i]) != 0) return false;
    return true;
}

// Strips the adornment from name and compares with the head atoms' plain names, so "p#bf" is found
// in a head holding p(...).
bool MagicSets::predIsInHead(std::string_view name, const std::vector<ATOM> &head) {
    std::string plain = getUnadornedName(name);
    for (const ATOM &a : head)
        if (a.getName() == plain) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Positions

unsigned long MagicSets::getLiteralPosition(const LITERAL &literal, const RULE *generator,
                                            AG_TYPE type) {
    // Positions number the generator rule's head atoms from 1 and its body literals after them:
    // with two head atoms, the third body literal is position 5. 0 stands for query literals and
    // for a missing generator.
    if (type == AG_QUERY || generator == nullptr) return 0;
    const DISJUNCTION &head = *generator->getHead();
    if (type == AG_SINGLE_HEAD) {
        // A single-head generator is only checked against its first head atom.
        if (head.size() > 0 && (literal.atom != head[0]) == 0) return 1;
    } else {
        for (size_t i = 0; i < head.size(); ++i)
            if ((literal.atom != head[i]) == 0) return i + 1;
    }
    // A body match needs the same sign as well as an equal atom.
    if (generator->hasBody()) {
        const CONJUNCTION &body = *generator->getBody();
        for (size_t i = 0; i < body.size(); ++i)
            if (body[i].negative == literal.negative && (body[i].atom != literal.atom) == 0)
                return head.size() + i + 1;
    }
    assert(false && "an adorned literal comes from its generator rule");
    return 0;
}

// Inverse of getLiteralPosition for positions from 1 on; a body position yields only the atom,
// without its sign.
ATOM MagicSets::getAtomByPos(const RULE &rule, unsigned long position) {
    assert(position >= 1);
    const DISJUNCTION &head = *rule.getHead();
    if (position <= head.size()) return head[position - 1];
    size_t i = position - head.size() - 1;
    assert(rule.hasBody() && i < rule.getBody()->size());
    return (*rule.getBody())[i].atom;
}

// ---------------------------------------------------------------------------------------------
// Sideways information passing

bool MagicSets::isPermissible(const LITERAL &literal, const BOUND &bound) {
    // Decides whether the literal may be placed next given the variables bound so far;
    // argument-less literals and positive non-builtin literals always may.
    if (!hasArgs(literal.atom)) return true;
    int id = literal.atom.isBuiltin() ? literal.atom.getBuiltinID() : -1;
    // "==", "+" and "*" can bind an output only once their inputs are known.
    bool computing = id == 0 || id == 11 || id == 12;
    // A negated literal needs all its variables bound or, for one of the three computing builtins,
    // only the builtin's leading inputs.
    if (literal.negative) {
        if (allVariablesBound(literal, bound)) return true;
        return computing && leadingArgumentsBound(literal, bound);
    }
    if (literal.atom.isBuiltin()) {
        // Builtins 1 to 5 are permitted only once every variable is bound. Any other builtin
        // outside the computing three is never permitted as a positive literal, so it waits until
        // adornRule runs out of permissible literals.
        if (id >= 1 && id <= 5) return allVariablesBound(literal, bound);
        if (computing) return leadingArgumentsBound(literal, bound);
        return false;
    }
    return true;
}

// True when l1 should go before l2. Tests run in order: an argument-less EDB or unknown l1 wins,
// an argument-less EDB l2 wins, argument-less IDB atoms lose, and an atom with bound terms beats
// one without. Among atoms with bound terms, an EDB or builtin l1 wins, a non-IDB l2 beats an IDB
// l1, and a fully bound atom wins. Lastly the count of bound terms decides, with ties going to l1.
bool MagicSets::isPreferable(const LITERAL &l1, const LITERAL &l2, const BOUND &bound) {
    using T = PREDICATE_NAMES;
    T::TYPE k1 = kindOf(l1.atom), k2 = kindOf(l2.atom);
    bool a1 = hasArgs(l1.atom), a2 = hasArgs(l2.atom);
    if (!a1 && (k1 == T::TYPE_UNKNOWN || k1 == T::TYPE_EDB)) return true;
    if (!a2 && k2 == T::TYPE_EDB) return false;
    if (!a1 && k1 == T::TYPE_IDB) return false;
    if (!a2 && k2 == T::TYPE_IDB) return true;
    bool h1 = hasBoundTerms(l1.atom, bound), h2 = hasBoundTerms(l2.atom, bound);
    // With no bound terms on either side, l1 goes first when it is EDB or builtin or when l2 is
    // IDB.
    if (!h1 && !h2) return k1 == T::TYPE_EDB || k1 == T::TYPE_BUILTIN || k2 == T::TYPE_IDB;
    if (!h1) return false;
    if (!h2) return true;
    if (k1 == T::TYPE_EDB || k1 == T::TYPE_BUILTIN) return true;
    if (k2 != T::TYPE_IDB) return false;
    if (fullyBound(l1, bound)) return true;
    if (fullyBound(l2, bound)) return false;
    return getNumberBoundTerms(l1.atom, bound) >= getNumberBoundTerms(l2.atom, bound);
}

// ---------------------------------------------------------------------------------------------
// Rules under adornment

MagicSets::ADORNED_RULE MagicSets::fromRule(const RULE &rule) {
    ADORNED_RULE r;
    if (rule.hasHead()) r.head.assign(rule.getHead()->begin(), rule.getHead()->end());
    r.hasBody = rule.hasBody();
    if (r.hasBody) r.body.assign(rule.getBody()->begin(), rule.getBody()->end());
    return r;
}

// A rule of the program: a body with its positive literals first, each group in order.
RULE MagicSets::toRule(const std::vector<ATOM> &head, bool hasHead,
                       const std::vector<LITERAL> &body, bool hasBody) {
    // A head is made only when hasHead is true and a body only when hasBody is true; the body
    // literals are added in the given order.
    RULE r;
    if (hasHead) r.head = std::make_unique<DISJUNCTION>(head);
    if (hasBody) {
        auto b = std::make_unique<CONJUNCTION>();
        b->reserve(body.size());
        for (const LITERAL &l : body)
            b->add(l);
        r.body = std::move(b);
    }
    return r;
}

MagicSets::ADORNED_RULE MagicSets::shiftHead(const ATOM &atom, const RULE &rule) {
    ADORNED_RULE r = fromRule(rule);
    // Rules with at most one head atom come back unchanged. For a disjunctive head, atom becomes
    // the only head and each other head atom is added at the end of the body as a negated literal,
    // so a | c :- B gives a :- B, not c.
    if (r.head.size() <= 1) return r;
    r.head = {atom};
    CONJUNCTION body;
    if (rule.hasBody()) body = *rule.getBody();
    for (const ATOM &h : *rule.getHead())
        if ((h != atom) != 0) body.add(LITERAL(h, true));
    r.hasBody = true;
    r.body.assign(body.begin(), body.end());
    return r;
}

MagicSets::ADORNED_RULE MagicSets::adornRule(const ADORNED_RULE &rule, uint32_t adornedPredicate,
                                             AG_TYPE type, const ADORNMENT_GENERATOR &generator) {
    // Only the first head atom is used; it is renamed to adornedPredicate when it has arguments. A
    // rule without a body is returned with that head alone.
    assert(!rule.head.empty());
    const ATOM &h = rule.head[0];
    ADORNED_RULE result;
    if (!rule.hasBody) {
        result.head = {hasArgs(h) ? ATOM(adornedPredicate, h.getParams()) : h};
        return result;
    }
    ATOM head = hasArgs(h) ? ATOM(adornedPredicate, h.getParams()) : h;
    result.head = {head};
    result.hasBody = true;
    BOUND bound, free;
    // The head's b and f letters seed the bound and free variables that adornAndAddLiteralToBody
    // uses to letter the body literals.
    getBoundVars(head, bound, free);
    std::vector<LITERAL> waiting = rule.body;
    // Greedy ordering: each round takes the first permissible literal, then replaces it by any
    // later permissible literal it is not preferable to, so ties keep the earlier one.
    while (!waiting.empty()) {
        size_t choice = waiting.size();
        for (size_t i = 0; i < waiting.size(); ++i)
            if (isPermissible(waiting[i], bound)) {
                choice = i;
                break;
            }
        // When no literal is permissible, the rest are adorned in their current order with the
        // bindings reached so far, and the ordering stops.
        if (choice == waiting.size()) {
            for (const LITERAL &l : waiting)
                adornAndAddLiteralToBody(l, result.body, type, generator, bound, free);
            break;
        }
        for (size_t i = choice + 1; i < waiting.size(); ++i)
            if (isPermissible(waiting[i], bound) &&
                !isPreferable(waiting[choice], waiting[i], bound))
                choice = i;
        const LITERAL chosen = waiting[choice];
        adornAndAddLiteralToBody(chosen, result.body, type, generator, bound, free);
        // A literal that receives no binding passes none on.
        if (hasArgs(chosen.atom) && hasBoundTerms(chosen.atom, bound))
            updateBoundVars(bound, chosen);
        waiting.erase(waiting.begin() + static_cast<ptrdiff_t>(choice));
    }
    return result;
}

void MagicSets::adornAndAddLiteralToBody(const LITERAL &literal, std::vector<LITERAL> &body,
                                         AG_TYPE type, const ADORNMENT_GENERATOR &generator,
                                         const BOUND &bound, const BOUND &free) {
    // The position is found from the literal as it stands in the generator rule, before any
    // renaming.
    unsigned long position = getLiteralPosition(literal, generator.rule, type);
    // Non-IDB literals and aggregates pass through unchanged and are never queued.
    if (kindOf(literal.atom) != PREDICATE_NAMES::TYPE_IDB || literal.atom.isAggregate()) {
        body.push_back(literal);
        return;
    }
    // An argument-less IDB literal keeps its name but is still queued, so that its defining rules
    // are rewritten too.
    if (!hasArgs(literal.atom)) {
        insertPredicate(literal, position, type, generator);
        body.push_back(literal);
        return;
    }
    std::string letters;
    for (const TERM &t : literal.atom.getParams())
        letters += !t.isVar() || contains(bound, t) ? 'b' : contains(free, t) ? 'f' : 'e';
    LITERAL adorned(buildAdornedAtom(literal.atom, letters), literal.negative);
    insertPredicate(adorned, position, type, generator);
    body.push_back(std::move(adorned));
}

// ---------------------------------------------------------------------------------------------
// The worklist

long MagicSets::findInWorklist(uint32_t predicate) const {
    // Searches from the back, so it returns the newest waiting entry for the predicate, or -1 when
    // none is waiting.
    for (size_t i = worklist.size(); i-- > 0;)
        if (worklist[i].first == predicate) return static_cast<long>(i);
    return -1;
}

const MagicSets::SOURCE *MagicSets::sourceOf(uint32_t predicate) const {
    auto it = sources.find(predicate);
    return it == sources.end() ? nullptr : &it->second;
}

void MagicSets::insertPredicate(const LITERAL &literal, unsigned long position, AG_TYPE type,
                                const ADORNMENT_GENERATOR &generator) {
    // Each adorned predicate has one SOURCE: the first literal that introduced it, with its rule
    // type, generator and position.
    uint32_t name = literal.atom.getIndex();
    auto it = sources.find(name);
    if (it == sources.end()) {
        // In optimised mode a predicate first met in a disjunctive head is queued with
        // allButSource, which skips that same head atom of the generator rule; sourceCovered
        // records whether the first target already covers every defining rule.
        TARGET target = settings.optimised && type == AG_DISJUNCTIVE_HEAD ? allButSource : all;
        worklist.emplace_back(name, target);
        sources.emplace(name, SOURCE{type, generator, position, target == all});
        return;
    }
    SOURCE &s = it->second;
    long queued = findInWorklist(name);
    // Still waiting: a source differing in type, generator or position widens allButSource to all
    // and marks the source covered.
    if (queued >= 0) {
        TARGET &target = worklist[static_cast<size_t>(queued)].second;
        if (target == allButSource &&
            (type != s.type || !(generator == s.generator) || position != s.position)) {
            target = all;
            s.sourceCovered = true;
        }
        return;
    }
    // Already processed: nothing is added when the source is covered or the new literal has the
    // same type and generator.
    if (s.sourceCovered || (type == s.type && generator == s.generator)) return;
    // Otherwise, if the first source's generator rule has this predicate in its head, that rule
    // alone is queued again with onlySource, and marking the source covered keeps this from
    // repeating.
    if (s.generator.rule && s.generator.rule->hasHead() &&
        predIsInHead(literal.atom.getName(),
                     std::vector<ATOM>(s.generator.rule->getHead()->begin(),
                                       s.generator.rule->getHead()->end()))) {
        s.sourceCovered = true;
        worklist.emplace_back(name, onlySource);
    }
}

// ---------------------------------------------------------------------------------------------
// Construction and the rewriting

MagicSets::MagicSets(RULES &rules_, const CONJUNCTION *query_, const MAGIC_SETTINGS &settings_)
    : rules(&rules_), query(query_), settings(settings_) {
    // A query is needed even in ground mode, where the query conjunction itself is adorned.
    assert(query != nullptr);
    RULES &r = *rules;
    if (!r.empty()) {
        // Two-index partition: f moves over facts from the front, k moves back over non-facts from
        // the end, and out-of-place pairs are swapped. Facts end up in front, but other rules may
        // change order: [R1, F1, R2, F2] becomes [F2, F1, R2, R1].
        long f = 0, k = static_cast<long>(r.size()) - 1;
        while (k >= f) {
            if (isFact(r[static_cast<size_t>(f)])) {
                ++f;
                continue;
            }
            while (k > f && !isFact(r[static_cast<size_t>(k)]))
                --k;
            if (k <= f) break;
            std::swap(r[static_cast<size_t>(f)], r[static_cast<size_t>(k)]);
        }
        // factCount counts the leading facts; later steps only shrink the rule list down to them,
        // so they stay in place.
        while (factCount < r.size() && isFact(r[factCount]))
            ++factCount;
    }
    // headIndex maps each head predicate of a non-fact rule to that rule's index, pushed once per
    // head atom of that predicate.
    for (size_t i = factCount; i < r.size(); ++i)
        if (r[i].hasHead())
            for (const ATOM &a : *r[i].getHead())
                headIndex[a.getIndex()].push_back(i);
}

ATOM MagicSets::magic(const ATOM &atom) {
    std::vector<TERM> args;
    if (hasArgs(atom)) {
        std::string letters = lettersOf(atom);
        std::span<const TERM> params = atom.getParams();
        // The magic atom keeps only the arguments at 'b' positions and is named "magic#" plus the
        // adorned name: p#bf(X, Y) gives magic#p#bf(X).
        for (size_t i = 0; i < params.size() && i < letters.size(); ++i)
            if (letters[i] == 'b') args.push_back(params[i]);
    }
    ATOM m("magic#" + atom.getName(), std::span<const TERM>(args), kindOf(atom));
    // Recorded so that stripOffAdornments leaves magic names alone.
    magicPredicates.insert(m.getIndex());
    return m;
}

RULES MagicSets::buildMagicQueryRules(const ADORNED_RULE &queryRule) {
    RULES seeds;
    bool nonGround = false;
    // Each IDB, non-aggregate literal of the query rule gets a magic atom.
    for (const LITERAL &l : queryRule.body) {
        if (kindOf(l.atom) != PREDICATE_NAMES::TYPE_IDB || l.atom.isAggregate()) continue;
        ATOM m = magic(l.atom);
        bool ground = true;
        for (const TERM &t : m.getParams())
            if (t.isVar() || (t.isFunction() && !t.isGround())) ground = false;
        // An argument-less or ground magic atom (no variables, no non-ground function terms)
        // becomes a seed fact.
        if (!hasArgs(m) || ground)
            seeds.push_back(RULE(DISJUNCTION(std::vector<ATOM>{m})));
        else
            nonGround = true;
    }
    // If any magic atom is not ground, generate adds magic rules for the whole query rule,
    // alongside the facts already made.
    if (nonGround)
        for (RULE &r : generate(queryRule))
            seeds.push_back(std::move(r));
    return seeds;
}

RULES MagicSets::generate(const ADORNED_RULE &rule) {
    RULES result;
    assert(!rule.head.empty());
    const ATOM &h = rule.head[0];
    // Builds, for each adorned IDB body literal, the rule magic(literal) :- magic(head), earlier
    // literals that feed its bindings. A query rule, whose head name contains "#query", gets no
    // magic head literal.
    bool queryRule = h.getName().find("#query") != std::string::npos;
    for (size_t j = 0; j < rule.body.size(); ++j) {
        const LITERAL &l = rule.body[j];
        if (kindOf(l.atom) != PREDICATE_NAMES::TYPE_IDB || l.atom.isAggregate()) continue;
        // IDB literals with arguments left unadorned get no magic rule, and neither do literals
        // equal to the head.
        if (hasArgs(l.atom) && !isAdorned(l.atom.getName())) continue;
        if ((l.atom != h) == 0) continue;
        BOUND bound, free;
        if (hasArgs(l.atom) && hasBoundTermsIDB(l.atom)) getBoundVars(l.atom, bound, free);
        ATOM ml = magic(l.atom);
        CONJUNCTION body;
        if (!queryRule) {
            ATOM mh = magic(h);
            // A magic atom equal to the head's would only give a rule that derives itself from
            // itself.
            if ((ml != mh) == 0) continue;
            body.add(LITERAL(mh, false));
        }
        // Walks back from the literal toward the body's start, so kept literals appear nearest
        // first; bound starts with the literal's own 'b' variables.
        for (size_t i = j; i-- > 0;) {
            const LITERAL &r = rule.body[i];
            PREDICATE_NAMES::TYPE kind = kindOf(r.atom);
            if (!hasArgs(r.atom)) continue; // aggregates included
            // With nothing bound, only literals of unknown kind are kept.
            if (bound.empty()) {
                if (kind == PREDICATE_NAMES::TYPE_UNKNOWN) body.add(r);
                continue;
            }
            bool fits = false;
            for (size_t b = 0; b < bound.size(); ++b) {
                const TERM v = bound[b];
                // An EDB, unknown or builtin literal sharing a bound variable is kept, and all its
                // variables become bound.
                if (kind == PREDICATE_NAMES::TYPE_UNKNOWN || kind == PREDICATE_NAMES::TYPE_EDB ||
                    kind == PREDICATE_NAMES::TYPE_BUILTIN) {
                    if (!hasArgument(r.atom, v)) continue;
                    updateBoundVars(bound, r);
                } else {
                    // A permissible IDB literal sharing bound variable v is kept only if v is not
                    // at a 'b' position where it first occurs there. v is then dropped from bound,
                    // and that literal's own b and f variables are added.
                    if (!isPermissible(r, bound) || !hasArgument(r.atom, v)) continue;
                    if (isAdorned(r.atom.getName())) {
                        std::string letters = lettersOf(r.atom);
                        std::span<const TERM> args = r.atom.getParams();
                        size_t first = 0;
                        while (first < args.size() && !(args[first] == v))
                            ++first;
                        if (first < letters.size() && letters[first] == 'b') continue;
                    }
                    bound.erase(bound.begin() + static_cast<ptrdiff_t>(b));
                    getBoundVars(r.atom, bound, free);
                }
                fits = true;
                break;
            }
            // Literals of unknown kind are kept even when no binding fits.
            if (fits || kind == PREDICATE_NAMES::TYPE_UNKNOWN) body.add(r);
        }
        RULE m(DISJUNCTION(std::vector<ATOM>{ml}));
        if (!body.empty()) m.body = std::make_unique<CONJUNCTION>(std::move(body));
        // In optimised mode a rule subsumed by one already produced is dropped.
        if (settings.optimised && subsumption(m, result, result.begin(), result.end())) continue;
        result.push_back(std::move(m));
    }
    return result;
}

RULE MagicSets::modify(ADORNED_RULE &rule, const std::vector<ATOM> &ruleHead) {
    // For a disjunctive original head, negated body literals matching one of its atoms by plain
    // name and terms (those shiftHead moved) go back into the head in adorned form. The remaining
    // body is reordered to positives, then negatives, each group in order; rule is changed in
    // place.
    if (ruleHead.size() > 1) {
        std::vector<LITERAL> positive, negative;
        for (const LITERAL &l : rule.body) {
            bool restored = false;
            if (l.negative) {
                std::string plain = getUnadornedName(l.atom.getName());
                for (const ATOM &a : ruleHead)
                    if (a.getName() == plain && sameTerms(l.atom, a)) {
                        rule.head.push_back(l.atom);
                        restored = true;
                        break;
                    }
            }
            if (!restored) (l.negative ? negative : positive).push_back(l);
        }
        rule.body = std::move(positive);
        rule.body.insert(rule.body.end(), negative.begin(), negative.end());
    }
    std::vector<LITERAL> front;
    // One magic atom per head atom is prepended in reverse head order: head a | b gives a body
    // starting magic(b), magic(a).
    for (size_t i = rule.head.size(); i-- > 0;)
        front.emplace_back(magic(rule.head[i]), false);
    rule.body.insert(rule.body.begin(), front.begin(), front.end());
    rule.hasBody = true;
    return toRule(rule.head, true, rule.body, true);
}

bool MagicSets::redundancy(const std::vector<ATOM> &head, const ATOM &atom,
                           uint32_t adorned) const {
    // The adorned predicate's letters are applied to each other head atom with exactly the same
    // arguments. The first such adorned predicate found in sources decides: redundant when it is
    // no longer waiting in the worklist.
    std::string letters = getAdornment(ATOM::Predicates().getName(adorned));
    for (const ATOM &p : head) {
        if ((p != atom) == 0) continue;
        if (!sameTerms(p, atom) || !hasArgs(p)) continue;
        ATOM q = buildAdornedAtom(p, letters);
        if (sources.count(q.getIndex())) return findInWorklist(q.getIndex()) < 0;
    }
    return false;
}

void MagicSets::handleAdornedRule(const ADORNED_RULE &adorned, const std::vector<ATOM> &head,
                                  bool redundant) {
    // Magic rules are kept even for a redundant rule; only the modified rule is dropped. Optimised
    // mode uses insert rather than append for both lists.
    for (RULE &m : generate(adorned)) {
        if (settings.optimised)
            magicRules.insert(std::move(m));
        else
            magicRules.append(std::move(m));
    }
    if (redundant) return;
    ADORNED_RULE copy = adorned;
    RULE modified = modify(copy, head);
    if (settings.optimised)
        modifiedRules.insert(std::move(modified));
    else
        modifiedRules.append(std::move(modified));
}

void MagicSets::processEntry(uint32_t name, TARGET target) {
    auto found = sources.find(name);
    assert(found != sources.end());
    const SOURCE s = found->second;
    // A copy: registering adorned atoms below may move the predicate table's names.
    const std::string adornedName = ATOM::Predicates().getName(name);
    // onlySource re-adorns just the source's generator rule, shifted to the atom at the source's
    // position; any other target re-adorns every rule defining the unadorned predicate.
    if (target == onlySource) {
        assert(s.generator.rule != nullptr);
        const RULE &g = *s.generator.rule;
        ATOM a = getAtomByPos(g, s.position);
        ADORNED_RULE r = shiftHead(a, g);
        // The shifted head is the atom at the source's position, so this returns only when that
        // atom's plain name differs from this predicate's.
        if (!predIsInHead(adornedName, r.head)) return;
        std::vector<ATOM> head(g.getHead()->begin(), g.getHead()->end());
        handleAdornedRule(adornRule(r, name, s.type, s.generator), head,
                          settings.optimised && redundancy(head, a, name));
        return;
    }
    uint32_t plain = predicateOf(getUnadornedName(adornedName));
    auto entry = headIndex.find(plain);
    // A predicate with no defining non-fact rule needs nothing more.
    if (entry == headIndex.end()) return;
    bool adorned = isAdorned(adornedName);
    std::string letters = adorned ? getAdornment(adornedName) : std::string();
    for (unsigned long g : entry->second) {
        const RULE &rule = (*rules)[g];
        // Single-atom heads are AG_SINGLE_HEAD, others AG_DISJUNCTIVE_HEAD.
        AG_TYPE type = rule.getHead()->size() < 2 ? AG_SINGLE_HEAD : AG_DISJUNCTIVE_HEAD;
        std::vector<ATOM> head(rule.getHead()->begin(), rule.getHead()->end());
        for (const ATOM &h : head) {
            if (h.getIndex() != plain) continue;
            // A head atom with a function term at a 'b' or 'f' position is skipped for this
            // adornment; function terms are accepted only at 'e' positions.
            if (adorned) {
                std::span<const TERM> args = h.getParams();
                bool skip = false;
                for (size_t i = 0; i < args.size() && i < letters.size(); ++i)
                    if (args[i].isFunction() && letters[i] != 'e') skip = true;
                if (skip) continue;
            }
            unsigned long position = getLiteralPosition(LITERAL(h, false), &rule, type);
            // With allButSource, the head atom at the source's own position in its disjunctive
            // generator rule is skipped.
            if (type == AG_DISJUNCTIVE_HEAD && target == allButSource &&
                s.type == AG_DISJUNCTIVE_HEAD && s.generator.rule == &rule &&
                s.position == position)
                continue;
            ADORNED_RULE shifted = shiftHead(h, rule);
            ADORNMENT_GENERATOR generator{&rule, &rule};
            handleAdornedRule(adornRule(shifted, name, type, generator), head,
                              settings.optimised && redundancy(head, h, name));
        }
    }
}

bool MagicSets::rewriteQuery(bool ground, ADORNED_RULE &queryRule, RULES &seeds) {
    // Ground mode adorns the query conjunction into a headless query rule; otherwise the program's
    // rule with the "#query" head is adorned.
    if (ground) {
        ADORNMENT_GENERATOR generator{query, nullptr};
        queryRule = ADORNED_RULE();
        queryRule.hasBody = true;
        unsigned long i = 0;
        for (const LITERAL &l : *query) {
            // position is the literal's 0-based index in the query.
            unsigned long position = i++;
            // IDB literals with arguments are adorned by adornQueryAtom and entered as positive
            // literals. Other literals with arguments, and all aggregates, are left out. An
            // argument-less literal is added only when its predicate is not yet registered, so
            // repeats enter once.
            if (kindOf(l.atom) == PREDICATE_NAMES::TYPE_IDB && hasArgs(l.atom) &&
                !l.atom.isAggregate()) {
                LITERAL a(adornQueryAtom(l.atom), false);
                queryRule.body.push_back(a);
                if (!sources.count(a.atom.getIndex()))
                    insertPredicate(a, position, AG_QUERY, generator);
            } else if (hasArgs(l.atom) || l.atom.isAggregate()) {
                continue;
            } else if (!sources.count(l.atom.getIndex())) {
                queryRule.body.push_back(l);
                insertPredicate(l, position, AG_QUERY, generator);
            }
        }
        seeds = buildMagicQueryRules(queryRule);
        return true;
    }
    // Uses the first rule defining "#query"; rewrite has checked that one exists.
    const RULE &g = (*rules)[headIndex.at(predicateOf("#query")).front()];
    ADORNMENT_GENERATOR generator{&g, &g};
    ATOM name = adornQueryAtom((*g.getHead())[0]);
    queryRule = adornRule(fromRule(g), name.getIndex(), AG_QUERY, generator);
    // Unless settings.explicitly is set, a query whose adorned body binds no IDB argument is not
    // rewritten.
    if (!settings.explicitly) {
        bool binds = false;
        for (const LITERAL &l : queryRule.body)
            if (kindOf(l.atom) == PREDICATE_NAMES::TYPE_IDB && hasBoundTermsIDB(l.atom))
                binds = true;
        if (!binds) return false;
    }
    // Every body literal of the adorned query rule is registered as a query source, whatever its
    // kind.
    for (const LITERAL &l : queryRule.body)
        insertPredicate(l, 0, AG_QUERY, generator);
    seeds = buildMagicQueryRules(queryRule);
    return true;
}

RULES MagicSets::stripOffAdornments(const std::unordered_set<uint32_t> &names) const {
    using T = PREDICATE_NAMES;
    // Copies each non-fact rule with adornments removed: adorned predicates collapse back onto
    // their original names, while magic predicates keep theirs.
    RULES out;
    out.reserve(rules->size() - factCount);
    for (size_t i = factCount; i < rules->size(); ++i) {
        const RULE &r = (*rules)[i];
        RULE copy;
        if (r.hasHead()) {
            auto head = std::make_unique<DISJUNCTION>();
            for (const ATOM &a : *r.getHead()) {
                T::TYPE kind = kindOf(a);
                // A head atom is kept as is when magic, non-IDB, argument-less or unadorned. An
                // adorned one is renamed when it is in names or is a query atom, and is dropped
                // otherwise.
                if (magicPredicates.count(a.getIndex()) || kind == T::TYPE_EDB ||
                    kind == T::TYPE_UNKNOWN || kind == T::TYPE_BUILTIN || !hasArgs(a) ||
                    !isAdorned(a.getName())) {
                    head->add(a);
                } else if (names.count(a.getIndex()) ||
                           a.getName().find("#query") != std::string::npos) {
                    head->add(ATOM(getUnadornedName(a.getName()), a.getParams(), kind));
                }
            }
            copy.head = std::move(head);
        }
        if (r.hasBody()) {
            auto body = std::make_unique<CONJUNCTION>();
            for (const LITERAL &l : *r.getBody()) {
                T::TYPE kind = kindOf(l.atom);
                // Body literals keep their names when magic or EDB, or when non-aggregate and
                // argument-less, unknown or builtin, and aggregates are kept whole. Every other
                // literal is renamed to its unadorned name, which leaves an unadorned name as it
                // was.
                bool keep =
                    magicPredicates.count(l.atom.getIndex()) || kind == T::TYPE_EDB ||
                    (!l.atom.isAggregate() &&
                     (!hasArgs(l.atom) || kind == T::TYPE_UNKNOWN || kind == T::TYPE_BUILTIN));
                if (keep || l.atom.isAggregate())
                    body->add(l);
                else
                    body->add(
                        LITERAL(ATOM(getUnadornedName(l.atom.getName()), l.atom.getParams(), kind),
                                l.negative));
            }
            copy.body = std::move(body);
        }
        out.push_back(std::move(copy));
    }
    return out;
}

bool MagicSets::rewrite(bool ground) {
    // Runs the whole rewriting on rules in place. It returns false only in non-ground mode when no
    // rule defines "#query".
    uint32_t queryPredicate = predicateOf("#query");
    if (!ground && (queryPredicate == UINT32_MAX || !headIndex.count(queryPredicate))) return false;
    ADORNED_RULE queryRule;
    RULES seeds;
    // A declined query rewrite still returns true, leaving the rules as the constructor ordered
    // them.
    if (!rewriteQuery(ground, queryRule, seeds)) return true;
    // Entries are taken from the back, and processing one may queue more.
    while (!worklist.empty()) {
        auto [name, target] = worklist.back();
        worklist.pop_back();
        processEntry(name, target);
    }
    // Seeds come after all magic rules produced from the worklist.
    for (RULE &s : seeds)
        magicRules.append(std::move(s));

    RULES &r = *rules;
    // Non-fact rules are replaced by the modified rules, then the magic rules, then, in non-ground
    // mode, the adorned query rule.
    r.resize(factCount);
    for (RULE &m : modifiedRules.release())
        r.push_back(std::move(m));
    for (RULE &m : magicRules.release())
        r.push_back(std::move(m));
    if (!ground) r.push_back(toRule(queryRule.head, true, queryRule.body, queryRule.hasBody));

    // Every registered adorned predicate is a name whose head atoms survive stripping.
    std::unordered_set<uint32_t> names;
    for (const auto &entry : sources)
        names.insert(entry.first);
    RULES stripped = stripOffAdornments(names);
    // The stripped copies replace the rules after the facts once more.
    r.resize(factCount);
    for (RULE &s : stripped)
        r.push_back(std::move(s));
    // The subsumption pass is told how many leading rules are facts.
    if (settings.subsumptionAfterward || settings.optimised)
        SubsumptionCheckingRewriting(r, static_cast<unsigned>(factCount));
    return true;
}

} // namespace kex
