#!/usr/bin/env bash
# Aggregate propagation benchmarks: every node guesses a subset of its K items, and a "#count"
# and a "#sum" per node bound the subset. Each instance is run for its first model ("-n=1");
# the small ones for all of their models. Prints wall time, processor time, peak memory, the
# number of models printed, and the choice points and deepest level that "-stats" reports.
#
#   bench/aggregates.sh [path/to/kex]                 (default: build/kex)
set -euo pipefail

KEX=${1:-build/kex}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

run() {
    local label=$1 file=$2
    shift 2
    printf '%-34s' "$label"
    measure "$WORK/log" "$KEX" -silent -stats "$@" "$file"
    local models
    models=$("$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{' || true)
    search_counts "$WORK/log" "$models"
    echo
}

printf '%-34s%10s %10s %10s %8s %10s %8s\n' "instance" "wall" "cpu" "memory" "models" \
    "choices" "depth"
for size in "10 100" "50 200" "100 500"; do
    read -r n k <<< "$size"
    subsets "$n" "$k" 20 40 $((k * 10)) > "$WORK/s$n.dl"
    run "$n nodes x $k items, first" "$WORK/s$n.dl" -n=1
done
subsets 2 8 2 2 100 > "$WORK/small.dl"
run "2 nodes x 8 items, all" "$WORK/small.dl"
subsets 1 14 3 5 30 > "$WORK/small2.dl"
run "1 node x 14 items, sum, all" "$WORK/small2.dl"
