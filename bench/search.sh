#!/usr/bin/env bash
# Model search benchmarks: generated instances of several sizes, each run for its first model
# ("-n=1") and, where the count stays small, for all of its models. Prints wall time,
# processor time (user and system), peak memory, the number of models printed, and the choice
# points and deepest level that "-stats" reports.
#
#   bench/search.sh [path/to/kex] [family ...]        (default: build/kex, every family)
#
# Each run stops after LIMIT seconds (environment variable, default 120); such a run shows
# status 124.
#
# Families:
#   queens     N-queens on an N x N board
#   colour     3-colouring of random graphs with 2.3 edges per node (near the hard ratio)
#   guess      a disjunctive guess p_i v n_i with random 3-literal constraints, 4.2 per atom
#   latin      every Latin square of order 4 (576 models), and N-queens enumerated
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then FAMILIES=(queens colour guess latin); fi
LIMIT=${LIMIT:-120}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

# run LABEL FILE [OPTIONS...]: one measured run and its search counts.
run() {
    local label=$1 file=$2
    shift 2
    printf '%-30s' "$label"
    measure "$WORK/log" timeout "$LIMIT" "$KEX" -silent -stats "$@" "$file"
    local models
    models=$(timeout "$LIMIT" "$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{\|^Best model' || true)
    search_counts "$WORK/log" "$models"
    # What a failed run said (the lines of /usr/bin/time are indented).
    local said
    said=$(grep -v '^\s' "$WORK/log" |
        grep -v ' : \|^$\|^(\|^<\|^Options:\|^Residual\|atoms generated\|^Resumptions\|^Atoms generated' |
        head -1 || true)
    printf '  %s\n' "$said"
}

printf '%-30s%10s %10s %10s %8s %10s %8s\n' "instance" "wall" "cpu" "memory" "models" \
    "choices" "depth"
for family in "${FAMILIES[@]}"; do
    case $family in
    queens)
        for n in 6 8 10 12; do
            queens "$n" > "$WORK/queens$n.dl"
            run "queens $n, first" "$WORK/queens$n.dl" -n=1
        done
        ;;
    colour)
        # 2.3 edges per node, rounded.
        for size in "20 46" "40 92" "80 184"; do
            read -r n m <<< "$size"
            colour "$n" "$m" 7 > "$WORK/colour$n.dl"
            run "colour $n nodes, first" "$WORK/colour$n.dl" -n=1
        done
        colour 12 28 7 > "$WORK/colour12.dl"
        run "colour 12 nodes, all" "$WORK/colour12.dl"
        ;;
    guess)
        for n in 20 40 60; do
            guess "$n" 11 > "$WORK/guess$n.dl"
            run "guess $n, first" "$WORK/guess$n.dl" -n=1
            run "guess $n, all" "$WORK/guess$n.dl"
        done
        ;;
    latin)
        latin 4 > "$WORK/latin4.dl"
        run "latin 4, all" "$WORK/latin4.dl"
        for n in 6 7 8; do
            queens "$n" > "$WORK/queens$n.dl"
            run "queens $n, all" "$WORK/queens$n.dl"
        done
        ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
done
