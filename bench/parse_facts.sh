#!/usr/bin/env bash
# Reading speed: the time kex spends reading a program of N binary facts (default 1,000000),
# as its statistics report it ("Parsing", which also covers the program completion after
# reading). Usage: bench/parse_facts.sh [path/to/kex] [N] [sorted|random]
set -euo pipefail
kex=${1:-build/kex}
n=${2:-1000000}
order=${3:-sorted}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$order" = random ]; then
  awk -v n="$n" 'BEGIN { srand(1); for (i = 0; i < n; i++) printf "edge(%d,%d).\n", int(rand() * n), int(rand() * n) }' > "$work/facts.lp"
else
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "edge(%d,%d).\n", i, i + 1 }' > "$work/facts.lp"
fi
for run in 1 2 3; do
  "$kex" -silent -stats++ "$work/facts.lp" 2>&1 >/dev/null | grep '^Parsing' || true
done
