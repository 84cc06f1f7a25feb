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
SIZES=("$@")
if [[ ${#SIZES[@]} -eq 0 ]]; then SIZES=(6 7 8); fi
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
bench_setup "$KEX"

blocks_world() {
    local n=$1
    awk -v n="$n" 'BEGIN {
        for (i = 1; i <= n; i++) printf "block(b%d).\n", i
        print "location(table)."
        print "location(B) :- block(B)."
    }' > "$WORK/bw$n.dl"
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
    }' > "$WORK/bw$n.plan"
}

printf '%-34s%10s %10s %10s  %s\n' "blocks world" "wall" "cpu" "memory" "plans, checks/hits"
for n in "${SIZES[@]}"; do
    blocks_world "$n"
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
