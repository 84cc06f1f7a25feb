#!/usr/bin/env bash
# Reading speed: the time kex spends reading a program of N binary facts (default 1,000000),
# as its statistics report it ("Parsing", which also covers the program completion after
# reading), in three runs. The facts are a chain edge(i,i+1), or random pairs of numbers below N.
#
#   bench/parse_facts.sh [path/to/kex] [N] [sorted|random]      (default: build/kex, 1000000, sorted)
set -euo pipefail

KEX=${1:-build/kex}
N=${2:-1000000}
ORDER=${3:-sorted}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
need_count N "$N"

if [[ $ORDER == random ]]; then
    random_pairs "$N" 1 > "$WORK/facts.lp"
else
    chain_edges edge 0 $((N - 1)) > "$WORK/facts.lp"
fi
for _ in 1 2 3; do
    "$KEX" -silent -stats++ "$WORK/facts.lp" 2>&1 > /dev/null | grep '^Parsing' || true
done
