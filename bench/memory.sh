#!/usr/bin/env bash
# Peak memory of the search on large easy programs, whose depth is their number of choices: the
# 3-colouring of a random tree and independent disjunctions, first answer ("-n=1"), at each size
# given. Prints kex's wall time and peak memory (maximum resident set size, /usr/bin/time -v),
# the choice points, and, when clingo is on the path (the gringo package), clingo's on the same
# program with the ratio of the two peaks (target: at most 1.5). The memory per choice point
# shows whether the search stays linear in its depth.
#
#   bench/memory.sh [path/to/kex] [size ...]      (default: build/kex, sizes 20000 200000)
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 20000 200000 -- "$@"
CLINGO=$(command -v clingo || true)

# peak LOG: the maximum resident set size of the run logged, in kB.
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

printf '%-18s %10s %10s %10s %12s %10s %8s\n' "instance" "kex wall" "kex peak" "choices" \
    "per choice" "clingo" "ratio"
for family in tree indep; do
    for n in "${SIZES[@]}"; do
        f="$WORK/$family$n"
        "$family" "$n" > "$f.dl"
        printf '%-18s' "$family $n"
        /usr/bin/time -v "$KEX" -silent -stats -n=1 "$f.dl" > /dev/null 2> "$f.log" || true
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$f.log")
        kex=$(peak "$f.log")
        choices=$(awk -F': ' '/^Choice Points  / { print $2 }' "$f.log")
        printf ' %10s %7.1f MB %10s' "$wall" "$(awk -v k="$kex" 'BEGIN { print k / 1024 }')" \
            "${choices:--}"
        awk -v k="$kex" -v c="${choices:-0}" \
            'BEGIN { if (c > 0) printf " %9.2f kB", k / c; else printf " %12s", "-" }'
        if [[ -n $CLINGO ]]; then
            "${family}_clingo" "$n" > "$f.lp"
            /usr/bin/time -v "$CLINGO" -n 1 -q "$f.lp" > /dev/null 2> "$f.clingo" || true
            c=$(peak "$f.clingo")
            awk -v k="$kex" -v c="$c" \
                'BEGIN { printf " %7.1f MB %8.2f", c / 1024, (c > 0 ? k / c : 0) }'
        fi
        echo
    done
done
