#!/usr/bin/env bash
# Weak constraints over many levels against the same constraints on one level, and a long rule
# whose every negative literal is a candidate of the root level.
#
#   bench/levels.sh [path/to/kex] [n ...]        (default: build/kex, n = 500 1000 2000)
#
# levels n: "a(i) v b(i)." with ":~ a(i). [1:i]" for i = 1..n (optimum: every b, cost 0);
# one n: the same with every weak constraint at level 1. Both run by default (look-ahead) and
# with the rule walk ("-OH-"); the ratio column is the processor time of levels n over one n,
# which should stay at most 1.5. long n: "d v e.", "b(i) :- d." for i < n and
# "z :- not b(0), ..., not b(n-1).", run by default and with -n=1 (a single choice); each of
# its 2n + 2 root candidates is looked ahead, and each look-ahead propagates all n atoms, so its
# time grows with the square of n (about 4 per doubling). When clingo is installed
# (apt-get install gringo), the same programs in its syntax run beside for reference.
# Then the memory of a program with one weak constraint at a very high level.
#
# The instances are deterministic, so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 500 1000 2000 -- "$@"
CLINGO=$(command -v clingo || true)

cpu() { awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { print u + s }' "$1"; }

run() {
    local name=$1 file=$2
    shift 2
    printf '%-34s' "$name"
    measure "$file.time" "$@" "$file"
    echo
}

printf '%-34s%10s %10s %10s %8s\n' "instance" "wall" "cpu" "memory" "ratio"
for n in "${SIZES[@]}"; do
    levels "$n" 1 > "$WORK/levels$n.kex"
    levels "$n" 0 > "$WORK/one$n.kex"
    for mode in default -OH-; do
        opts=(-silent)
        [[ $mode == default ]] || opts+=("$mode")
        printf '%-34s' "levels $n, $mode"
        measure "$WORK/l.time" "$KEX" "${opts[@]}" "$WORK/levels$n.kex"
        echo
        printf '%-34s' "one level $n, $mode"
        measure "$WORK/o.time" "$KEX" "${opts[@]}" "$WORK/one$n.kex"
        awk -v l="$(cpu "$WORK/l.time")" -v o="$(cpu "$WORK/o.time")" \
            'BEGIN { if (o > 0) printf " %8.2f", l / o; else printf " %8s", "-" }'
        echo "   (target at n = 2000: at most 1.5)"
    done
done
for n in 2000 4000 8000; do
    long "$n" > "$WORK/long$n.kex"
    run "long $n, default" "$WORK/long$n.kex" "$KEX" -silent
    run "long $n, -n=1" "$WORK/long$n.kex" "$KEX" -silent -n=1
done

# One weak constraint at level 999999999: memory follows the levels in use, not the highest
# level (the printed cost names every level, so the output is cut after its first bytes).
printf 'a v b.\n:~ a. [1:999999999]\n:~ b. [1:1]\n' > "$WORK/sparse.kex"
printf '%-34s' "sparse level 999999999, memory"
measure "$WORK/sparse.time" sh -c "'$KEX' -silent '$WORK/sparse.kex' | head -c 100000 > /dev/null"
echo "   (target: a few MB)"

if [[ -n $CLINGO ]]; then
    echo
    echo "clingo ($("$CLINGO" --version | head -1)), same programs:"
    for n in "${SIZES[@]}" 10000; do
        levels "$n" 1 clingo > "$WORK/c-levels$n.lp"
        levels "$n" 0 clingo > "$WORK/c-one$n.lp"
        run "clingo levels $n" "$WORK/c-levels$n.lp" "$CLINGO" --quiet=1
        run "clingo one level $n" "$WORK/c-one$n.lp" "$CLINGO" --quiet=1
    done
    for n in 2000 4000 8000; do
        long "$n" clingo > "$WORK/c-long$n.lp"
        run "clingo long $n, all models" "$WORK/c-long$n.lp" "$CLINGO" -n 0 --quiet=1
    done
fi
