#!/usr/bin/env bash
# Instantiation benchmarks: generates each instance, runs "kex -silent" on it (output to
# /dev/null) and prints wall time, processor time (user and system) and peak memory as
# /usr/bin/time -v reports them. On a shared machine the processor time varies less.
#
#   bench/run.sh [path/to/kex]        (default: build/kex)
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
if [[ ! -x $KEX ]]; then
    echo "no kex binary at $KEX (build first, or pass its path)" >&2
    exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "/usr/bin/time is missing (apt-get install time)" >&2
    exit 1
fi
KEX=$(cd "$(dirname "$KEX")" && pwd)/$(basename "$KEX")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# chain N: edges i -> i+1 for i = 1 .. N-1, and the closure rules.
chain() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i < n; i++) printf "e(%d,%d).\n", i, i + 1
        print "t(X,Y) :- e(X,Y)."
        print "t(X,Z) :- t(X,Y), e(Y,Z)."
    }'
}

# graph N M SEED: M distinct random directed edges over nodes 1 .. N, without loops.
graph() {
    awk -v n="$1" -v m="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        while (count < m) {
            a = int(rand() * n) + 1; b = int(rand() * n) + 1
            if (a == b || ((a, b) in seen)) continue
            seen[a, b] = 1; count++
            printf "e(%d,%d).\n", a, b
        }
    }'
}

closure() {
    graph "$1" "$2" "$3"
    echo "t(X,Y) :- e(X,Y)."
    echo "t(X,Z) :- t(X,Y), e(Y,Z)."
}

triangles() {
    graph "$1" "$2" "$3"
    echo "tri(X,Y,Z) :- e(X,Y), e(Y,Z), e(Z,X), X < Y, Y < Z."
}

colouring() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "node(%d).\n", i }'
    graph "$1" "$2" "$3"
    echo "col(X,r) v col(X,g) v col(X,b) :- node(X)."
    echo ":- e(X,Y), col(X,C), col(Y,C)."
}

run() {
    local name=$1 target=$2 file=$3
    shift 3
    local log=$file.time
    local status=0
    /usr/bin/time -v "$KEX" -silent "$@" "$file" > /dev/null 2> "$log" || status=$?
    local wall cpu mem
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$log")
    cpu=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.2f s", u + s }' "$log")
    mem=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f MB", $2 / 1024 }' "$log")
    printf '%-34s %10s %10s %12s   target %s' "$name" "$wall" "$cpu" "$mem" "$target"
    if [[ $status -ne 0 ]]; then printf '   (exit status %d)' "$status"; fi
    printf '\n'
}

chain 1001 > "$WORK/chain.kex"
closure 2000 4000 11 > "$WORK/closure.kex"
triangles 20000 200000 12 > "$WORK/triangles.kex"
colouring 100000 200000 13 > "$WORK/colouring.kex"

printf '%-34s %10s %10s %12s\n' "instance" "wall" "cpu" "peak memory"
run "closure, chain of 1000 edges" "1.0 s, 80 MB" "$WORK/chain.kex"
run "closure, random 2000/4000" "6 s, 300 MB" "$WORK/closure.kex"
run "triangles, random 20000/200000" "1.0 s" "$WORK/triangles.kex"
run "3-colouring 100000/200000" "3 s, 150 MB" "$WORK/colouring.kex" -instantiate
