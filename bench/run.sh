#!/usr/bin/env bash
# Instantiation benchmarks: generates each instance, runs "kex -silent" on it (output to
# /dev/null) and prints wall time, processor time (user and system) and peak memory as
# /usr/bin/time -v reports them. On a shared machine the processor time varies less.
#
#   bench/run.sh [--check] [--options "OPTS"] [path/to/kex]        (default: build/kex)
#
# Each instance runs twice: with backjumping (the default) and with the chronological body walk
# of the grounder (kex-chronological, which the test build puts beside kex), the reference it is
# measured against.
# With --check, the residual programs ("-instantiate") of the two walks are also compared, as
# sets of lines, and a difference is reported. With --options, every run also gets those
# options (for example "-ORp-" to measure an instance without projection).
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

CHECK=0
EXTRA=()
while [[ ${1:-} == --* ]]; do
    case $1 in
    --check) CHECK=1; shift ;;
    --options) read -r -a EXTRA <<< "$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 1 ;;
    esac
done
KEX=${1:-build/kex}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
KEX=$(cd "$(dirname "$KEX")" && pwd)/$(basename "$KEX")
CHRONO=$(dirname "$KEX")/kex-chronological
if [[ ! -x $CHRONO ]]; then
    echo "no kex-chronological beside $KEX (build with the tests)" >&2
    exit 1
fi

run() {
    local name=$1 target=$2 file=$3
    shift 3
    printf '%-32s' "$name"
    measure "$file.time" "$KEX" -silent "${EXTRA[@]}" "$@" "$file"
    printf '  |'
    measure "$file.ctime" "$CHRONO" -silent "${EXTRA[@]}" "$@" "$file"
    printf '   target %s\n' "$target"
    if [[ $CHECK -eq 1 ]]; then
        "$KEX" -silent -instantiate "$file" | sort -u > "$file.bj"
        "$CHRONO" -silent -instantiate "$file" | sort -u > "$file.ch"
        if ! cmp -s "$file.bj" "$file.ch"; then
            echo "  the residual programs of the two walks differ" >&2
        fi
    fi
}

closure_chain 1001 > "$WORK/chain.kex"
closure 2000 4000 11 > "$WORK/closure.kex"
triangles 20000 200000 12 > "$WORK/triangles.kex"
colouring 100000 200000 13 > "$WORK/colouring.kex"
colouring 120000 240000 13 > "$WORK/colouring120.kex"
degrees 100000 1000000 14 > "$WORK/degrees.kex"
hubs 100000 1000000 14 > "$WORK/hubs.kex"

printf '%-32s%32s  |%32s\n' "" "backjumping" "chronological walk"
printf '%-32s%10s %10s %10s  |%10s %10s %10s\n' "instance" "wall" "cpu" "memory" "wall" "cpu" \
    "memory"
run "closure, chain of 1000 edges" "1.0 s, 80 MB" "$WORK/chain.kex"
run "closure, random 2000/4000" "6 s, 300 MB" "$WORK/closure.kex"
run "triangles, random 20000/200000" "1.0 s" "$WORK/triangles.kex"
run "3-colouring 100000/200000" "3 s, 150 MB" "$WORK/colouring.kex" -instantiate
run "3-colouring 120000/240000" "75 MiB" "$WORK/colouring120.kex" -instantiate
run "degrees 100000/1000000" "5 s, 300 MB" "$WORK/degrees.kex"
run "degrees > 14, 100000/1000000" "5 s, 300 MB" "$WORK/hubs.kex"
