#!/usr/bin/env bash
# Subsumption checking on programs of many rules that subsume nothing, which the check must
# pass over in time linear in the rules. Target: "-OS" and "-ODMS+" each within 3x of the run
# without them, and linear growth from 16k to 64k rules. The families, n rules each:
#  - spread: p{i%1000}(X,Y) :- e(X,Z), q{i}(Z,Y).  q{i}(X,Y) :- e(X,Y).  with the brave query
#    p0(c0,Y)?, run without and with "-OS" (the input check);
#  - reachable: the same with p0 for every p{i%1000}, so that magic sets keep every rule, run
#    with the default magic sets and with "-ODMS+" (the check after magic sets), and in the
#    relevant-data mode (rules in a ".rul" file, e in e.data), which forces "-ODMS+" on, and
#    with "-OODMS" (each new rule compared with the rules made before it);
#  - constants: a(X,c{i}) :- b(X,c{i}).  rules that share every predicate and differ in a
#    constant, without and with "-OS".
#
#   bench/subsumption.sh [path/to/kex] [size ...]        (default: build/kex, 16000 32000 64000)
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 16000 32000 64000 -- "$@"

row() {
    local name=$1
    shift
    printf '%-40s' "$name"
    measure "$WORK/log" "$@"
    printf '\n'
}

echo 'p0(c0,Y)?' > "$WORK/query.kex"
chain_edges e 0 49 c > "$WORK/e.data"
printf '%-40s%10s %10s %10s\n' "instance" "wall" "cpu" "memory"
for n in "${SIZES[@]}"; do
    { chain_edges e 0 49 c; rule_family "$n" 1; } > "$WORK/spread.kex"
    { chain_edges e 0 49 c; rule_family "$n" 0; } > "$WORK/reachable.kex"
    { rule_family "$n" 0; echo 'p0(c0,Y)?'; } > "$WORK/reachable.rul"
    constants "$n" > "$WORK/constants.kex"
    row "spread $n" "$KEX" -silent -brave "$WORK/spread.kex" "$WORK/query.kex"
    row "spread $n -OS" "$KEX" -silent -brave -OS "$WORK/spread.kex" "$WORK/query.kex"
    row "reachable $n" "$KEX" -silent -brave "$WORK/reachable.kex" "$WORK/query.kex"
    row "reachable $n -ODMS+" "$KEX" -silent -brave -ODMS+ "$WORK/reachable.kex" \
        "$WORK/query.kex"
    row "reachable $n relevant-data mode" "$KEX" -silent -brave "$WORK/reachable.rul" \
        "$WORK/e.data"
    row "reachable $n -OODMS" "$KEX" -silent -brave -OODMS "$WORK/reachable.kex" \
        "$WORK/query.kex"
    row "constants $n" "$KEX" -silent "$WORK/constants.kex"
    row "constants $n -OS" "$KEX" -silent -OS "$WORK/constants.kex"
done
