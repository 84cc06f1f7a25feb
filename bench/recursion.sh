#!/usr/bin/env bash
# Deep recursion: deep_recursion N (generators.sh), a recursion N steps deep whose rule
# "r(Y) :- r(X), s(X,Y), d(Y)." has a third body atom, so that the body ordering puts s before
# the delta literal r(X). Whole runs to the first answer set: kex, the reference walk without
# the delta filter (kex-unfiltered, which the test build puts beside kex; its time grows with
# the square of N) when it is there, and clingo -n1 on the same text when it is installed. The
# ratio is kex's processor time over clingo's; target at most 1.
#
#   bench/recursion.sh [path/to/kex] [N ...]        (default: build/kex, N = 6000 12000 48000)
#
# LIMIT=s bounds each run (120). The instances are deterministic, so figures compare across
# builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 6000 12000 48000 -- "$@"
LIMIT=${LIMIT:-120}
need_count LIMIT "$LIMIT"
KEX=$(cd "$(dirname "$KEX")" && pwd)/$(basename "$KEX")
UNFILTERED=$(dirname "$KEX")/kex-unfiltered
[[ -x $UNFILTERED ]] || UNFILTERED=
CLINGO=$(command -v clingo || true)
if [[ -n $CLINGO ]]; then
    # clingo ends with 10, 20 or 30 when it answered.
    printf '#!/bin/sh\n"%s" "$@"\ns=$?\ncase $s in 10 | 20 | 30) exit 0 ;; esac\nexit $s\n' \
        "$CLINGO" > "$WORK/clingo"
    chmod +x "$WORK/clingo"
fi

cpu() { awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { print u + s }' "$1"; }

run() {
    local name=$1 log=$2
    shift 2
    printf '%-30s' "$name"
    measure "$log" timeout "$LIMIT" "$@"
}

printf '%-30s%10s %10s %10s\n' "instance" "wall" "cpu" "memory"
for n in "${SIZES[@]}"; do
    deep_recursion "$n" > "$WORK/deep$n.kex"
    run "kex, depth $n" "$WORK/k$n.time" "$KEX" -silent -n=1 "$WORK/deep$n.kex"
    echo
    if [[ -n $UNFILTERED ]]; then
        run "  without the filter" "$WORK/u$n.time" "$UNFILTERED" -silent -n=1 "$WORK/deep$n.kex"
        echo
    fi
    if [[ -n $CLINGO ]]; then
        run "  clingo" "$WORK/c$n.time" "$WORK/clingo" -n1 "$WORK/deep$n.kex"
        awk -v k="$(cpu "$WORK/k$n.time")" -v c="$(cpu "$WORK/c$n.time")" \
            'BEGIN { printf "   ratio %.2f (target at most 1)\n", (c > 0 ? k / c : 0) }'
    fi
done
