#!/usr/bin/env bash
# Rewriting benchmarks: wall time, processor time and peak memory of
#  - a join that projection shrinks: p(X) :- q(X,Y), q(X,Z), r(X). with and without "-ORp-";
#  - the relevant-data mode: path rules in a ".rul" file, edge.data (1,000 facts), and with a
#    noise.data of 1,000,000 facts that the rules never use, which must cost nothing.
# For the instantiation instances with and without projection: bench/run.sh --options -ORp-.
#
#   bench/rewrite.sh [path/to/kex]        (default: build/kex)
set -euo pipefail

KEX=${1:-build/kex}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

projection_join > "$WORK/join.kex"

cat > "$WORK/path.rul" <<'RULES'
path(X,Y) :- edge(X,Y).
path(X,Z) :- path(X,Y), edge(Y,Z).
path(1,X)?
RULES
chain_edges edge 1 1000 > "$WORK/edge.data"
noise 1000000 > "$WORK/noise.data"

row() {
    local name=$1
    shift
    printf '%-44s' "$name"
    measure "$WORK/log" "$@"
    printf '\n'
}

printf '%-44s%10s %10s %10s\n' "instance" "wall" "cpu" "memory"
row "join with projection" "$KEX" -silent "$WORK/join.kex"
row "join without projection (-ORp-)" "$KEX" -silent -ORp- "$WORK/join.kex"
row "relevant data: edge.data" "$KEX" -silent -brave "$WORK/path.rul" "$WORK/edge.data"
row "relevant data: edge.data, noise.data" "$KEX" -silent -brave "$WORK/path.rul" \
    "$WORK/edge.data" "$WORK/noise.data"
cp "$WORK/path.rul" "$WORK/path.kex"
row "without the mode: every file read" "$KEX" -silent -brave "$WORK/path.kex" "$WORK/edge.data" \
    "$WORK/noise.data"
