#!/usr/bin/env bash
# Instantiation cost against the size of the program in two dimensions a demanding user tries:
# many predicates (each with one fact and one rule, so each is a component of its own) and deep
# function terms ("-maxfuncnesting=", one nesting level per semi-naive iteration). Both should
# grow linearly: compare the small and the large instance of each pair.
#
#   bench/scale.sh [path/to/kex]        (default: build/kex)
#
# Output goes to /dev/null; the deep-nesting run prints no p atoms ("-filter=q"), whose text
# alone grows with the square of the depth.
set -euo pipefail

KEX=${1:-build/kex}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"


run() {
    local name=$1 target=$2 file=$3
    shift 3
    printf '%-36s' "$name"
    measure "$file.time" "$KEX" -silent "$@" "$file"
    printf '   target %s\n' "$target"
}

predicates 10000 > "$WORK/p10k.kex"
predicates 100000 > "$WORK/p100k.kex"
echo 'p(a). p(f(X)) :- p(X).' > "$WORK/deep.kex"

printf '%-36s%10s %10s %10s\n' "instance" "wall" "cpu" "memory"
run "predicates, 10000" "linear" "$WORK/p10k.kex"
run "predicates, 100000" "3 s" "$WORK/p100k.kex"
run "nesting, 20000 levels" "linear" "$WORK/deep.kex" -filter=q -maxfuncnesting=20000
run "nesting, 200000 levels" "2 s" "$WORK/deep.kex" -filter=q -maxfuncnesting=200000
