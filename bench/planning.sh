#!/usr/bin/env bash
# Planning benchmarks: a blocks world of N blocks whose tower b1-on-b2-...-on-bN is reversed
# in N moves, one move per step. For each size runs "-FPopt -n=1" (the first trajectory) and
# "-FPsec -n=1" (the first secure plan: every candidate model is checked by a search of its
# own), then both modes over every plan of N+1 steps, and prints wall time, processor time,
# peak memory, the plans printed and, for secure runs, the checks and cache hits of
# "-stats++".
#
#   bench/planning.sh [path/to/kex] [sizes...]      (default: build/kex, 6 7 8)
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 6 7 8 -- "$@"

printf '%-34s%10s %10s %10s  %s\n' "blocks world" "wall" "cpu" "memory" "plans, checks/hits"
for n in "${SIZES[@]}"; do
    blocks_world "$n" "$WORK/bw$n"
    files=("$WORK/bw$n.dl" "$WORK/bw$n.plan")
    # The first plan, then every plan one step longer than needed (a step without a move
    # anywhere, or a detour over the table).
    for run in "-FPopt -n=1" "-FPsec -n=1" "-FPopt -planlength=$((n + 1))" \
        "-FPsec -planlength=$((n + 1))"; do
        read -r -a options <<< "$run"
        printf '%-34s' "$n blocks $run"
        measure "$WORK/log" "$KEX" -silent "${options[@]}" "${files[@]}"
        plans=$("$KEX" -silent "${options[@]}" "${files[@]}" | grep -c '^PLAN' || true)
        printf '  %s' "$plans"
        if [[ $run == -FPsec* ]]; then
            counts=$("$KEX" -silent -stats++ "${options[@]}" "${files[@]}" 2>&1 >/dev/null |
                awk -F': ' '/^Plan sec.checks/ { print $2 }')
            printf ', %s' "$counts"
        fi
        printf '  %s\n' "$(grep -v '^\s' "$WORK/log" | head -1)"
    done
done
