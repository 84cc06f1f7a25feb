#!/usr/bin/env bash
# Benchmarks of recursive programs, where unfounded-set propagation does the work: each
# instance runs with the default options and with "--noGUS" (loops left to the model check),
# for its first model ("-n=1") and, where the count stays small, for all of its models. Prints
# wall time, processor time, peak memory, the number of models printed, and the choice points
# and deepest level that "-stats" reports.
#
#   bench/unfounded.sh [path/to/kex] [family ...]     (default: build/kex, every family)
#
# Families:
#   hamilton   Hamiltonian cycles of random graphs (a hidden cycle plus random arcs),
#              reachability through reached(Y) :- reached(X), in(X,Y): 250 nodes and 1,000
#              arcs for the first model, 18 nodes and 54 arcs for all of them.
#   reach      reachability with a choice of edges over random graphs (a hidden path plus two
#              random edges per node) of 500, 1,000 and 10,000 nodes for the first model; a
#              chain of 10,000 nodes with 6 back edges (64 models) for all of them.
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then FAMILIES=(hamilton reach); fi
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

# run LABEL FILE [OPTIONS...]: one measured run and its search counts.
run() {
    local label=$1 file=$2
    shift 2
    printf '%-34s' "$label"
    measure "$WORK/log" timeout 600 "$KEX" -silent -stats "$@" "$file"
    local models
    models=$(timeout 600 "$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{' || true)
    search_counts "$WORK/log" "$models"
    echo
}

# both LABEL FILE [OPTIONS...]: the run with and without unfounded sets.
both() {
    local label=$1 file=$2
    shift 2
    run "$label" "$file" "$@"
    run "$label --noGUS" "$file" --noGUS "$@"
}

printf '%-34s%10s %10s %10s %8s %10s %8s\n' "instance" "wall" "cpu" "memory" "models" \
    "choices" "depth"
for family in "${FAMILIES[@]}"; do
    case $family in
    hamilton)
        hamilton 250 1000 5 loop > "$WORK/ham250.dl"
        both "hamilton 250/1000, first" "$WORK/ham250.dl" -n=1
        hamilton 18 54 5 loop > "$WORK/ham18.dl"
        both "hamilton 18/54, all" "$WORK/ham18.dl"
        ;;
    reach)
        for n in 500 1000 10000; do
            reach "$n" 3 > "$WORK/reach$n.dl"
            both "reach $n, first" "$WORK/reach$n.dl" -n=1
        done
        back_edge_chain 10000 6 > "$WORK/chain.dl"
        both "chain 10000 (64 models), all" "$WORK/chain.dl" -filter=reached
        ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
done
