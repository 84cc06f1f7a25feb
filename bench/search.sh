#!/usr/bin/env bash
# Model search benchmarks: generated instances of several sizes, each run for its first model
# ("-n=1") and, where the count stays small, for all of its models. Prints wall time,
# processor time (user and system), peak memory, the number of models printed, and the choice
# points and deepest level that "-stats" reports.
#
#   bench/search.sh [path/to/kex] [family ...]        (default: build/kex, every family)
#
# Each run stops after LIMIT seconds (environment variable, default 120); such a run shows
# status 124.
#
# Families:
#   queens     N-queens on an N x N board
#   colour     3-colouring of random graphs with 2.3 edges per node (near the hard ratio)
#   guess      a disjunctive guess p_i v n_i with random 3-literal constraints, 4.2 per atom
#   latin      every Latin square of order 4 (576 models), and N-queens enumerated
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then FAMILIES=(queens colour guess latin); fi
LIMIT=${LIMIT:-120}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
bench_setup "$KEX"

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

# colour N SEED: a random graph of N nodes and 2.3 N distinct edges, three colours.
colour() {
    awk -v n="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        m = int(2.3 * n + 0.5)
        while (k < m) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a == b) continue
            if (a > b) { t = a; a = b; b = t }
            if ((a, b) in seen) continue
            seen[a, b] = 1; k++
            printf "edge(%d,%d).\n", a, b
        }
        print "col(X,r) v col(X,g) v col(X,b) :- node(X)."
        print ":- edge(X,Y), col(X,C), col(Y,C)."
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

# run LABEL FILE [OPTIONS...]: one measured run and its search counts.
run() {
    local label=$1 file=$2
    shift 2
    printf '%-30s' "$label"
    measure "$WORK/log" timeout "$LIMIT" "$KEX" -silent -stats "$@" "$file"
    local models choices depth
    models=$(timeout "$LIMIT" "$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{\|^Best model' || true)
    choices=$(awk -F': ' '/^Choice Points  / { print $2 }' "$WORK/log")
    depth=$(awk -F': ' '/^Maximum recursion level/ { print $2 }' "$WORK/log")
    printf ' %8s %10s %8s' "$models" "${choices:--}" "${depth:--}"
    # What a failed run said (the lines of /usr/bin/time are indented).
    local said
    said=$(grep -v '^\s' "$WORK/log" |
        grep -v ' : \|^$\|^(\|^<\|^Options:\|^Residual\|atoms generated\|^Resumptions\|^Atoms generated' |
        head -1 || true)
    printf '  %s\n' "$said"
}

printf '%-30s%10s %10s %10s %8s %10s %8s\n' "instance" "wall" "cpu" "memory" "models" \
    "choices" "depth"
for family in "${FAMILIES[@]}"; do
    case $family in
    queens)
        for n in 6 8 10 12; do
            queens "$n" > "$WORK/queens$n.dl"
            run "queens $n, first" "$WORK/queens$n.dl" -n=1
        done
        ;;
    colour)
        for n in 20 40 80; do
            colour "$n" 7 > "$WORK/colour$n.dl"
            run "colour $n nodes, first" "$WORK/colour$n.dl" -n=1
        done
        colour 12 7 > "$WORK/colour12.dl"
        run "colour 12 nodes, all" "$WORK/colour12.dl"
        ;;
    guess)
        for n in 20 40 60; do
            guess "$n" 11 > "$WORK/guess$n.dl"
            run "guess $n, first" "$WORK/guess$n.dl" -n=1
            run "guess $n, all" "$WORK/guess$n.dl"
        done
        ;;
    latin)
        latin 4 > "$WORK/latin4.dl"
        run "latin 4, all" "$WORK/latin4.dl"
        for n in 6 7 8; do
            queens "$n" > "$WORK/queens$n.dl"
            run "queens $n, all" "$WORK/queens$n.dl"
        done
        ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
done
