# Sourced by the benchmark scripts: every program they generate, each printed on standard
# output (or written to PREFIX.* where it takes several files). The random ones take a seed, so
# an instance is the same on every run and figures compare across builds.

# Awk functions the random generators share, put before each program that uses them.
#   arc(name, a, b): prints name(a,b) and marks it in seen[a, b].
#   random_arcs(name, n, count): count further arcs between distinct random nodes 1..n, none
#     of them in seen[].
#   random_edges(n, m, hide): m distinct edges edge(a,b), a < b, between distinct random nodes
#     1..n; with hide set, only between nodes of different colours hidden[].
#   hamilton_graph(name, n, m): node(1..n), a hidden cycle through every node in a random
#     order, and further random arcs up to m, all as name(a,b).
GRAPH_AWK='
function arc(name, a, b) { seen[a, b] = 1; printf "%s(%d,%d).\n", name, a, b }
function random_arcs(name, n, count,    k, a, b) {
    while (k < count) {
        a = 1 + int(rand() * n); b = 1 + int(rand() * n)
        if (a == b || (a, b) in seen) continue
        arc(name, a, b); k++
    }
}
function random_edges(n, m, hide,    k, a, b, t) {
    while (k < m) {
        a = 1 + int(rand() * n); b = 1 + int(rand() * n)
        if (a == b || (hide && hidden[a] == hidden[b])) continue
        if (a > b) { t = a; a = b; b = t }
        if ((a, b) in seen) continue
        seen[a, b] = 1; k++
        printf "edge(%d,%d).\n", a, b
    }
}
function hamilton_graph(name, n, m,    i, j, t, p) {
    for (i = 1; i <= n; i++) { printf "node(%d).\n", i; p[i] = i }
    for (i = n; i > 1; i--) { j = 1 + int(rand() * i); t = p[i]; p[i] = p[j]; p[j] = t }
    for (i = 1; i <= n; i++) arc(name, p[i], p[i % n + 1])
    random_arcs(name, n, m - n)
}
'

# --- Facts and chains ------------------------------------------------------------------------

# facts PRED FIRST LAST [PREFIX]: PRED(PREFIXi). for i = FIRST .. LAST.
facts() {
    awk -v pred="$1" -v first="$2" -v last="$3" -v prefix="${4:-}" 'BEGIN {
        for (i = first; i <= last; i++) printf "%s(%s%d).\n", pred, prefix, i
    }'
}

# chain_edges PRED FIRST LAST [PREFIX] [COPIES]: the chain PRED(PREFIXi,PREFIXi+1). for
# i = FIRST .. LAST; with COPIES, that many disjoint chains, copy c with the prefix PREFIXc_.
chain_edges() {
    awk -v pred="$1" -v first="$2" -v last="$3" -v prefix="${4:-}" -v copies="${5:-0}" 'BEGIN {
        for (c = 0; c < (copies ? copies : 1); c++) {
            p = copies ? sprintf("%s%d_", prefix, c) : prefix
            for (i = first; i <= last; i++) printf "%s(%s%d,%s%d).\n", pred, p, i, p, i + 1
        }
    }'
}

# random_pairs N SEED: N facts edge(A,B) of random numbers 0 .. N-1.
random_pairs() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 0; i < n; i++) printf "edge(%d,%d).\n", int(rand() * n), int(rand() * n)
    }'
}

# noise N: N facts noise(i,i mod 97), i = 1 .. N, of a predicate no rule uses.
noise() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "noise(%d,%d).\n", i, i % 97 }'
}

# closure_chain N: edges i -> i+1 for i = 1 .. N-1, and the closure rules.
closure_chain() {
    chain_edges e 1 $(($1 - 1))
    echo "t(X,Y) :- e(X,Y)."
    echo "t(X,Z) :- t(X,Y), e(Y,Z)."
}

# support_chain N: p(N-1) is supported by q, every other p(k) by p(k+1); the rules run from p(0)
# up, so each pass in rule order finds just the next atom of the chain. A head cycle elsewhere
# sends every candidate to the model check.
support_chain() {
    awk -v n="$1" 'BEGIN {
        print "q v r."
        print "a v b.\na :- b.\nb :- a."
        for (k = 0; k < n - 1; k++) printf "p(%d) :- p(%d).\n", k, k + 1
        printf "p(%d) :- q.\n", n - 1
    }'
}

# back_edge_chain N K: the chain 1 -> 2 -> ... -> N, which every model must take, and K back
# edges, each free: 2^K models.
back_edge_chain() {
    facts node 1 "$1"
    chain_edges edge 1 $(($1 - 1))
    awk -v n="$1" -v k="$2" 'BEGIN {
        for (j = 1; j <= k; j++) printf "edge(%d,%d).\n", int(n * j / (k + 1)) + 1, j
        print "reached(1)."
        print "in(X,Y) v out(X,Y) :- edge(X,Y)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# reiter_chain N PREFIX: a chain of N components c1 .. cN that pass a signal along, in
# PREFIX.dl; every component a hypothesis of fault (PREFIX.hyp); the last one observed dark
# (PREFIX.obs).
reiter_chain() {
    {
        facts comp 1 "$1" c
        chain_edges next 1 $(($1 - 1)) c
        echo "ok(X) :- comp(X), not ab(X)."
        echo "sig(c1) :- ok(c1)."
        echo "sig(Y) :- sig(X), next(X,Y), ok(Y)."
    } > "$2.dl"
    facts ab 1 "$1" c > "$2.hyp"
    echo "not sig(c$1)." > "$2.obs"
}

# --- Instantiation ---------------------------------------------------------------------------

# graph N M SEED: M distinct random directed edges e(A,B) over nodes 1 .. N, without loops.
graph() {
    awk -v n="$1" -v m="$2" -v seed="$3" "$GRAPH_AWK"'BEGIN {
        srand(seed)
        random_arcs("e", n, m)
    }'
}

closure() {
    graph "$1" "$2" "$3"
    echo "t(X,Y) :- e(X,Y)."
    echo "t(X,Z) :- t(X,Y), e(Y,Z)."
}

# deep_recursion N: a recursion N steps deep whose rule has a third body atom, d(1..N),
# s(i,i+1) for i < N, r(1) and "r(Y) :- r(X), s(X,Y), d(Y).": N semi-naive iterations, each
# deriving one atom. The same text serves clingo.
deep_recursion() {
    awk -v n="$1" 'BEGIN {
        printf "d(1..%d).\n", n
        for (i = 1; i < n; i++) printf "s(%d,%d).\n", i, i + 1
        print "r(1)."
        print "r(Y) :- r(X), s(X,Y), d(Y)."
    }'
}

triangles() {
    graph "$1" "$2" "$3"
    echo "tri(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X), X < Y, Y < Z."
}

colouring() {
    facts node 1 "$1"
    graph "$1" "$2" "$3"
    echo "col(X,r) v col(X,g) v col(X,b) :- node(X)."
    echo ":- e(X,Y), col(X,C), col(Y,C)."
}

degrees() {
    facts node 1 "$1"
    graph "$1" "$2" "$3"
    echo "deg(X,D) :- node(X), D = #count{Y : e(X,Y)}."
}

hubs() {
    facts node 1 "$1"
    graph "$1" "$2" "$3"
    echo "hub(X) :- node(X), #count{Y : e(X,Y)} > 14."
}

# predicates N: p_i(i). q_i(X) :- p_i(X). for i = 1 .. N, each pair a component of its own.
predicates() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "p%d(%d).\nq%d(X) :- p%d(X).\n", i, i, i, i }'
}

# projection_join: p(X) :- q(X,Y), q(X,Z), r(X). over 1,000 values of X with 50 of Y each, a
# join that projection shrinks.
projection_join() {
    awk 'BEGIN {
        for (x = 1; x <= 1000; x++) {
            printf "r(%d).\n", x
            for (y = 1; y <= 50; y++) printf "q(%d,%d).\n", x, y
        }
        print "p(X) :- q(X,Y), q(X,Z), r(X)."
    }'
}

# rule_family N SPREAD: N rules that subsume nothing, p{i%1000}(X,Y) :- e(X,Z), q{i}(Z,Y). and
# q{i}(X,Y) :- e(X,Y).; with SPREAD 0 every head is p0.
rule_family() {
    awk -v n="$1" -v spread="$2" 'BEGIN {
        for (i = 0; i < n / 2; i++) {
            printf "p%d(X,Y) :- e(X,Z), q%d(Z,Y).\n", spread ? i % 1000 : 0, i
            printf "q%d(X,Y) :- e(X,Y).\n", i
        }
    }'
}

# constants N: a(X,c{i}) :- b(X,c{i}). for i < N, rules that share every predicate and differ
# in a constant.
constants() {
    awk -v n="$1" 'BEGIN { print "b(1,c0)."; for (i = 0; i < n; i++) printf "a(X,c%d) :- b(X,c%d).\n", i, i }'
}

# --- Search ----------------------------------------------------------------------------------

# queens N: one queen per row, none sharing a column or a diagonal.
queens() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) printf "n(%d).\n", i
        print "q(X,Y) v nq(X,Y) :- n(X), n(Y)."
        print "row(X) :- q(X,Y)."
        print ":- n(X), not row(X)."
        print ":- q(X,Y), q(X,Z), Y < Z."
        print ":- q(X,Y), q(Z,Y), X < Z."
        print ":- q(X,Y), q(Z,W), X < Z, #absdiff(X,Z,D), #absdiff(Y,W,D)."
    }'
}

# colour N M SEED [hidden]: 3-colouring of a random graph of N nodes and M distinct edges; with
# "hidden", every edge joins two nodes of different colours of a hidden 3-colouring, so the
# graph is colourable.
colour() {
    awk -v n="$1" -v m="$2" -v seed="$3" -v hide="${4:+1}" "$GRAPH_AWK"'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) {
            printf "node(%d).\n", i
            if (hide) hidden[i] = int(rand() * 3)
        }
        random_edges(n, m, hide)
        print "col(X,r) v col(X,g) v col(X,b) :- node(X)."
        print ":- edge(X,Y), col(X,C), col(Y,C)."
    }'
}

# cover N M SEED: a minimum vertex cover of a random graph of N nodes and M distinct edges,
# by a weak constraint.
cover() {
    awk -v n="$1" -v m="$2" -v seed="$3" "$GRAPH_AWK"'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        random_edges(n, m, 0)
        print "in(X) v out(X) :- node(X)."
        print ":- edge(X,Y), out(X), out(Y)."
        print ":~ in(X). [1:1]"
    }'
}

# guess N SEED: N ground disjunctions and 4.2 N constraints, each forbidding one combination
# of three distinct atoms (a random 3-SAT instance near its hard ratio, as a program).
guess() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "p%d v n%d.\n", i, i
        m = int(4.2 * n + 0.5)
        for (k = 0; k < m; k++) {
            a = 1 + int(rand() * n)
            do b = 1 + int(rand() * n); while (b == a)
            do c = 1 + int(rand() * n); while (c == a || c == b)
            printf ":- %s%d, %s%d, %s%d.\n", rand() < 0.5 ? "p" : "n", a,
                   rand() < 0.5 ? "p" : "n", b, rand() < 0.5 ? "p" : "n", c
        }
    }'
}

# latin N: an N x N square, each value once per row and once per column.
latin() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) printf "n(%d).\n", i
        print "v(X,Y,1) v o(X,Y,1) :- n(X), n(Y)."
        for (d = 2; d <= n; d++)
            printf "v(X,Y,%d) v o(X,Y,%d) :- n(X), n(Y).\n", d, d
        print "set(X,Y) :- v(X,Y,D)."
        print ":- n(X), n(Y), not set(X,Y)."
        print ":- v(X,Y,D), v(X,Y,E), D < E."
        print ":- v(X,Y,D), v(X,Z,D), Y < Z."
        print ":- v(X,Y,D), v(Z,Y,D), X < Z."
    }'
}

# hamilton N M SEED [loop]: a random directed graph of N nodes and M distinct arcs that holds a
# hidden Hamiltonian cycle, with the cycle encoding: one arc out of every node, at most one into
# it, and every node reached from node 1. With "loop", the arcs are named edge, the out-arc is
# not required, and node 1 too is reached only over a chosen arc, so that reachability is one
# loop through every node.
hamilton() {
    awk -v n="$1" -v m="$2" -v seed="$3" -v loop="${4:+1}" "$GRAPH_AWK"'BEGIN {
        srand(seed)
        name = loop ? "edge" : "arc"
        other = loop ? "!=" : "<"
        hamilton_graph(name, n, m)
        print "start(1)."
        printf "in(X,Y) v out(X,Y) :- %s(X,Y).\n", name
        printf ":- in(X,Y), in(X,Z), Y %s Z.\n", other
        printf ":- in(X,Y), in(Z,Y), X %s Z.\n", other
        if (loop) print "reached(Y) :- start(X), in(X,Y)."
        else {
            print "hasout(X) :- in(X,Y)."
            print ":- node(X), not hasout(X)."
            print "reached(X) :- start(X)."
        }
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# reach N SEED: reachability with a choice of edges: a random path through all N nodes from
# node 1 and 2 N further random edges.
reach() {
    awk -v n="$1" -v seed="$2" "$GRAPH_AWK"'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) { printf "node(%d).\n", i; p[i] = i }
        for (i = n; i > 2; i--) { j = 2 + int(rand() * (i - 1)); t = p[i]; p[i] = p[j]; p[j] = t }
        for (i = 1; i < n; i++) arc("edge", p[i], p[i + 1])
        random_arcs("edge", n, 2 * n)
        print "reached(1)."
        print "in(X,Y) v out(X,Y) :- edge(X,Y)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# strategic C P SEED: C companies, P products each made by two of them, and C/2 control
# facts (a company controlled by three others).
strategic() {
    awk -v c="$1" -v p="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= p; i++) {
            x = 1 + int(rand() * c)
            do y = 1 + int(rand() * c); while (y == x)
            printf "prod(%d,%d,%d).\n", i, x, y
        }
        for (i = 1; i <= c / 2; i++) {
            w = 1 + int(rand() * c)
            printf "contr(%d,%d,%d,%d).\n", w, 1 + int(rand() * c), 1 + int(rand() * c),
                   1 + int(rand() * c)
        }
        print "strat(X) v strat(Y) :- prod(P,X,Y)."
        print "strat(W) :- contr(W,X,Y,Z), strat(X), strat(Y), strat(Z)."
    }'
}

# companies N SEED: strategic companies again, the controlling companies all distinct: N
# companies, 2N products each made by two companies, N/2 controls.
companies() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (p = 1; p <= 2 * n; p++) {
            a = 1 + int(rand() * n)
            do b = 1 + int(rand() * n); while (b == a)
            printf "produced_by(g%d, c%d, c%d).\n", p, a, b
        }
        for (k = 0; k < n / 2; k++) {
            w = 1 + int(rand() * n)
            do x = 1 + int(rand() * n); while (x == w)
            do y = 1 + int(rand() * n); while (y == w || y == x)
            do z = 1 + int(rand() * n); while (z == w || z == x || z == y)
            printf "controlled_by(c%d, c%d, c%d, c%d).\n", w, x, y, z
        }
        print "strat(X) v strat(Y) :- produced_by(P, X, Y)."
        print "strat(W) :- controlled_by(W, X, Y, Z), strat(X), strat(Y), strat(Z)."
    }'
}

# qbf NX NY TERMS SEED: exists X forall Y: a random DNF over X and Y, each term with two
# universal literals and one existential, encoded with the saturation of Y.
qbf() {
    awk -v nx="$1" -v ny="$2" -v terms="$3" -v seed="$4" 'BEGIN {
        srand(seed)
        for (i = 1; i <= nx; i++) printf "x%d v nx%d.\n", i, i
        for (j = 1; j <= ny; j++) printf "y%d v ny%d.\ny%d :- w.\nny%d :- w.\n", j, j, j, j
        for (k = 0; k < terms; k++) {
            universal = 2
            body = ""
            delete used
            for (l = 0; l < 3; l++) {
                do {
                    if (l < universal) { name = "y"; v = 1 + int(rand() * ny) }
                    else { name = "x"; v = 1 + int(rand() * nx) }
                } while ((name, v) in used)
                used[name, v] = 1
                body = body (l ? ", " : "") (rand() < 0.5 ? "n" : "") name v
            }
            printf "w :- %s.\n", body
        }
        print ":- not w."
    }'
}

# subsets N K LOW HIGH SUM: N nodes of K items; each node takes between LOW and HIGH items whose
# numbers add up to at most SUM.
subsets() {
    awk -v n="$1" -v k="$2" -v lo="$3" -v hi="$4" -v sum="$5" 'BEGIN {
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        for (j = 1; j <= k; j++) printf "item(%d).\n", j
        print "in(X,Y) v out(X,Y) :- node(X), item(Y)."
        printf ":- node(X), not %d <= #count{Y : in(X,Y)} <= %d.\n", lo, hi
        printf ":- node(X), #sum{Y : in(X,Y)} > %d.\n", sum
    }'
}

# --- Look-ahead and weak constraints ---------------------------------------------------------
# The generators that take "clingo" as an extra argument print the same program in its syntax.

# tree N: 3-colouring of a random tree (each node's parent drawn below it).
tree() {
    awk -v n="$1" 'BEGIN {
        srand(1)
        printf "node(0..%d).\n", n - 1
        for (i = 1; i < n; i++) printf "e(%d,%d).\n", int(rand() * i), i
        print "col(red). col(green). col(blue)."
        print "c(X,red) v c(X,green) v c(X,blue) :- node(X)."
        print ":- e(X,Y), c(X,C), c(Y,C)."
    }'
}

# The same for clingo, whose disjunction is written with ";".
tree_clingo() {
    tree "$1" | sed 's/ v /; /g'
}

# indep N: independent disjunctions sol(i) v notsol(i).
indep() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "sol(%d) v notsol(%d).\n", i, i }'
}

indep_clingo() {
    indep "$1" | sed 's/ v /; /g'
}

# reach_clingo N SEED: reach in clingo's syntax.
reach_clingo() {
    reach "$1" "$2" | sed 's/ v /; /g'
}

# groups N: N groups of four atoms, each chosen or not, at most two chosen in a group (#count).
groups() {
    awk -v n="$1" -v clingo="${2:-}" 'BEGIN {
        printf "g(1..%d).\nm(1..4).\n", n
        printf "pick(G,M) %s nopick(G,M) :- g(G), m(M).\n", clingo ? ";" : "v"
        print ":- g(G), #count{M : pick(G,M)} > 2."
    }'
}

groups_clingo() {
    groups "$1" clingo
}

# weighted N: N independent choices a(i) v b(i), each a(i) weighing 1 at level 1 (the levels
# program on one level).
weighted() {
    levels "$1" 0
}

weighted_clingo() {
    levels "$1" 0 clingo
}

# diag N PREFIX: for "-FD", one rule o :- h(i) per hypothesis (PREFIX.dl), the hypotheses
# (PREFIX.hyp) and the observation o (PREFIX.obs).
diag() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "o :- h(%d).\n", i }' > "$2.dl"
    facts h 0 $(($1 - 1)) > "$2.hyp"
    echo "o." > "$2.obs"
}

# What "-FD -n=1" searches, as a plain program for clingo: a guess per hypothesis, the theory,
# and the observation as a constraint.
diag_clingo() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) printf "h(%d); nh(%d).\no :- h(%d).\n", i, i, i
        print ":- not o."
    }'
}

# levels N STEP [clingo]: "a(i) v b(i)." for i = 1 .. N, with the weak constraint of a(i) at
# level 1 + (i - 1) * STEP (STEP 0: one level).
levels() {
    awk -v n="$1" -v step="$2" -v clingo="${3:-}" 'BEGIN {
        for (i = 1; i <= n; i++) {
            l = 1 + (i - 1) * step
            if (clingo) printf "a(%d) | b(%d).\n:~ a(%d). [1@%d,%d]\n", i, i, i, l, i
            else printf "a(%d) v b(%d).\n:~ a(%d). [1:%d]\n", i, i, i, l
        }
    }'
}

# long N [clingo]: "d v e.", "b(i) :- d." for i < N, and one rule over N negative literals,
# z :- not b(0), ..., not b(N-1).
long() {
    awk -v n="$1" -v clingo="${2:-}" 'BEGIN {
        print clingo ? "d | e." : "d v e."
        for (i = 0; i < n; i++) printf "b(%d) :- d.\n", i
        printf "z :- "
        for (i = 0; i < n; i++) printf "%snot b(%d)", (i ? ", " : ""), i
        print "."
    }'
}

# count_groups N [clingo]: N groups of four atoms, at most two of each picked: pick(G,M) or
# nopick(G,M) for M = 1..4, and ":- g(G), #count{M : pick(G,M)} > 2.".
count_groups() {
    awk -v n="$1" -v clingo="${2:-}" 'BEGIN {
        printf "g(1..%d). m(1..4).\n", n
        printf "pick(G,M) %s nopick(G,M) :- g(G), m(M).\n", clingo ? ";" : "v"
        print ":- g(G), #count{M : pick(G,M)} > 2."
    }'
}

# --- Aggregates over many choices -----------------------------------------------------------
# Both take "clingo" as a last argument for the same program in its syntax.

# scheduling N [clingo]: N jobs of random durations 1 .. 9 (dur(J,D)) on N/5 machines, each job
# on exactly one machine (#count), every machine's load (#sum) at most 1.25 times the average.
scheduling() {
    awk -v n="$1" -v clingo="${2:-}" 'BEGIN {
        srand(44)
        m = int(n / 5)
        if (m < 1) m = 1
        for (j = 1; j <= n; j++) {
            d = 1 + int(rand() * 9)
            total += d
            printf "job(%d). dur(%d,%d).\n", j, j, d
        }
        printf "mach(1..%d).\n", m
        printf "on(J,M) %s off(J,M) :- job(J), mach(M).\n", clingo ? ";" : "v"
        print ":- job(J), not #count{M : on(J,M)} = 1."
        printf ":- mach(M), #sum{D,J : on(J,M), dur(J,D)} > %d.\n", int(1.25 * total / m)
    }'
}

# timetabling N [clingo]: N tasks in N/4 slots, each task in exactly one slot (#count), at most
# four tasks in a slot (#count), and no task in an earlier slot than one it depends on
# (before/2, the transitive closure of a random dependency tree: each task's parent drawn below
# it).
timetabling() {
    awk -v n="$1" -v clingo="${2:-}" 'BEGIN {
        srand(45)
        printf "task(1..%d).\nslot(1..%d).\n", n, int((n + 3) / 4)
        for (t = 2; t <= n; t++) printf "dep(%d,%d).\n", 1 + int(rand() * (t - 1)), t
        print "before(X,Y) :- dep(X,Y)."
        print "before(X,Z) :- before(X,Y), dep(Y,Z)."
        printf "at(T,S) %s nat(T,S) :- task(T), slot(S).\n", clingo ? ";" : "v"
        print ":- task(T), not #count{S : at(T,S)} = 1."
        print ":- slot(S), #count{T : at(T,S)} > 4."
        print ":- before(X,Y), at(X,S), at(Y,S2), S2 < S."
    }'
}

scheduling_clingo() { scheduling "$1" clingo; }
timetabling_clingo() { timetabling "$1" clingo; }

# --- Front-ends ------------------------------------------------------------------------------

# blocks_world N PREFIX: N blocks, the tower b1-on-b2-...-on-bN to be reversed in N moves:
# the blocks in PREFIX.dl, the planning problem in PREFIX.plan.
blocks_world() {
    local n=$1
    {
        facts block 1 "$n" b
        echo "location(table)."
        echo "location(B) :- block(B)."
    } > "$2.dl"
    awk -v n="$n" 'BEGIN {
        print "fluents: on(B,L) requires block(B), location(L)."
        print "         blocked(B) requires block(B)."
        print "actions: move(B,L) requires block(B), location(L)."
        print "always:"
        print "  executable move(B,L) if B != L."
        print "  nonexecutable move(B,L) if blocked(B)."
        print "  nonexecutable move(B,L) if blocked(L)."
        print "  caused on(B,L) after move(B,L)."
        print "  caused -on(B,L) after move(B,L1), on(B,L), L != L1."
        print "  caused blocked(B) if on(X,B)."
        print "  inertial on(B,L)."
        print "  noConcurrency."
        printf "initially:"
        for (i = 1; i < n; i++) printf " on(b%d,b%d).", i, i + 1
        printf " on(b%d,table).\n", n
        printf "goal: on(b1,table)"
        for (i = 2; i <= n; i++) printf ", on(b%d,b%d)", i, i - 1
        printf " ? (%d)\n", n
    }' > "$2.plan"
}
