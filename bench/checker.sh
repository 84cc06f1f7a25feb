#!/usr/bin/env bash
# Model-check benchmarks: disjunctive programs with head cycles, where every candidate needs
# the inner check. Each instance runs for its first model ("-n=1") and for all models, under
# the default strategy and under "-OMm=1", "-OMm=5" and "-OMm=9". Prints wall time,
# processor time, peak memory, the models printed, the candidates and model checks that
# "-stats++" reports, and the worst single check, the worst inner check and the most atoms
# handed to one inner check.
#
#   bench/checker.sh [path/to/kex] [family ...]        (default: build/kex, every family)
#
# Families:
#   qbf        exists X forall Y: a random DNF over X and Y with 3 literals a term, encoded
#              with the saturation of Y (every candidate has a head cycle through w)
#   companies  strategic companies: products made by one of two companies, companies
#              controlled by three others; the strategic sets are the minimal ones
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
FAMILIES=("$@")
if [[ ${#FAMILIES[@]} -eq 0 ]]; then FAMILIES=(qbf companies); fi
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"

# run LABEL FILE [OPTIONS...]: one measured run and its check counts.
run() {
    local label=$1 file=$2
    shift 2
    printf '%-32s' "$label"
    measure "$WORK/log" "$KEX" -silent -stats++ "$@" "$file"
    local models candidates checks worst inner atoms
    models=$("$KEX" -silent "$@" "$file" 2> /dev/null | grep -c '^{' || true)
    candidates=$(awk -F': ' '/^Answer set candidates/ { print $2 }' "$WORK/log")
    checks=$(awk -F': ' '/^Total model checks/ { print $2 }' "$WORK/log")
    worst=$(awk -F': ' '/^Worst single MC time/ { print $2 }' "$WORK/log")
    inner=$(awk -F': ' '/^Worst single inner MC time/ { print $2 }' "$WORK/log")
    atoms=$(awk -F': ' '/^Max. atoms for inner MC/ { print $2 }' "$WORK/log")
    printf ' %7s %9s %8s %11s %11s %6s\n' "$models" "${candidates:--}" "${checks:--}" \
        "${worst:--}" "${inner:--}" "${atoms:--}"
}

# every LABEL FILE [OPTIONS...]: the run under each strategy.
every() {
    local label=$1 file=$2
    shift 2
    for mode in 0 1 5 9; do
        run "$label, -OMm=$mode" "$file" "-OMm=$mode" "$@"
    done
}

printf '%-32s%10s %10s %10s %7s %9s %8s %11s %11s %6s\n' "instance" "wall" "cpu" "memory" \
    "models" "cands" "checks" "worst MC" "worst inner" "atoms"
for family in "${FAMILIES[@]}"; do
    case $family in
    qbf)
        for size in "20 8 35" "30 8 50" "40 10 70" "80 12 150"; do
            read -r nx ny terms <<< "$size"
            qbf "$nx" "$ny" "$terms" 5 > "$WORK/qbf$nx.dl"
            every "qbf $nx/$ny/$terms, first" "$WORK/qbf$nx.dl" -n=1
        done
        qbf 14 6 30 5 > "$WORK/qbf14.dl"
        every "qbf 14/6/30, all" "$WORK/qbf14.dl"
        ;;
    companies)
        for n in 40 80 160; do
            companies "$n" 3 > "$WORK/companies$n.dl"
            every "companies $n, first" "$WORK/companies$n.dl" -n=1
        done
        companies 16 3 > "$WORK/companies16.dl"
        every "companies 16, all" "$WORK/companies16.dl"
        ;;
    *)
        echo "unknown family $family" >&2
        exit 1
        ;;
    esac
done
