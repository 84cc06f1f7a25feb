#!/usr/bin/env bash
# Look-ahead on large easy programs: the first answer ("-n=1") of programs whose choices are
# many and independent, where a fill of the candidate cache should cost what the last choice
# changed, not the whole program. Each instance runs at several sizes; the growth column is the
# time against the size before it (at most 2.5 per doubling is the target). When clingo is on
# the path (the gringo package), the same program runs through it too, for comparison.
#
#   bench/lookahead.sh [path/to/kex] [family ...]   (default: build/kex, every family)
#   RUNS=n bench/lookahead.sh ...                   (runs per figure, the median shown; default 3)
#
# Families:
#   tree     3-colouring of a random tree (each node's parent drawn below it)
#   indep    independent disjunctions sol(i) v notsol(i)
#   diag     "-FD" with one rule o :- h(i) per hypothesis and the observation o
#   reach    a choice per edge, every node reached from node 1 (unfounded-set propagation)
#   groups   groups of four atoms with :- g(G), #count{M : pick(G,M)} > 2 (aggregates)
#   weighted independent choices, each a(i) weighing 1 at level 1 (the optimum)
#   scheduling  n jobs on n/5 machines, one machine each (#count), a #sum of durations per machine
#   timetabling n tasks in n/4 slots, one slot each and at most four per slot (#count), a task in
#               no earlier slot than those it depends on (a transitive closure)
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then
    FAMILIES=(tree indep diag reach groups weighted scheduling timetabling)
fi
RUNS=${RUNS:-3}
LIMIT=${LIMIT:-300}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
CLINGO=$(command -v clingo || true)

# median_wall COMMAND...: the median wall time of RUNS runs, in seconds, or "limit".
median_wall() {
    local times=() t status
    for ((r = 0; r < RUNS; r++)); do
        status=0
        /usr/bin/time -f '%e' -o "$WORK/time" timeout "$LIMIT" "$@" > /dev/null 2>&1 || status=$?
        if [[ $status -eq 124 ]]; then
            echo "limit"
            return
        elif [[ $status -ne 0 && $status -ne 10 && $status -ne 30 ]]; then
            echo "status $status"
            return
        fi
        times+=("$(tail -1 "$WORK/time")") # after a line on a non-zero status
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# choices ARGS...: the choice points of one run, or "-" past the limit.
choices() {
    local n
    n=$(timeout "$LIMIT" "$KEX" -silent -stats "$@" 2>&1 | awk -F': ' '/^Choice Points  / { print $2 }' || true)
    echo "${n:--}"
}

printf '%-26s %10s %8s %10s %10s %8s\n' "instance" "kex wall" "growth" "choices" "clingo" "ratio"
for family in "${FAMILIES[@]}"; do
    case $family in
    tree | indep | groups | weighted) sizes=(5000 10000 20000) ;;
    diag) sizes=(2500 5000 10000) ;;
    reach) sizes=(2000 4000 8000) ;;
    scheduling) sizes=(100 200 400) ;;
    timetabling) sizes=(64 128 256) ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
    previous=""
    for n in "${sizes[@]}"; do
        f="$WORK/$family$n"
        if [[ $family == diag ]]; then
            diag "$n" "$f"
            files=("$f.dl" "$f.hyp" "$f.obs")
            options=(-FD -n=1)
        elif [[ $family == weighted ]]; then
            weighted "$n" > "$f.dl"
            files=("$f.dl")
            options=() # the optimum
        else
            "$family" "$n" $([[ $family == reach ]] && echo 3) > "$f.dl"
            files=("$f.dl")
            options=(-n=1)
        fi
        wall=$(median_wall "$KEX" -silent "${options[@]}" "${files[@]}")
        growth="-"
        if [[ -n $previous && $wall =~ ^[0-9.]+$ && $previous =~ ^[0-9.]+$ ]]; then
            growth=$(awk -v a="$wall" -v b="$previous" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        fi
        previous=$wall
        clingo="-"
        ratio="-"
        if [[ -n $CLINGO ]]; then
            "${family}_clingo" "$n" $([[ $family == reach ]] && echo 3) > "$f.lp"
            if [[ $family == weighted ]]; then
                clingo=$(median_wall "$CLINGO" -q "$f.lp")
            else
                clingo=$(median_wall "$CLINGO" -n 1 -q "$f.lp")
            fi
            if [[ $wall =~ ^[0-9.]+$ && $clingo =~ ^[0-9.]+$ ]]; then
                ratio=$(awk -v a="$wall" -v b="$clingo" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
            fi
        fi
        printf '%-26s %10s %8s %10s %10s %8s\n' "$family $n" "$wall" "$growth" \
            "$(choices "${options[@]}" "${files[@]}")" "$clingo" "$ratio"
    done
done
