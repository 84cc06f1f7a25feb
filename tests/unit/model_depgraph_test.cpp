// The dependency graph: the component search, the numbering of components, the rules and
// constraints of each component, the component properties and the special ordering.
//
// Predicate and ground-atom indices are process-wide, so every test uses names of its own and
// checks numbers relative to what it interned: numbers that are no node of a graph (holes) take
// no component number, so the component numbering does not depend on what other tests
// interned before.
#include "model/depgraph.h"
#include "support/builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace kex;
using namespace kex::test;

namespace {

// A component's nodes, for comparing with a list.
std::vector<unsigned> nodesOf(std::span<const unsigned> nodes) {
    return {nodes.begin(), nodes.end()};
}

using PGRAPH = DEPGRAPH<ATOM>;
using GGRAPH = DEPGRAPH<GATOM>;

const unsigned NO = DG_NO_COMPONENT;

// The rules of a component program as indices into the rule vector, the split marked by "|".
template <class P, class R>
std::string listing(const P &p, const std::vector<R> &all) {
    std::string s;
    for (size_t i = 0; i < p.rules.size(); ++i) {
        if (i == p.split) s += "| ";
        s += std::to_string(p.rules[i] - all.data()) + " ";
    }
    if (p.split == p.rules.size()) s += "|";
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The component search

namespace {

struct SEARCH {
    std::vector<unsigned> nodeComponent;
    std::vector<COMPONENT_FACTORY::WEAK_EDGE> weakEdges;
    unsigned long componentCount;
    unsigned skippedNodes;
    std::vector<unsigned> renumbered;
};

SEARCH search(std::vector<std::vector<unsigned>> lists, std::vector<bool> exists = {}) {
    ADJACENCY_LIST graph(lists.size());
    graph.lists = std::move(lists);
    std::unique_ptr<bool[]> nodeExists(new bool[graph.size()]);
    for (size_t i = 0; i < graph.size(); ++i)
        nodeExists[i] = exists.empty() || exists[i];
    COMPONENT_FACTORY factory(graph.size(), nodeExists.get());
    DEPGRAPH_SCC scc(graph, factory);
    SEARCH s{
        factory.nodeComponent, factory.weakEdges, factory.componentCount, factory.skippedNodes, {}};
    factory.preprocessComponents();
    s.renumbered = factory.nodeComponent;
    return s;
}

std::string weak(const std::vector<COMPONENT_FACTORY::WEAK_EDGE> &edges) {
    std::string s;
    for (const auto &e : edges)
        s += std::to_string(e.from) + ">" + std::to_string(e.to) + (e.treeEdge ? "T " : "F ");
    return s;
}

} // namespace

TEST(DepGraphSearch, CompletionOrderWeakEdgesAndGroups) {
    // 0 <-> 1 -> 2 <- 4, and 3 a hole.
    SEARCH a = search({{1}, {0, 2}, {}, {}, {2}}, {true, true, true, false, true});
    EXPECT_EQ(a.nodeComponent, (std::vector<unsigned>{1, 1, 0, NO, 2}));
    EXPECT_EQ(weak(a.weakEdges), "1>2T 4>2F ");
    EXPECT_EQ(a.componentCount, 3u);
    EXPECT_EQ(a.skippedNodes, 1u);
    EXPECT_EQ(a.renumbered, (std::vector<unsigned>{1, 1, 2, NO, 0}));

    // A forward edge to a completed descendant is no weak edge.
    SEARCH b = search({{1, 2}, {2}, {}});
    EXPECT_EQ(b.nodeComponent, (std::vector<unsigned>{2, 1, 0}));
    EXPECT_EQ(weak(b.weakEdges), "1>2T 0>1T ");
    EXPECT_EQ(b.renumbered, (std::vector<unsigned>{0, 1, 2}));

    // A cross edge to a completed component is weak only below the visit's low link.
    SEARCH c = search({{2, 1}, {0, 2}, {}});
    EXPECT_EQ(c.nodeComponent, (std::vector<unsigned>{1, 1, 0}));
    EXPECT_EQ(weak(c.weakEdges), "0>2T ");

    // Unconnected groups: the group of component 0 gets the highest numbers.
    SEARCH d = search({{}, {}, {}});
    EXPECT_EQ(d.nodeComponent, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(d.renumbered, (std::vector<unsigned>{2, 1, 0}));

    SEARCH none = search({});
    EXPECT_EQ(none.componentCount, 0u);
}

namespace {

// The search written recursively, step by step as the numbering is defined; the iterative
// search must give the same components and weak edges in the same order.
struct RECURSIVE_SCC {
    const std::vector<std::vector<unsigned>> &lists;
    const std::vector<bool> &exists;
    std::vector<unsigned> dfs, low, component;
    std::vector<bool> onStack;
    std::vector<unsigned> stack;
    std::vector<COMPONENT_FACTORY::WEAK_EDGE> weak;
    unsigned counter = 0, completed = 0, skipped = 0;
    unsigned long count = 0;

    RECURSIVE_SCC(const std::vector<std::vector<unsigned>> &l, const std::vector<bool> &e)
        : lists(l), exists(e), dfs(l.size()), low(l.size()), component(l.size(), NO),
          onStack(l.size()) {
        for (unsigned v = 0; v < l.size(); ++v)
            if (!dfs[v]) visit(v);
    }
    bool visit(unsigned v) {
        dfs[v] = low[v] = ++counter;
        stack.push_back(v);
        onStack[v] = true;
        for (unsigned w : lists[v]) {
            if (!dfs[w]) {
                if (visit(w)) weak.push_back({v, w, true});
                low[v] = std::min(low[v], low[w]);
            } else if (dfs[w] < dfs[v]) {
                if (onStack[w])
                    low[v] = std::min(low[v], dfs[w]);
                else if (dfs[w] < low[v])
                    weak.push_back({v, w, false});
            }
        }
        if (low[v] != dfs[v]) return false;
        ++completed;
        unsigned x;
        do {
            x = stack.back();
            stack.pop_back();
            onStack[x] = false;
            if (exists[x]) {
                component[x] = completed - 1 - skipped;
                count = std::max<unsigned long>(count, completed - skipped);
            } else {
                ++skipped;
            }
        } while (x != v);
        return true;
    }
};

} // namespace

TEST(DepGraphSearch, IterativeSearchVisitsAsTheRecursiveOne) {
    unsigned seed = 12345;
    auto next = [&](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int round = 0; round < 500; ++round) {
        unsigned n = 1 + next(12);
        std::vector<std::vector<unsigned>> lists(n);
        std::vector<bool> exists(n, true);
        for (unsigned v = 0; v < n; ++v) {
            if (next(6) == 0) {
                exists[v] = false; // a hole: no edges
                continue;
            }
            for (unsigned e = next(4); e > 0; --e) {
                unsigned w = next(n);
                if (exists[w] || w > v) lists[v].push_back(w);
            }
        }
        for (auto &l : lists) // holes decided later have no incoming edges either
            std::erase_if(l, [&](unsigned w) { return !exists[w]; });
        RECURSIVE_SCC expected(lists, exists);
        SEARCH got = search(lists, exists);
        ASSERT_EQ(got.nodeComponent, expected.component) << "round " << round;
        ASSERT_EQ(weak(got.weakEdges), weak(expected.weak)) << "round " << round;
        ASSERT_EQ(got.componentCount, expected.count) << "round " << round;
    }
}

// ---------------------------------------------------------------------------------------------
// The predicate graph

TEST(DepGraph, WorkedExampleNumbering) {
    ATOM p = atom("we_p"), q = atom("we_q"), r = atom("we_r"), s = atom("we_s");
    RULES program = {rule({q}, {pos(p)}), rule({s}, {pos(r)})};
    for (unsigned long flags : {DG_BY_PREDICATE, DG_BY_PREDICATE | DG_SPECIAL_ORDERING}) {
        PGRAPH g(program, {}, flags);
        ASSERT_EQ(g.getComponentCount(), 4u);
        EXPECT_EQ(g.getAtomComponent(r), 0u);
        EXPECT_EQ(g.getAtomComponent(s), 1u);
        EXPECT_EQ(g.getAtomComponent(p), 2u);
        EXPECT_EQ(g.getAtomComponent(q), 3u);
        EXPECT_EQ(nodesOf(g.getComponent(3)), std::vector<unsigned>{q.getIndex()});
        EXPECT_EQ(listing(g.getSubprogram(3), program), "0 |");
        EXPECT_EQ(listing(g.getSubprogram(1), program), "1 |");
        EXPECT_EQ(listing(g.getSubprogram(0), program), "|");
        EXPECT_EQ(g.getNodeCount(), s.getIndex() + 1);
        EXPECT_FALSE(g.isCyclic());
    }
}

TEST(DepGraph, EmptyProgram) {
    PGRAPH g(RULES{}, CONSTRAINTS{}, DG_BY_PREDICATE);
    EXPECT_EQ(g.getNodeCount(), 0u);
    EXPECT_EQ(g.getComponentCount(), 0u);
    EXPECT_TRUE(g.subprograms.empty());
    EXPECT_TRUE(g.componentConstraints.empty());
    EXPECT_TRUE(g.isHCF());
    EXPECT_FALSE(g.isCyclic());
    EXPECT_TRUE(g.isStronglyHCF());
    EXPECT_EQ(g.getAtomComponent(atom("empty_p")), NO);
}

TEST(DepGraph, SelfDependencies) {
    ATOM p = atom("self_p");
    RULES loop = {rule({p}, {pos(p)})};
    PGRAPH a(loop, {}, DG_BY_PREDICATE);
    ASSERT_EQ(a.getComponentCount(), 1u);
    EXPECT_TRUE(a.isSelfRecursive(0));
    EXPECT_EQ(listing(a.getSubprogram(0), loop), "| 0 ");
    EXPECT_EQ((*a.adjacency)[p.getIndex()], std::vector<unsigned>{p.getIndex()});

    // p :- not p: no edge, but a negative dependency; an exit rule, yet self-recursive.
    ATOM q = atom("self_q");
    RULES negation = {rule({q}, {neg(q)})};
    PGRAPH b(negation, {}, DG_BY_PREDICATE);
    ASSERT_EQ(b.getComponentCount(), 1u);
    EXPECT_TRUE((*b.adjacency)[q.getIndex()].empty());
    ASSERT_EQ(b.edges.size(), 1u);
    EXPECT_EQ(b.edges[0].from, q.getIndex());
    EXPECT_EQ(b.edges[0].to, q.getIndex());
    EXPECT_EQ(listing(b.getSubprogram(0), negation), "0 |");
    EXPECT_TRUE(b.isSelfRecursive(0));
    EXPECT_TRUE(b.isHCF(0));
    EXPECT_TRUE(b.unstratified[0]);
    EXPECT_FALSE(b.isStronglyHCF(0));
    EXPECT_TRUE(b.isCyclic(0));
    EXPECT_TRUE(b.isHCF());
    EXPECT_FALSE(b.isStronglyHCF());
    EXPECT_TRUE(b.isCyclic());
}

TEST(DepGraph, HeadPairsOfOnePredicate) {
    ATOM q = atom("pair_q"), p1 = atom("pair_p", {i(1)}), p2 = atom("pair_p", {i(2)});
    unsigned P = p1.getIndex(), Q = q.getIndex();
    RULES program = {rule({p1, p2}, {pos(q)})};
    PGRAPH a(program, {}, DG_BY_PREDICATE);
    EXPECT_TRUE(a.edges.empty()); // a head pair is no edge outside the stratification graph
    EXPECT_EQ((*a.adjacency)[Q], (std::vector<unsigned>{P, P}));
    EXPECT_EQ(a.getAtomComponent(q), 0u);
    EXPECT_EQ(a.getAtomComponent(p1), 1u);
    EXPECT_TRUE(a.isHCF(1));
    EXPECT_TRUE(a.isStronglyHCF(1));
    EXPECT_FALSE(a.isCyclic(1));
    EXPECT_TRUE(a.disjunctive[1]);

    // p(3) :- p(1) makes {p} self-recursive.
    program.push_back(rule({atom("pair_p", {i(3)})}, {pos(p1)}));
    PGRAPH b(program, {}, DG_BY_PREDICATE);
    unsigned m = b.getAtomComponent(p1);
    EXPECT_TRUE(b.isSelfRecursive(m));
    EXPECT_FALSE(b.isHCF(m));
    EXPECT_FALSE(b.isStronglyHCF(m));
    EXPECT_TRUE(b.isCyclic(m));
    EXPECT_FALSE(b.isHCF());
    EXPECT_TRUE(b.isCyclic());
}

TEST(DepGraph, HeadCycleFreeness) {
    ATOM p = atom("hcf_p"), q = atom("hcf_q"), r = atom("hcf_r");
    RULES program = {rule({p, q}, {pos(r)})};
    PGRAPH a(program, {}, DG_BY_PREDICATE);
    ASSERT_EQ(a.getComponentCount(), 3u);
    for (const ATOM &x : {p, q}) {
        unsigned m = a.getAtomComponent(x);
        EXPECT_TRUE(a.isHCF(m));
        EXPECT_FALSE(a.isCyclic(m));
        EXPECT_FALSE(a.disjunctive[m]); // the head pair crosses components
        EXPECT_EQ(listing(a.getSubprogram(m), program), "0 |");
    }
    EXPECT_TRUE(a.isHCF());
    EXPECT_FALSE(a.isCyclic());

    program.push_back(rule({p}, {pos(q)}));
    program.push_back(rule({q}, {pos(p)}));
    PGRAPH b(program, {}, DG_BY_PREDICATE);
    ASSERT_EQ(b.getComponentCount(), 2u);
    unsigned m = b.getAtomComponent(p);
    EXPECT_EQ(m, b.getAtomComponent(q));
    EXPECT_FALSE(b.isHCF(m));
    EXPECT_TRUE(b.disjunctive[m]);
    EXPECT_TRUE(b.isCyclic(m));
    EXPECT_FALSE(b.isSelfRecursive(m));
    EXPECT_FALSE(b.isHCF());
    EXPECT_FALSE(b.isStronglyHCF());
    EXPECT_TRUE(b.isCyclic());
    EXPECT_EQ(listing(b.getSubprogram(m), program), "0 | 1 2 ");
}

// A head of 70,000 atoms: a graph with an edge per pair of head atoms would need some five
// billion of them. Two head atoms that depend on each other make their component disjunctive,
// the others stay single-node components.
TEST(GroundDepGraph, HeadOfManyAtoms) {
    const int n = 70000;
    std::vector<GATOM> head;
    for (int k = 0; k < n; ++k)
        head.push_back(gatom(atom("bighead_h", {i(k)})));
    GATOM b = gatom(atom("bighead_b"));
    GRULES program;
    program.emplace_back(GDISJUNCTION(head), gconjunction({gpos(b)}));
    program.push_back(grule({b}));
    GGRAPH acyclic(program, {}, 0);
    EXPECT_EQ(acyclic.getComponentCount(), static_cast<unsigned long>(n) + 1);
    EXPECT_TRUE(acyclic.isHCF());
    EXPECT_TRUE(acyclic.edges.empty());

    program.push_back(grule({head[1]}, {gpos(head[n - 1])}));
    program.push_back(grule({head[n - 1]}, {gpos(head[1])}));
    GGRAPH cyclic(program, {}, 0);
    EXPECT_EQ(cyclic.getComponentCount(), static_cast<unsigned long>(n));
    unsigned m = cyclic.getAtomComponent(head[1]);
    EXPECT_EQ(cyclic.getAtomComponent(head[n - 1]), m);
    EXPECT_TRUE(cyclic.disjunctive[m]);
    EXPECT_FALSE(cyclic.isHCF(m));
    EXPECT_FALSE(cyclic.isHCF());
    for (int k : {0, 2, n - 2}) {
        unsigned other = cyclic.getAtomComponent(head[static_cast<size_t>(k)]);
        EXPECT_NE(other, m);
        EXPECT_TRUE(cyclic.isHCF(other));
        EXPECT_FALSE(cyclic.disjunctive[other]);
    }
    // The head rule is the component's only exit rule, the two links its recursive ones.
    EXPECT_EQ(listing(cyclic.getSubprogram(m), program), "0 | 2 3 ");
}

TEST(DepGraph, ExitRulesBeforeRecursiveRulesInInputOrder) {
    ATOM p = atom("ex_p"), q = atom("ex_q"), r = atom("ex_r"), s = atom("ex_s");
    ATOM countP = aggregate(AGGREGATE_COUNT, {}, {pos(p)}, i(1), i(1));
    RULES program = {
        rule({p}, {pos(r)}),      // 0: exit (r is another component)
        rule({p}, {pos(q)}),      // 1: recursive
        rule({q}, {pos(r)}),      // 2: exit
        rule({q}, {pos(p)}),      // 3: recursive
        rule({p}, {neg(q)}),      // 4: exit (negative)
        rule({p, s}, {pos(q)}),   // 5: recursive for {p, q}, exit for {s}
        headless({pos(p)}),       // 6: listed nowhere
        rule({q}, {pos(countP)}), // 7: exit (an aggregate literal)
        rule({p, q}, {pos(r)}),   // 8: listed once, exit
    };
    PGRAPH g(program, {}, DG_BY_PREDICATE);
    unsigned m = g.getAtomComponent(p);
    ASSERT_EQ(m, g.getAtomComponent(q));
    EXPECT_EQ(nodesOf(g.getComponent(m)), (std::vector<unsigned>{p.getIndex(), q.getIndex()}));
    EXPECT_EQ(listing(g.getSubprogram(m), program), "0 2 4 7 8 | 1 3 5 ");
    EXPECT_EQ(listing(g.getSubprogram(g.getAtomComponent(s)), program), "5 |");
    EXPECT_EQ(listing(g.getSubprogram(g.getAtomComponent(r)), program), "|");
    EXPECT_FALSE(g.isSelfRecursive(m));
    // The aggregate literal stands for its first literal's predicate.
    EXPECT_EQ(g.getAtomComponent(countP), m);
}

TEST(DepGraph, AggregatesStandForTheirFirstLiteral) {
    ATOM h = atom("agg_h"), p = atom("agg_p", {v(0)}), q = atom("agg_q", {v(0)});
    ATOM count = aggregate(AGGREGATE_COUNT, {v(0)}, {pos(p), pos(q)}, i(2), i(2147483647));
    ATOM k = atom("agg_k");
    RULES program = {rule({h}, {pos(count)}), rule({k}, {neg(count)})};
    PGRAPH g(program, {}, DG_BY_PREDICATE);
    unsigned P = p.getIndex();
    EXPECT_FALSE(g.isNode(q.getIndex()));
    EXPECT_EQ(g.getAtomComponent(q), NO);
    // The negative aggregate literal is an edge as well as a negative dependency.
    EXPECT_EQ((*g.adjacency)[P], (std::vector<unsigned>{h.getIndex(), k.getIndex()}));
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges[0].from, P);
    EXPECT_EQ(g.edges[0].to, k.getIndex());
    // The registered node atom is the conjunction's first atom.
    EXPECT_EQ(text(*g.getNodeAtom(P)), "agg_p(_0)");
    // Aggregate literals do not make a rule recursive, but they refer to a head.
    RULES self = {rule({p}, {pos(count)})};
    PGRAPH s(self, {}, DG_BY_PREDICATE);
    EXPECT_EQ(listing(s.getSubprogram(0), self), "0 |");
    EXPECT_TRUE(s.isSelfRecursive(0));
}

TEST(DepGraph, ConstraintsGoToTheirLastComponent) {
    ATOM p = atom("ct_p"), q = atom("ct_q"), r = atom("ct_r"), x = atom("ct_x");
    RULES program = {rule({q}, {pos(p)}), rule({r}, {pos(q)})};
    CONSTRAINTS constraints = {
        constraint({pos(p), pos(r)}), // r
        constraint({pos(x), pos(p)}), // dropped: x is no node
        constraint({pos(p), pos(x)}), // dropped
        constraint({neg(x), neg(q)}), // q: a negative literal on no node is passed over
        constraint({neg(x)}),         // nowhere
        constraint({pos(q), neg(p)}), // q
        constraint({pos(aggregate(AGGREGATE_COUNT, {}, {pos(r)}, i(1), i(1)))}), // r
    };
    PGRAPH g(program, constraints, DG_BY_PREDICATE);
    ASSERT_EQ(g.getAtomComponent(p), 0u);
    ASSERT_EQ(g.getAtomComponent(q), 1u);
    ASSERT_EQ(g.getAtomComponent(r), 2u);
    EXPECT_EQ(g.getAtomComponent(x), NO);
    auto texts = [](const CONSTRAINTS &list) {
        std::string s;
        for (const CONSTRAINT &c : list)
            s += text(c) + " ";
        return s;
    };
    EXPECT_EQ(texts(g.getConstraints(0)), "");
    EXPECT_EQ(texts(g.getConstraints(1)), ":- not ct_x, not ct_q. :- ct_q, not ct_p. ");
    EXPECT_EQ(texts(g.getConstraints(2)), ":- ct_p, ct_r. :- 1 <= #count{ : ct_r} <= 1. ");
    // Constraints are copies.
    EXPECT_NE(&g.getConstraints(2)[0], &constraints[0]);
}

TEST(DepGraph, StratificationJoinsThroughNegationAndHeads) {
    ATOM p = atom("st_p"), q = atom("st_q"), a = atom("st_a"), b = atom("st_b");
    RULES program = {rule({p}, {neg(q)}), rule({q}, {neg(p)}), rule({a, b})};
    PGRAPH plain(program, {}, DG_BY_PREDICATE);
    EXPECT_EQ(plain.getComponentCount(), 4u);
    PGRAPH g(program, {}, DG_BY_PREDICATE | DG_STRATIFICATION);
    ASSERT_EQ(g.getComponentCount(), 2u);
    unsigned m = g.getAtomComponent(p), n = g.getAtomComponent(a);
    EXPECT_EQ(m, g.getAtomComponent(q));
    EXPECT_EQ(n, g.getAtomComponent(b));
    g.computeSpecialEdges();
    EXPECT_TRUE(g.unstratified[m]);
    EXPECT_FALSE(g.disjunctive[m]);
    EXPECT_FALSE(g.unstratified[n]);
    EXPECT_TRUE(g.disjunctive[n]);
    // Negative literals never make a rule recursive.
    EXPECT_EQ(listing(g.getSubprogram(m), program), "0 1 |");
}

TEST(DepGraph, SpecialOrderingFollowsTheFirstNegativeDependency) {
    // q :- not p first: p's component, the negated one, comes first; the opposite dependency
    // is ignored.
    {
        ATOM p = atom("so1_p"), q = atom("so1_q");
        RULES program = {rule({q}, {neg(p)}), rule({p}, {neg(q)})};
        PGRAPH base(program, {}, DG_BY_PREDICATE);
        EXPECT_EQ(base.getAtomComponent(q), 0u);
        EXPECT_EQ(base.getAtomComponent(p), 1u);
        PGRAPH special(program, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        EXPECT_EQ(special.getAtomComponent(p), 0u);
        EXPECT_EQ(special.getAtomComponent(q), 1u);
    }
    {
        ATOM p = atom("so2_p"), q = atom("so2_q");
        RULES program = {rule({p}, {neg(q)}), rule({q}, {neg(p)})};
        PGRAPH special(program, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
        EXPECT_EQ(special.getAtomComponent(q), 0u);
        EXPECT_EQ(special.getAtomComponent(p), 1u);
    }
}

TEST(DepGraph, SpecialOrderingMovesNegatedComponentsFirst) {
    // b :- a and c :- not b: without special ordering c (a group of its own) comes first.
    ATOM a = atom("sg_a"), b = atom("sg_b"), c = atom("sg_c");
    RULES program = {rule({b}, {pos(a)}), rule({c}, {neg(b)})};
    PGRAPH base(program, {}, DG_BY_PREDICATE);
    EXPECT_EQ(base.getAtomComponent(c), 0u);
    EXPECT_EQ(base.getAtomComponent(a), 1u);
    EXPECT_EQ(base.getAtomComponent(b), 2u);
    PGRAPH special(program, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    EXPECT_EQ(special.getAtomComponent(a), 0u);
    EXPECT_EQ(special.getAtomComponent(b), 1u);
    EXPECT_EQ(special.getAtomComponent(c), 2u);
    EXPECT_EQ(nodesOf(special.getComponent(2)), std::vector<unsigned>{c.getIndex()});
    EXPECT_EQ(listing(special.getSubprogram(2), program), "1 |");

    // p :- q and q :- not p: a cycle through negation keeps the previous order.
    ATOM p = atom("sb_p"), q = atom("sb_q");
    RULES cycle = {rule({p}, {pos(q)}), rule({q}, {neg(p)})};
    PGRAPH before(cycle, {}, DG_BY_PREDICATE);
    PGRAPH after(cycle, {}, DG_BY_PREDICATE | DG_SPECIAL_ORDERING);
    EXPECT_EQ(before.getAtomComponent(q), 0u);
    EXPECT_EQ(before.getAtomComponent(p), 1u);
    EXPECT_EQ(after.getAtomComponent(q), 0u);
    EXPECT_EQ(after.getAtomComponent(p), 1u);
}

// ---------------------------------------------------------------------------------------------
// The ground graph

TEST(GroundDepGraph, AggregateElementsFeedTheAggregate) {
    GATOM e1 = gatom(atom("gag_e", {i(1)})), e2 = gatom(atom("gag_e", {i(2)}));
    GATOM h1 = gatom(atom("gag_h", {i(1)})), h2 = gatom(atom("gag_h", {i(2)}));
    GATOM agg = gatom(groundAggregate(AGGREGATE_SUM, atom("gag_e", {v(0)}),
                                      {{i(1), e1}, {i(2), e2}}, i(1), i(3)));
    GRULES program = {grule({e1, e2}), grule({h1, h2}, {gpos(agg)})};
    GGRAPH g(program, {}, 0);
    // Once per head atom.
    EXPECT_EQ((*g.adjacency)[e1.index], (std::vector<unsigned>{agg.index, agg.index}));
    EXPECT_EQ((*g.adjacency)[e2.index], (std::vector<unsigned>{agg.index, agg.index}));
    EXPECT_EQ((*g.adjacency)[agg.index], (std::vector<unsigned>{h1.index, h2.index}));
    EXPECT_NE(g.getAtomComponent(agg), NO);
    // The aggregate literal does not make the rule recursive.
    unsigned m = g.getAtomComponent(h1);
    EXPECT_EQ(listing(g.getSubprogram(m), program), "1 |");
    // e1 v e2 is one component with its head pair under stratification only.
    EXPECT_NE(g.getAtomComponent(e1), g.getAtomComponent(e2));
    GGRAPH s(program, {}, DG_STRATIFICATION);
    EXPECT_EQ(s.getAtomComponent(e1), s.getAtomComponent(e2));
}

TEST(GroundDepGraph, ElementAtomsThatAreNoNodeYetBecomeNodes) {
    // x1 lies inside the node table as a hole; x2 is interned after the aggregate atom (its set
    // grew after interning) and lies beyond the table that the rules alone give.
    GATOM x1 = gatom(atom("gnn_x", {i(1)}));
    GATOM k = gatom(atom("gnn_k"));
    GATOM agg = gatom(
        groundAggregate(AGGREGATE_COUNT, atom("gnn_x", {v(0)}), {{i(1), x1}}, i(1), i(2147483647)));
    GATOM x2 = gatom(atom("gnn_x", {i(2)}));
    GATOM::table().mutableAt(agg.index).getAggregate().getFunction().ownSet().insert({i(2), x2});
    GRULES program = {grule({k}, {gpos(agg)})};
    GGRAPH g(program, {}, 0);
    EXPECT_EQ(g.getNodeCount(), x2.index + 1);
    for (GATOM x : {x1, x2}) {
        EXPECT_TRUE(g.isNode(x.index));
        EXPECT_EQ((*g.adjacency)[x.index], std::vector<unsigned>{agg.index});
        EXPECT_NE(g.getAtomComponent(x), NO);
    }
    // Every node has a component, and each element comes before the aggregate.
    EXPECT_EQ(g.getComponentCount(), 4u);
    EXPECT_LT(g.getAtomComponent(x2), g.getAtomComponent(agg));
    EXPECT_LT(g.getAtomComponent(agg), g.getAtomComponent(k));
}

TEST(GroundDepGraph, SelfReferenceComparesGroundAtoms) {
    GATOM p1 = gatom(atom("gsr_p", {i(1)})), p2 = gatom(atom("gsr_p", {i(2)}));
    GRULES other = {grule({p1}, {gpos(p2)})};
    GGRAPH a(other, {}, 0);
    EXPECT_FALSE(a.isSelfRecursive(a.getAtomComponent(p1)));
    EXPECT_FALSE(a.isCyclic());
    GRULES same = {grule({p1}, {gneg(p1)})};
    GGRAPH b(same, {}, 0);
    EXPECT_TRUE(b.isSelfRecursive(0));
    EXPECT_TRUE(b.isCyclic());
    EXPECT_EQ(b.getAtomComponent(p2), NO);
    EXPECT_EQ(b.getAtomComponent(GATOM(p2.index + 100000)), NO);
}

namespace {

// Fails the enclosing exit check with a message.
void require(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
}

// A chain p(0) -> p(1) -> ... of a million ground atoms, optionally closed into one cycle; run
// in a child process so that the million atoms stay out of the other tests' tables.
void chain(bool cycle) {
    const unsigned N = 1000000;
    std::vector<GATOM> atoms;
    atoms.reserve(N);
    for (unsigned k = 0; k < N; ++k)
        atoms.push_back(gatom(atom("chain_p", {i(int(k))})));
    GRULES program;
    program.reserve(N);
    program.push_back(grule({atoms[0]}));
    for (unsigned k = 1; k < N; ++k)
        program.push_back(grule({atoms[k]}, {gpos(atoms[k - 1])}));
    if (cycle) program[0] = grule({atoms[0]}, {gpos(atoms[N - 1])});
    GGRAPH g(program, {}, 0);
    if (!cycle) {
        require(g.getComponentCount() == N, "a component per atom");
        for (unsigned k = 0; k < N; k += 99991)
            require(g.getAtomComponent(atoms[k]) == k, "components in chain order");
        require(g.getAtomComponent(atoms[N - 1]) == N - 1, "the last atom last");
        require(g.getSubprogram(N - 1).split == 1, "an exit rule");
        require(!g.isCyclic(), "acyclic");
    } else {
        require(g.getComponentCount() == 1, "one component");
        require(g.getComponent(0).size() == N, "holding every atom");
        require(g.getSubprogram(0).split == 0 && g.getSubprogram(0).size() == N, "recursive rules");
        require(g.isCyclic() && g.isHCF(), "cyclic and head-cycle-free");
    }
    std::exit(0);
}

} // namespace

// The open chain and the closed one are tests of their own, so that they run side by side.
TEST(GroundDepGraphDeathTest, MillionAtomChainDoesNotExhaustTheStack) {
    EXPECT_EXIT(chain(false), ::testing::ExitedWithCode(0), "");
}

TEST(GroundDepGraphDeathTest, MillionAtomCycleDoesNotExhaustTheStack) {
    EXPECT_EXIT(chain(true), ::testing::ExitedWithCode(0), "");
}
