#!/usr/bin/env bash
# The support step of the model check over chains of support that double in length: the
# candidate holds a chain p(0) <- p(1) <- ... whose rules come in the order in which one pass
# over them removes a single atom, and a head cycle elsewhere sends every candidate to the
# check. The step must grow linearly: "Worst single MC time" (from "-stats++") should double
# with the chain, not quadruple. Prints per size the wall time, processor time, peak memory
# and the worst single check.
#
#   bench/support.sh [path/to/kex] [size ...]        (default: build/kex, 100000 to 800000)
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 100000 200000 400000 800000 -- "$@"

printf '%-10s %10s %10s %10s %s\n' size wall cpu memory 'worst check'
for n in "${SIZES[@]}"; do
    support_chain "$n" > "$WORK/chain.kex"
    printf '%-10s ' "$n"
    measure "$WORK/time.log" "$KEX" -silent "$WORK/chain.kex"
    worst=$("$KEX" -silent -stats++ "$WORK/chain.kex" 2>&1 > /dev/null |
        awk -F': ' '/^Worst single MC time/ { print $2 }')
    printf ' %s\n' "$worst"
done
