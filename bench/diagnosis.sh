#!/usr/bin/env bash
# Diagnosis benchmarks: a Reiter chain of N components (default 200) that pass a signal along;
# the last one is observed dark, so every component is a single fault. Runs "-FR -n=1" and
# "-FRmin -n=1" (the world encoding: one copy of the theory per hypothesis) and prints wall
# time, processor time, peak memory and the size of the ground program ("-instantiate": ground
# rules and constraints of the residual program).
#
#   bench/diagnosis.sh [path/to/kex] [N]        (default: build/kex, 200)
set -euo pipefail

KEX=${1:-build/kex}
N=${2:-200}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
need_count N "$N"

reiter_chain "$N" "$WORK/chain"
FILES=("$WORK/chain.dl" "$WORK/chain.hyp" "$WORK/chain.obs")


ground_size() {
    "$KEX" -silent -instantiate "$@" "${FILES[@]}" |
        awk '/^% Residual/ { on = 1; next } on && NF { n++ } END { print n + 0 }'
}

printf '%-28s%10s %10s %10s %14s\n' "Reiter chain of $N" "wall" "cpu" "memory" "ground rules"
for mode in -FR -FRmin; do
    printf '%-28s' "$mode -n=1"
    measure "$WORK/log" "$KEX" -silent -n=1 "$mode" "${FILES[@]}"
    printf ' %14s' "$(ground_size "$mode")"
    # What a failed run said (the lines of /usr/bin/time are indented).
    printf '  %s\n' "$(grep -v '^\s' "$WORK/log" | head -1)"
done
