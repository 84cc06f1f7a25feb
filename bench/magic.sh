#!/usr/bin/env bash
# Magic-set benchmarks: 1,000 disjoint chains of 100 edges (100,000 edge facts) with the path
# rules in a right-recursive and a left-recursive form, queried with "-brave" for
# path(n0_0,Y) and path(n0_0,n0_100), by default (magic sets) and with "-ODMS-". Prints wall
# time, processor time, peak memory and the "Atoms generated:" figure of "-stats".
#
#   bench/magic.sh [path/to/kex]        (default: build/kex)
set -euo pipefail

KEX=${1:-build/kex}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

chain_edges edge 0 99 n 1000 > "$WORK/edges.kex"
printf 'path(X,Y) :- edge(X,Y).\npath(X,Y) :- edge(X,Z), path(Z,Y).\n' > "$WORK/right.kex"
printf 'path(X,Y) :- edge(X,Y).\npath(X,Y) :- path(X,Z), edge(Z,Y).\n' > "$WORK/left.kex"
echo 'path(n0_0,Y)?' > "$WORK/open.kex"
echo 'path(n0_0,n0_100)?' > "$WORK/ground.kex"

atoms() {
    "$KEX" -silent -stats "$@" 2>&1 >/dev/null | awk -F': ' '/^Atoms generated/ { print $2 }'
}

printf '%-44s%10s %10s %10s %12s\n' "instance" "wall" "cpu" "memory" "atoms"
for rules in right left; do
    for query in open ground; do
        for option in "" -ODMS-; do
            args=(-brave $option "$WORK/edges.kex" "$WORK/$rules.kex" "$WORK/$query.kex")
            printf '%-44s' "$rules-recursive, $query query ${option:-(magic sets)}"
            measure "$WORK/log" "$KEX" -silent "${args[@]}"
            printf ' %12s\n' "$(atoms "${args[@]}")"
        done
    done
done
