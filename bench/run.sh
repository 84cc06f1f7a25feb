#!/usr/bin/env bash
# Instantiation benchmarks: generates each instance, runs "kex -silent" on it (output to
# /dev/null) and prints wall time, processor time (user and system) and peak memory as
# /usr/bin/time -v reports them. On a shared machine the processor time varies less.
#
#   bench/run.sh [--check] [--options "OPTS"] [path/to/kex]        (default: build/kex)
#
# Each instance runs twice: with backjumping (the default) and with the chronological body walk
# of the grounder (kex-chronological, which the test build puts beside kex), the reference it is
# measured against.
# With --check, the residual programs ("-instantiate") of the two walks are also compared, as
# sets of lines, and a difference is reported. With --options, every run also gets those
# options (for example "-ORp-" to measure an instance without projection).
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

CHECK=0
EXTRA=()
while [[ ${1:-} == --* ]]; do
    case $1 in
    --check) CHECK=1; shift ;;
    --options) read -r -a EXTRA <<< "$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 1 ;;
    esac
done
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
CHRONO=$(dirname "$KEX")/kex-chronological
if [[ ! -x $CHRONO ]]; then
    echo "no kex-chronological beside $KEX (build with the tests)" >&2
    exit 1
fi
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

degrees() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "node(%d).\n", i }'
    graph "$1" "$2" "$3"
    echo "deg(X,D) :- node(X), D = #count{Y : e(X,Y)}."
}

hubs() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "node(%d).\n", i }'
    graph "$1" "$2" "$3"
    echo "hub(X) :- node(X), #count{Y : e(X,Y)} > 14."
}

source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

run() {
    local name=$1 target=$2 file=$3
    shift 3
    printf '%-32s' "$name"
    measure "$file.time" "$KEX" -silent "${EXTRA[@]}" "$@" "$file"
    printf '  |'
    measure "$file.ctime" "$CHRONO" -silent "${EXTRA[@]}" "$@" "$file"
    printf '   target %s\n' "$target"
    if [[ $CHECK -eq 1 ]]; then
        "$KEX" -silent -instantiate "$file" | sort -u > "$file.bj"
        "$CHRONO" -silent -instantiate "$file" | sort -u > "$file.ch"
        if ! cmp -s "$file.bj" "$file.ch"; then
            echo "  the residual programs of the two walks differ" >&2
        fi
    fi
}

chain 1001 > "$WORK/chain.kex"
closure 2000 4000 11 > "$WORK/closure.kex"
triangles 20000 200000 12 > "$WORK/triangles.kex"
colouring 100000 200000 13 > "$WORK/colouring.kex"
colouring 120000 240000 13 > "$WORK/colouring120.kex"
degrees 100000 1000000 14 > "$WORK/degrees.kex"
hubs 100000 1000000 14 > "$WORK/hubs.kex"

printf '%-32s%32s  |%32s\n' "" "backjumping" "chronological walk"
printf '%-32s%10s %10s %10s  |%10s %10s %10s\n' "instance" "wall" "cpu" "memory" "wall" "cpu" \
    "memory"
run "closure, chain of 1000 edges" "1.0 s, 80 MB" "$WORK/chain.kex"
run "closure, random 2000/4000" "6 s, 300 MB" "$WORK/closure.kex"
run "triangles, random 20000/200000" "1.0 s" "$WORK/triangles.kex"
run "3-colouring 100000/200000" "3 s, 150 MB" "$WORK/colouring.kex" -instantiate
run "3-colouring 120000/240000" "75 MiB" "$WORK/colouring120.kex" -instantiate
run "degrees 100000/1000000" "5 s, 300 MB" "$WORK/degrees.kex"
run "degrees > 14, 100000/1000000" "5 s, 300 MB" "$WORK/hubs.kex"
