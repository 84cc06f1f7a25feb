#include "rewrite/subsumption.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>

namespace kex {

namespace {

// An atom or literal of a rule: head atoms are matched as positive literals.
struct ELEMENT {
    const ATOM *atom;
    bool negative;
};

ELEMENT element(const LITERAL &l) {
    return {&l.atom, l.negative};
}

// The head atoms and body literals of a rule, by position.
struct RULE_VIEW {
    const RULE &rule;

    size_t headSize() const { return rule.head ? rule.head->size() : 0; }
    size_t bodySize() const { return rule.body ? rule.body->size() : 0; }
    ELEMENT head(size_t i) const { return {&(*rule.head)[i], false}; }
    ELEMENT body(size_t i) const { return element((*rule.body)[i]); }
};

const TERM *boundTo(const SUBSTITUTION &theta, const TERM &variable) {
    for (const auto &[v, t] : theta)
        if (v == variable) return &t;
    return nullptr;
}

// The argument at position i, the first two exchanged when swapped.
const TERM &argument(std::span<const TERM> params, size_t i, bool swapped) {
    return swapped && i < 2 ? params[1 - i] : params[i];
}

bool matches(const ELEMENT &e1, const ELEMENT &e2, bool swapped, const SUBSTITUTION &theta) {
    if (e1.atom->isAggregate() || e2.atom->isAggregate()) return false;
    if (e1.atom->getIndex() != e2.atom->getIndex() || e1.negative != e2.negative) return false;
    std::span<const TERM> p1 = e1.atom->getParams(), p2 = e2.atom->getParams();
    if (p1.empty()) return p2.empty();
    if (p1.size() != p2.size() || (swapped && p1.size() < 2)) return false;
    // Bindings this match adds; a variable repeated in l1 must meet equal terms.
    TERM scratchVariables[MAX_VARIABLES];
    TERM scratchTerms[MAX_VARIABLES];
    size_t added = 0;
    for (size_t i = 0; i < p1.size(); ++i) {
        const TERM &t1 = p1[i];
        const TERM &t2 = argument(p2, i, swapped);
        if (t1.isVar()) {
            const TERM *bound = boundTo(theta, t1);
            for (size_t k = 0; !bound && k < added; ++k)
                if (scratchVariables[k] == t1) bound = &scratchTerms[k];
            if (bound) {
                if (!(*bound == t2)) return false;
            } else {
                assert(added < MAX_VARIABLES);
                scratchVariables[added] = t1;
                scratchTerms[added] = t2;
                ++added;
            }
        } else if (t1.isFunction()) {
            // Only the same interned term, and only without variables: a variable inside
            // would have to be bound consistently with the rest of the substitution.
            if (!(t1 == t2) || !t1.isGround()) return false;
        } else if (!(t1 == t2)) {
            return false;
        }
    }
    return true;
}

void extend(SUBSTITUTION &theta, const ELEMENT &e1, const ELEMENT &e2, bool swapped) {
    std::span<const TERM> p1 = e1.atom->getParams(), p2 = e2.atom->getParams();
    for (size_t i = 0; i < p1.size(); ++i)
        if (p1[i].isVar() && !boundTo(theta, p1[i]))
            theta.emplace_back(p1[i], argument(p2, i, swapped));
}

bool commutative(const ELEMENT &e1, const ELEMENT &e2) {
    if (!e1.atom->isBuiltin() || !e2.atom->isBuiltin()) return false;
    BUILTIN_ID id = e1.atom->getBuiltinID();
    return id == e2.atom->getBuiltinID() && (id == BUILTIN_EQUALITY || id == BUILTIN_INEQUALITY ||
                                             id == BUILTIN_ADD || id == BUILTIN_MULT);
}

// The ways e1 maps onto e2; with extendBy, the substitution takes the first way found.
unsigned ways(const ELEMENT &e1, const ELEMENT &e2, const SUBSTITUTION &theta,
              SUBSTITUTION *extendBy) {
    bool direct = matches(e1, e2, false, theta);
    bool exchanged = commutative(e1, e2) && matches(e1, e2, true, theta);
    if (extendBy && (direct || exchanged)) extend(*extendBy, e1, e2, !direct);
    return unsigned(direct) + unsigned(exchanged);
}

unsigned unboundVariables(const ELEMENT &e, const SUBSTITUTION &theta) {
    TERM seen[MAX_VARIABLES];
    unsigned n = 0;
    for (const TERM &t : e.atom->getParams()) {
        if (!t.isVar() || boundTo(theta, t)) continue;
        if (std::find(seen, seen + n, t) != seen + n) continue;
        assert(n < MAX_VARIABLES);
        seen[n++] = t;
    }
    return n;
}

bool moreUnbound(const ELEMENT &e1, const ELEMENT &e2, const SUBSTITUTION &theta) {
    if (!e1.atom->hasParams()) return false;
    if (!e2.atom->hasParams()) return true;
    return unboundVariables(e1, theta) > unboundVariables(e2, theta);
}

// The choice of one part (head or body) of r1: which remaining element, how many candidates
// it has in r2's part, and the last of them.
struct CHOICE {
    size_t remainingIndex = 0; // into the list of remaining elements
    unsigned candidates = 0;   // 0: some element has no candidate at all
    size_t candidate = 0;      // position in r2's part
};

template <class GET1, class GET2>
CHOICE chooseMostConstrained(const std::vector<uint32_t> &remaining, GET1 element1, size_t size2,
                             GET2 element2, const SUBSTITUTION &theta) {
    CHOICE best;
    for (size_t r = 0; r < remaining.size(); ++r) {
        ELEMENT e = element1(remaining[r]);
        unsigned count = 0;
        size_t candidate = 0;
        for (size_t k = 0; k < size2; ++k) {
            if (unsigned n = ways(e, element2(k), theta, nullptr)) {
                count += n;
                candidate = k;
            }
        }
        if (count == 0) return CHOICE{};
        if (r == 0 || count < best.candidates ||
            (count == best.candidates &&
             moreUnbound(e, element1(remaining[best.remainingIndex]), theta)))
            best = CHOICE{r, count, candidate};
    }
    return best;
}

} // namespace

bool existsMatching(const LITERAL &l1, const LITERAL &l2, const SUBSTITUTION &theta) {
    return matches(element(l1), element(l2), false, theta);
}

unsigned Match(const LITERAL &l1, const LITERAL &l2, SUBSTITUTION &theta) {
    return ways(element(l1), element(l2), theta, &theta);
}

bool moreNotYetInstantiatedVars(const LITERAL &l1, const LITERAL &l2, const SUBSTITUTION &theta) {
    return moreUnbound(element(l1), element(l2), theta);
}

bool subsumes(const RULE &r1, const RULE &r2) {
    RULE_VIEW v1{r1}, v2{r2};
    std::vector<uint32_t> head(v1.headSize()), body(v1.bodySize());
    for (uint32_t i = 0; i < head.size(); ++i)
        head[i] = i;
    for (uint32_t i = 0; i < body.size(); ++i)
        body[i] = i;
    auto head1 = [&](size_t i) { return v1.head(i); };
    auto body1 = [&](size_t i) { return v1.body(i); };
    auto head2 = [&](size_t i) { return v2.head(i); };
    auto body2 = [&](size_t i) { return v2.body(i); };

    SUBSTITUTION theta;
    while (!head.empty() || !body.empty()) {
        CHOICE h, b;
        if (!head.empty()) {
            if (v2.headSize() == 0) return false;
            h = chooseMostConstrained(head, head1, v2.headSize(), head2, theta);
            if (h.candidates == 0) return false;
        }
        if (!body.empty()) {
            if (v2.bodySize() == 0) return false;
            b = chooseMostConstrained(body, body1, v2.bodySize(), body2, theta);
            if (b.candidates == 0) return false;
        }
        bool takeHead = body.empty();
        if (!head.empty() && !body.empty()) {
            ELEMENT he = head1(head[h.remainingIndex]), be = body1(body[b.remainingIndex]);
            takeHead = h.candidates < b.candidates ||
                       (h.candidates == b.candidates && moreUnbound(he, be, theta));
        }
        if (takeHead) {
            ways(head1(head[h.remainingIndex]), head2(h.candidate), theta, &theta);
            head.erase(head.begin() + static_cast<ptrdiff_t>(h.remainingIndex));
        } else {
            ways(body1(body[b.remainingIndex]), body2(b.candidate), theta, &theta);
            body.erase(body.begin() + static_cast<ptrdiff_t>(b.remainingIndex));
        }
    }
    return true;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Candidates of the input check
//
// subsumes(r1, r2) maps every head atom of r1 onto a head atom of r2 of the same predicate and
// every body literal onto one of the same predicate and sign, with the same term wherever r1
// has a term without variables; a rule with an aggregate literal maps nothing. Each atom and
// literal of r2 offers keys: its predicate with its part (head, positive or negative body), and
// the same with each position that holds a term without variables and that term. Each one of
// r1 needs one of the keys it would offer (the one fewest rules offer), so r1 can subsume r2
// only when every key r1 needs is one r2 offers. Builtins offer and need only the first kind:
// some match with their arguments exchanged.
//
// The check compares a rule only with the rules that pass this test either way, in the order
// the pairwise loop would meet them, so it makes the same removals in the same order without
// looking at every pair. The pairwise loop keeps the rules in a vector: a rule dropped for a
// later one is replaced by the last rule, a rule dropped for an earlier one is erased in
// order. Here every rule keeps its place number (its slot), and the final vector lists the
// slots in order. The slot of a rule that has not moved is its own number. The last rule only
// ever moves into the slot of the rule being compared, below every slot the loop still has to
// reach, so a moved rule is never again a candidate of a later rule: the candidates are the
// rules that have neither moved nor gone, found in lists ordered by rule number.

// A key before numbering: the predicate with the part, and 0 or the position and the term.
struct RAW_KEY {
    uint64_t predicate;
    uint64_t term;

    auto operator<=>(const RAW_KEY &) const = default;
};

uint64_t partKey(uint32_t predicate, unsigned part) {
    return uint64_t(predicate) << 2 | part;
}
uint64_t termKey(size_t position, const TERM &t) {
    return uint64_t(position + 1) << 40 | uint64_t(t.kind) << 32 | t.value;
}

// Rule numbers in increasing order, with the entries of rules that are no longer candidates
// skipped through path-compressed links.
struct CANDIDATE_LIST {
    std::vector<uint32_t> rules;
    std::vector<uint32_t> skip; // skip[i] == i: entry i not known to be passed over

    void add(uint32_t rule) {
        assert(rules.empty() || rules.back() < rule);
        skip.push_back(static_cast<uint32_t>(rules.size()));
        rules.push_back(rule);
    }
    // The first position from `from` on whose rule is still a candidate, or the size.
    uint32_t first(uint32_t from, const std::vector<char> &candidate) {
        uint32_t j = from;
        const uint32_t size = static_cast<uint32_t>(rules.size());
        while (j < size) {
            if (skip[j] != j) {
                j = skip[j];
            } else if (candidate[rules[j]]) {
                break;
            } else {
                skip[j] = j + 1;
                ++j;
            }
        }
        for (uint32_t k = from; k < j;) {
            uint32_t next = skip[k];
            skip[k] = j;
            k = next;
        }
        return j;
    }
};

// Sorted distinct key numbers of each rule, one rule after another.
struct KEY_SETS {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> begin{0}; // by rule, one entry more

    std::span<const uint32_t> of(uint32_t r) const {
        return {keys.data() + begin[r], keys.data() + begin[r + 1]};
    }
    void close(size_t from) {
        std::sort(keys.begin() + static_cast<ptrdiff_t>(from), keys.end());
        keys.erase(std::unique(keys.begin() + static_cast<ptrdiff_t>(from), keys.end()),
                   keys.end());
        begin.push_back(static_cast<uint32_t>(keys.size()));
    }
};

// Appends the keys of the rule's atoms and literals, and for each key the number of its atom
// or literal (counted on from the last one in groups).
void rawKeys(const RULE &r, std::vector<RAW_KEY> &raw, std::vector<uint32_t> &groups) {
    auto add = [&](const ATOM &a, unsigned part) {
        const uint32_t group = groups.empty() ? 0 : groups.back() + 1;
        raw.push_back({partKey(a.getIndex(), part), 0});
        groups.push_back(group);
        if (a.isBuiltin()) return;
        std::span<const TERM> params = a.getParams();
        for (size_t i = 0; i < params.size(); ++i) {
            const TERM &t = params[i];
            if (t.isVar() || (t.isFunction() && !t.isGround())) continue;
            raw.push_back({partKey(a.getIndex(), part), termKey(i, t)});
            groups.push_back(group);
        }
    };
    if (r.head)
        for (const ATOM &a : *r.head)
            add(a, 0);
    if (r.body)
        for (const LITERAL &l : *r.body)
            if (!l.atom.isAggregate()) add(l.atom, l.negative ? 2 : 1);
}

class INPUT_CHECK {
public:
    INPUT_CHECK(RULES &rules, unsigned start);
    void run();

private:
    static constexpr uint32_t NONE = UINT32_MAX;

    const RULE &rule(uint32_t r) const { return rules[start + r]; }
    // Whether r1 subsumes r2: the keys first, then the test itself.
    bool subsumesRule(uint32_t r1, uint32_t r2) const {
        std::span<const uint32_t> needs = needed.of(r1), offers = offered.of(r2);
        return canSubsume[r1] &&
               std::includes(offers.begin(), offers.end(), needs.begin(), needs.end()) &&
               subsumes(rule(r1), rule(r2));
    }
    // The candidates of the rule u in the slot `slot`, in rule order: each rule behind the
    // slot that u may subsume or that may subsume u.
    void openStreams(uint32_t u, uint32_t slot);
    uint32_t nextCandidate();
    // Compares the rule in the slot with its candidates; false when the rule was dropped and
    // the last rule took the slot.
    bool compare(uint32_t slot);

    RULES &rules;
    const unsigned start;
    uint32_t count;                      // rules from start on
    KEY_SETS offered;                    // by rule: the keys its atoms and literals offer
    KEY_SETS needed;                     // by rule: the keys a rule it subsumes must offer
    std::vector<char> canSubsume;        // by rule: no aggregate literal
    std::vector<CANDIDATE_LIST> holding; // by key: the rules offering it
    std::vector<CANDIDATE_LIST> filed;   // by key: the rules filed under it, their rarest need
    CANDIDATE_LIST everyRule;            // for a rule that needs nothing, which fits every rule
    CANDIDATE_LIST needless;             // the rules that need nothing and can subsume
    std::vector<char> candidate;         // by rule: neither moved nor gone
    std::vector<uint32_t> occupant;      // by slot: the rule there, or NONE
    uint32_t top = 0;                    // the highest slot that may be occupied

    struct STREAM {
        CANDIDATE_LIST *list;
        uint32_t position;
    };
    std::vector<STREAM> streams; // of the rule being compared
};

INPUT_CHECK::INPUT_CHECK(RULES &rules, unsigned start) : rules(rules), start(start) {
    count = static_cast<uint32_t>(rules.size() - start);
    canSubsume.assign(count, 1);
    std::vector<RAW_KEY> raw;       // every rule's keys, one rule after another
    std::vector<uint32_t> groups;   // by raw key: its atom or literal within the rule
    std::vector<uint32_t> rawBegin; // by rule, one entry more
    for (uint32_t r = 0; r < count; ++r) {
        rawBegin.push_back(static_cast<uint32_t>(raw.size()));
        const RULE &x = rule(r);
        // An aggregate matches nothing: such a rule subsumes no rule, and in another rule its
        // literal is no image for anything.
        if (x.body)
            for (const LITERAL &l : *x.body)
                if (l.atom.isAggregate()) canSubsume[r] = 0;
        rawKeys(x, raw, groups);
    }
    rawBegin.push_back(static_cast<uint32_t>(raw.size()));

    // Key numbers: equal raw keys share one.
    std::vector<uint32_t> order(raw.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return raw[a] < raw[b]; });
    std::vector<uint32_t> number(raw.size());
    uint32_t distinct = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && raw[order[k]] != raw[order[k - 1]]) ++distinct;
        number[order[k]] = distinct;
    }
    if (!order.empty()) ++distinct;

    holding.resize(distinct);
    filed.resize(distinct);
    for (uint32_t r = 0; r < count; ++r) {
        const size_t from = offered.keys.size();
        for (uint32_t k = rawBegin[r]; k < rawBegin[r + 1]; ++k)
            offered.keys.push_back(number[k]);
        offered.close(from);
        for (uint32_t key : offered.of(r))
            holding[key].add(r);
        everyRule.add(r);
    }
    // Each atom or literal needs the key of its group that the fewest rules offer.
    auto rarer = [&](uint32_t a, uint32_t b) {
        return holding[a].rules.size() < holding[b].rules.size();
    };
    for (uint32_t r = 0; r < count; ++r) {
        const size_t from = needed.keys.size();
        for (uint32_t k = rawBegin[r]; k < rawBegin[r + 1];) {
            uint32_t best = number[k], end = k + 1;
            for (; end < rawBegin[r + 1] && groups[end] == groups[k]; ++end)
                if (rarer(number[end], best)) best = number[end];
            needed.keys.push_back(best);
            k = end;
        }
        needed.close(from);
        if (!canSubsume[r]) continue;
        std::span<const uint32_t> needs = needed.of(r);
        if (needs.empty()) {
            needless.add(r);
            continue;
        }
        filed[*std::min_element(needs.begin(), needs.end(), rarer)].add(r);
    }

    candidate.assign(count, 1);
    occupant.resize(count);
    for (uint32_t r = 0; r < count; ++r)
        occupant[r] = r;
    top = count == 0 ? 0 : count - 1;
}

void INPUT_CHECK::openStreams(uint32_t u, uint32_t slot) {
    streams.clear();
    auto open = [&](CANDIDATE_LIST &list) {
        auto behind = std::upper_bound(list.rules.begin(), list.rules.end(), slot);
        uint32_t position = static_cast<uint32_t>(behind - list.rules.begin());
        if (position < list.rules.size()) streams.push_back({&list, position});
    };
    // Rules u may subsume offer every key u needs, the one fewest rules offer among them.
    if (canSubsume[u]) {
        std::span<const uint32_t> needs = needed.of(u);
        if (needs.empty()) {
            open(everyRule);
        } else {
            uint32_t rarest = needs[0];
            for (uint32_t key : needs)
                if (holding[key].rules.size() < holding[rarest].rules.size()) rarest = key;
            open(holding[rarest]);
        }
    }
    // Rules that may subsume u need only keys that u offers, the one they are filed under too.
    for (uint32_t key : offered.of(u))
        if (!filed[key].rules.empty()) open(filed[key]);
    if (!needless.rules.empty()) open(needless);
}

uint32_t INPUT_CHECK::nextCandidate() {
    uint32_t next = NONE;
    for (STREAM &s : streams) {
        s.position = s.list->first(s.position, candidate);
        if (s.position < s.list->rules.size()) next = std::min(next, s.list->rules[s.position]);
    }
    if (next == NONE) return NONE;
    for (STREAM &s : streams)
        if (s.position < s.list->rules.size() && s.list->rules[s.position] == next) ++s.position;
    return next;
}

bool INPUT_CHECK::compare(uint32_t slot) {
    const uint32_t u = occupant[slot];
    openStreams(u, slot);
    for (uint32_t v = nextCandidate(); v != NONE; v = nextCandidate()) {
        assert(candidate[v] && occupant[v] == v && v > slot);
        if (subsumesRule(v, u)) {
            // u goes; the last rule takes its slot and is compared from the start.
            candidate[u] = 0;
            while (occupant[top] == NONE)
                --top;
            assert(top > slot);
            const uint32_t last = occupant[top];
            occupant[top] = NONE;
            occupant[slot] = last;
            candidate[last] = 0;
            return false;
        }
        if (subsumesRule(u, v)) {
            candidate[v] = 0;
            occupant[v] = NONE;
        }
    }
    return true;
}

void INPUT_CHECK::run() {
    for (uint32_t slot = 0; slot < count; ++slot) {
        if (occupant[slot] == NONE) continue;
        while (!compare(slot)) {
        }
    }
    RULES kept;
    kept.reserve(rules.size());
    for (unsigned r = 0; r < start; ++r)
        kept.push_back(std::move(rules[r]));
    for (uint32_t slot = 0; slot < count; ++slot)
        if (occupant[slot] != NONE) kept.push_back(std::move(rules[start + occupant[slot]]));
    rules = std::move(kept);
}

} // namespace

bool SubsumptionCheckingRewriting(RULES &rules, unsigned start) {
    if (start >= rules.size()) return true;
    INPUT_CHECK check(rules, start);
    check.run();
    return true;
}

bool subsumption(const RULE &rule, RULES &rules, RULES::iterator from, RULES::iterator to) {
    assert(rules.empty() || &rule < rules.data() || &rule >= rules.data() + rules.size());
    size_t at = static_cast<size_t>(from - rules.begin());
    size_t remaining = static_cast<size_t>(to - from);
    for (; remaining > 0; --remaining) {
        if (subsumes(rules[at], rule)) return true;
        if (subsumes(rule, rules[at]))
            rules.erase(rules.begin() + static_cast<ptrdiff_t>(at));
        else
            ++at;
    }
    return false;
}

} // namespace kex
