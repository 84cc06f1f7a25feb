// The input check and the set of rules without subsumed ones, comparing only the rules whose
// keys allow a subsumption.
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
// A rule is filed under one key it needs. The rules a rule u may subsume offer every key u
// needs, so they are among those offering its rarest need; the rules that may subsume u are
// filed under keys u offers. Both lists hold rule numbers in increasing order, and merging them
// gives the candidates in the order a loop over every rule would meet them.
#include "rewrite/subsumption.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <unordered_map>

namespace kex {

namespace {

// A key before numbering: the predicate with the part, and 0 or the position and the term.
struct RAW_KEY {
    uint64_t predicate;
    uint64_t term;

    bool operator==(const RAW_KEY &) const = default;
};

struct RAW_KEY_HASH {
    size_t operator()(const RAW_KEY &k) const {
        return std::hash<uint64_t>()(k.predicate * 0x9e3779b97f4a7c15ull ^ k.term);
    }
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
    void add(std::span<const uint32_t> sorted) {
        keys.insert(keys.end(), sorted.begin(), sorted.end());
        begin.push_back(static_cast<uint32_t>(keys.size()));
    }
};

bool within(std::span<const uint32_t> needs, std::span<const uint32_t> offers) {
    return std::includes(offers.begin(), offers.end(), needs.begin(), needs.end());
}

void sortDistinct(std::vector<uint32_t> &keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// The merge of candidate lists, each from some rule number on.
class CANDIDATES {
public:
    void clear() { streams.clear(); }
    void open(CANDIDATE_LIST &list, uint32_t from) {
        auto at = std::lower_bound(list.rules.begin(), list.rules.end(), from);
        uint32_t position = static_cast<uint32_t>(at - list.rules.begin());
        if (position < list.rules.size()) streams.push_back({&list, position});
    }
    static constexpr uint32_t NONE = UINT32_MAX;
    // The smallest rule number of the lists not yet given that is still a candidate.
    uint32_t next(const std::vector<char> &candidate) {
        uint32_t next = NONE;
        for (STREAM &s : streams) {
            s.position = s.list->first(s.position, candidate);
            if (s.position < s.list->rules.size()) next = std::min(next, s.list->rules[s.position]);
        }
        if (next == NONE) return NONE;
        for (STREAM &s : streams)
            if (s.position < s.list->rules.size() && s.list->rules[s.position] == next)
                ++s.position;
        return next;
    }

private:
    struct STREAM {
        CANDIDATE_LIST *list;
        uint32_t position;
    };
    std::vector<STREAM> streams;
};

// Key numbers, and by key the rules that offer it and the rules filed under it.
class KEY_INDEX {
public:
    // The numbers of the keys of the rule's atoms and literals, and for each the number of its
    // atom or literal.
    void describe(const RULE &r, std::vector<uint32_t> &numbers, std::vector<uint32_t> &groups) {
        numbers.clear();
        groups.clear();
        uint32_t group = 0;
        auto add = [&](const ATOM &a, unsigned part) {
            numbers.push_back(number({partKey(a.getIndex(), part), 0}));
            groups.push_back(group);
            if (!a.isBuiltin()) {
                std::span<const TERM> params = a.getParams();
                for (size_t i = 0; i < params.size(); ++i) {
                    const TERM &t = params[i];
                    if (t.isVar() || (t.isFunction() && !t.isGround())) continue;
                    numbers.push_back(number({partKey(a.getIndex(), part), termKey(i, t)}));
                    groups.push_back(group);
                }
            }
            ++group;
        };
        if (r.head)
            for (const ATOM &a : *r.head)
                add(a, 0);
        if (r.body)
            for (const LITERAL &l : *r.body)
                if (!l.atom.isAggregate()) add(l.atom, l.negative ? 2 : 1);
    }
    // Each group's key that the fewest rules offer, sorted and distinct.
    void needs(std::span<const uint32_t> numbers, std::span<const uint32_t> groups,
               std::vector<uint32_t> &out) const {
        out.clear();
        for (size_t k = 0; k < numbers.size();) {
            uint32_t best = numbers[k];
            size_t end = k + 1;
            for (; end < numbers.size() && groups[end] == groups[k]; ++end)
                if (offering(numbers[end]) < offering(best)) best = numbers[end];
            out.push_back(best);
            k = end;
        }
        sortDistinct(out);
    }
    uint32_t rarest(std::span<const uint32_t> keys) const {
        assert(!keys.empty());
        return *std::min_element(keys.begin(), keys.end(),
                                 [&](uint32_t a, uint32_t b) { return offering(a) < offering(b); });
    }
    void addRule(uint32_t r, std::span<const uint32_t> offered) {
        for (uint32_t key : offered)
            holding[key].add(r);
        everyRule.add(r);
    }
    void file(uint32_t r, std::span<const uint32_t> needed) {
        if (needed.empty())
            needless.add(r);
        else
            filed[rarest(needed)].add(r);
    }
    // The rules from `from` on that the rule may subsume or that may subsume it.
    void open(CANDIDATES &c, std::span<const uint32_t> offered, std::span<const uint32_t> needed,
              bool canSubsume, uint32_t from) {
        c.clear();
        if (canSubsume) c.open(needed.empty() ? everyRule : holding[rarest(needed)], from);
        for (uint32_t key : offered)
            if (!filed[key].rules.empty()) c.open(filed[key], from);
        if (!needless.rules.empty()) c.open(needless, from);
    }

private:
    uint32_t number(const RAW_KEY &k) {
        auto [at, added] = numbers.try_emplace(k, static_cast<uint32_t>(holding.size()));
        if (added) {
            holding.emplace_back();
            filed.emplace_back();
        }
        return at->second;
    }
    size_t offering(uint32_t key) const { return holding[key].rules.size(); }

    std::unordered_map<RAW_KEY, uint32_t, RAW_KEY_HASH> numbers;
    std::vector<CANDIDATE_LIST> holding; // by key: the rules offering it
    std::vector<CANDIDATE_LIST> filed;   // by key: the rules filed under it, their rarest need
    CANDIDATE_LIST everyRule;            // for a rule that needs nothing, which fits every rule
    CANDIDATE_LIST needless;             // the rules that need nothing and can subsume
};

bool hasAggregate(const RULE &r) {
    if (r.body)
        for (const LITERAL &l : *r.body)
            if (l.atom.isAggregate()) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The input check
//
// The pairwise loop keeps the rules in a vector: a rule dropped for a later one is replaced by
// the last rule, a rule dropped for an earlier one is erased in order. Here every rule keeps
// its place number (its slot), and the final vector lists the slots in order. The slot of a
// rule that has not moved is its own number. The last rule only ever moves into the slot of
// the rule being compared, below every slot the loop still has to reach, so a moved rule is
// never again a candidate of a later rule: the candidates are the rules that have neither
// moved nor gone.

class INPUT_CHECK {
public:
    INPUT_CHECK(RULES &rules, unsigned start);
    void run();

private:
    static constexpr uint32_t NONE = UINT32_MAX;

    const RULE &rule(uint32_t r) const { return rules[start + r]; }
    // Whether r1 subsumes r2: the keys first, then the test itself.
    bool subsumesRule(uint32_t r1, uint32_t r2) const {
        return canSubsume[r1] && within(needed.of(r1), offered.of(r2)) &&
               subsumes(rule(r1), rule(r2));
    }
    // Compares the rule in the slot with its candidates; false when the rule was dropped and
    // the last rule took the slot.
    bool compare(uint32_t slot);

    RULES &rules;
    const unsigned start;
    uint32_t count;                 // rules from start on
    KEY_INDEX index;                // of the rules from start on
    KEY_SETS offered;               // by rule: the keys its atoms and literals offer
    KEY_SETS needed;                // by rule: the keys a rule it subsumes must offer
    std::vector<char> canSubsume;   // by rule: no aggregate literal
    std::vector<char> candidate;    // by rule: neither moved nor gone
    std::vector<uint32_t> occupant; // by slot: the rule there, or NONE
    uint32_t top = 0;               // the highest slot that may be occupied
    CANDIDATES candidates;          // of the rule being compared
};

INPUT_CHECK::INPUT_CHECK(RULES &rules, unsigned start) : rules(rules), start(start) {
    count = static_cast<uint32_t>(rules.size() - start);
    canSubsume.resize(count);
    // All keys first: the rarest need of a rule depends on what every rule offers.
    KEY_SETS numbers, groups;
    std::vector<uint32_t> n, g;
    for (uint32_t r = 0; r < count; ++r) {
        canSubsume[r] = !hasAggregate(rule(r));
        index.describe(rule(r), n, g);
        numbers.add(n);
        groups.add(g);
        sortDistinct(n);
        offered.add(n);
        index.addRule(r, offered.of(r));
    }
    for (uint32_t r = 0; r < count; ++r) {
        index.needs(numbers.of(r), groups.of(r), n);
        needed.add(n);
        if (canSubsume[r]) index.file(r, needed.of(r));
    }
    candidate.assign(count, 1);
    occupant.resize(count);
    for (uint32_t r = 0; r < count; ++r)
        occupant[r] = r;
    top = count == 0 ? 0 : count - 1;
}

bool INPUT_CHECK::compare(uint32_t slot) {
    const uint32_t u = occupant[slot];
    index.open(candidates, offered.of(u), needed.of(u), canSubsume[u], slot + 1);
    for (uint32_t v = candidates.next(candidate); v != NONE; v = candidates.next(candidate)) {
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

// ---------------------------------------------------------------------------------------------
// Rules without subsumed ones
//
// The rules stay where they were added, those that go marked as gone; the index catches up with
// the rules appended without a comparison when the next rule is inserted.

struct UNSUBSUMED_RULES::INDEX {
    RULES rules;
    std::vector<char> kept;       // by rule: not gone
    std::vector<char> canSubsume; // by rule: no aggregate literal
    uint32_t indexed = 0;         // the rules before this one are in the index
    KEY_INDEX keys;
    KEY_SETS offered, needed; // by indexed rule
    CANDIDATES candidates;
    std::vector<uint32_t> numbers, groups, offers, needs; // of the rule being inserted

    void describe(const RULE &r) {
        keys.describe(r, numbers, groups);
        offers = numbers;
        sortDistinct(offers);
        keys.needs(numbers, groups, needs);
    }
    void add(uint32_t r) {
        offered.add(offers);
        needed.add(needs);
        keys.addRule(r, offers);
        if (canSubsume[r]) keys.file(r, needs);
    }
    void catchUp() {
        for (; indexed < rules.size(); ++indexed) {
            describe(rules[indexed]);
            add(indexed);
        }
    }
};

UNSUBSUMED_RULES::UNSUBSUMED_RULES() : index(std::make_unique<INDEX>()) {}
UNSUBSUMED_RULES::~UNSUBSUMED_RULES() = default;

void UNSUBSUMED_RULES::append(RULE &&rule) {
    index->canSubsume.push_back(!hasAggregate(rule));
    index->kept.push_back(1);
    index->rules.push_back(std::move(rule));
    ++count;
}

bool UNSUBSUMED_RULES::insert(RULE &&rule) {
    INDEX &x = *index;
    x.catchUp();
    const bool canSubsume = !hasAggregate(rule);
    x.describe(rule);
    x.keys.open(x.candidates, x.offers, x.needs, canSubsume, 0);
    for (uint32_t r = x.candidates.next(x.kept); r != CANDIDATES::NONE;
         r = x.candidates.next(x.kept)) {
        if (x.canSubsume[r] && within(x.needed.of(r), x.offers) && subsumes(x.rules[r], rule))
            return false;
        if (canSubsume && within(x.needs, x.offered.of(r)) && subsumes(rule, x.rules[r])) {
            x.kept[r] = 0;
            --count;
        }
    }
    const uint32_t r = static_cast<uint32_t>(x.rules.size());
    x.canSubsume.push_back(canSubsume);
    x.kept.push_back(1);
    x.rules.push_back(std::move(rule));
    x.add(r);
    x.indexed = r + 1;
    ++count;
    return true;
}

RULES UNSUBSUMED_RULES::release() {
    RULES out;
    out.reserve(count);
    for (size_t r = 0; r < index->rules.size(); ++r)
        if (index->kept[r]) out.push_back(std::move(index->rules[r]));
    index = std::make_unique<INDEX>();
    count = 0;
    return out;
}

} // namespace kex
