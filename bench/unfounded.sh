#!/usr/bin/env bash
# Benchmarks of recursive programs, where unfounded-set propagation does the work: each
# instance runs with the default options and with "--noGUS" (loops left to the model check),
# for its first model ("-n=1") and, where the count stays small, for all of its models. Prints
# wall time, processor time, peak memory, the number of models printed, and the choice points
# and deepest level that "-stats" reports.
#
#   bench/unfounded.sh [path/to/kex] [family ...]     (default: build/kex, every family)
#
# Families:
#   hamilton   Hamiltonian cycles of random graphs (a hidden cycle plus random arcs),
#              reachability through reached(Y) :- reached(X), in(X,Y): 250 nodes and 1,000
#              arcs for the first model, 18 nodes and 54 arcs for all of them.
#   reach      reachability with a choice of edges over random graphs (a hidden path plus two
#              random edges per node) of 500, 1,000 and 10,000 nodes for the first model; a
#              chain of 10,000 nodes with 6 back edges (64 models) for all of them.
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then FAMILIES=(hamilton reach); fi
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
bench_setup "$KEX"

# hamilton N M SEED: a random cycle through all N nodes and further random arcs up to M.
hamilton() {
    awk -v n="$1" -v m="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) { printf "node(%d).\n", i; p[i] = i }
        for (i = n; i > 1; i--) { j = 1 + int(rand() * i); t = p[i]; p[i] = p[j]; p[j] = t }
        for (i = 1; i <= n; i++) edge(p[i], p[i % n + 1])
        for (k = n; k < m; ) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a != b && !((a, b) in seen)) { edge(a, b); k++ }
        }
        print "start(1)."
        print "in(X,Y) v out(X,Y) :- edge(X,Y)."
        print ":- in(X,Y), in(X,Z), Y != Z."
        print ":- in(X,Y), in(Z,Y), X != Z."
        print "reached(Y) :- start(X), in(X,Y)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }
    function edge(a, b) { seen[a, b] = 1; printf "edge(%d,%d).\n", a, b }'
}

# reach N SEED: a random path through all N nodes from node 1 and 2 N further random edges.
reach() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) { printf "node(%d).\n", i; p[i] = i }
        for (i = n; i > 2; i--) { j = 2 + int(rand() * (i - 1)); t = p[i]; p[i] = p[j]; p[j] = t }
        for (i = 1; i < n; i++) edge(p[i], p[i + 1])
        for (k = 0; k < 2 * n; ) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a != b && !((a, b) in seen)) { edge(a, b); k++ }
        }
        program()
    }
    function edge(a, b) { seen[a, b] = 1; printf "edge(%d,%d).\n", a, b }
    function program() {
        print "reached(1)."
        print "in(X,Y) v out(X,Y) :- edge(X,Y)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# chain N K: the chain 1 -> 2 -> ... -> N, which every model must take, and K back edges,
# each free: 2^K models.
chain() {
    awk -v n="$1" -v k="$2" 'BEGIN {
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        for (i = 1; i < n; i++) printf "edge(%d,%d).\n", i, i + 1
        for (j = 1; j <= k; j++) printf "edge(%d,%d).\n", int(n * j / (k + 1)) + 1, j
        print "reached(1)."
        print "in(X,Y) v out(X,Y) :- edge(X,Y)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# run LABEL FILE [OPTIONS...]: one measured run and its search counts.
run() {
    local label=$1 file=$2
    shift 2
    printf '%-34s' "$label"
    measure "$WORK/log" timeout 600 "$KEX" -silent -stats "$@" "$file"
    local models choices depth
    models=$(timeout 600 "$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{' || true)
    choices=$(awk -F': ' '/^Choice Points  / { print $2 }' "$WORK/log")
    depth=$(awk -F': ' '/^Maximum recursion level/ { print $2 }' "$WORK/log")
    printf ' %8s %10s %8s\n' "$models" "${choices:--}" "${depth:--}"
}

# both LABEL FILE [OPTIONS...]: the run with and without unfounded sets.
both() {
    local label=$1 file=$2
    shift 2
    run "$label" "$file" "$@"
    run "$label --noGUS" "$file" --noGUS "$@"
}

printf '%-34s%10s %10s %10s %8s %10s %8s\n' "instance" "wall" "cpu" "memory" "models" \
    "choices" "depth"
for family in "${FAMILIES[@]}"; do
    case $family in
    hamilton)
        hamilton 250 1000 5 > "$WORK/ham250.dl"
        both "hamilton 250/1000, first" "$WORK/ham250.dl" -n=1
        hamilton 18 54 5 > "$WORK/ham18.dl"
        both "hamilton 18/54, all" "$WORK/ham18.dl"
        ;;
    reach)
        for n in 500 1000 10000; do
            reach "$n" 3 > "$WORK/reach$n.dl"
            both "reach $n, first" "$WORK/reach$n.dl" -n=1
        done
        chain 10000 6 > "$WORK/chain.dl"
        both "chain 10000 (64 models), all" "$WORK/chain.dl" -filter=reached
        ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
done
