#!/usr/bin/env bash
# The share of the search's work that ranking the look-ahead candidates takes: instructions
# under callgrind, in the candidate cache's insertion and in keeping a fill's items for its
# level, against the whole run. The programs are those where every fill looks ahead on every
# candidate and the candidates tie: groups of four atoms with a #count, and independent choices
# with a weak constraint each, on one level and on a level each. First answer, or the optimum.
#
#   bench/ranking.sh [path/to/kex] [n ...]       (default: build/kex, n = 500 1000)
#
# Needs valgrind. The function names are those of the current sources and of the builds before
# the ranking by keys (insertIntoCache), so that a run of each compares the two.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
sizes_or 500 1000 -- "$@"
if ! command -v valgrind > /dev/null || ! command -v callgrind_annotate > /dev/null; then
    echo "valgrind with callgrind_annotate is needed" >&2
    exit 1
fi

# share FILE: total instructions, and the part inside the ranking functions (inclusive).
share() {
    valgrind --tool=callgrind --callgrind-out-file="$WORK/cg" "$KEX" -silent -n=1 "$1" \
        > /dev/null 2>&1 || true
    callgrind_annotate --inclusive=yes --threshold=100 "$WORK/cg" 2> /dev/null | awk '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /RANKED_ITEMS::insert\(|HeuristicPT::insertIntoCache\(|HeuristicPT::keep\(/ {
            gsub(",", "", $1); ranking += $1
        }
        END { printf " %16.0f %16.0f %8.1f%%", total, ranking, (total > 0 ? 100 * ranking / total : 0) }'
}

printf '%-26s %16s %16s %9s\n' "instance" "instructions" "ranking" "share"
for n in "${SIZES[@]}"; do
    count_groups "$n" > "$WORK/groups$n.kex"
    levels "$n" 0 > "$WORK/one$n.kex"
    levels "$n" 1 > "$WORK/levels$n.kex"
    for instance in groups one levels; do
        case $instance in
        groups) label="groups with #count $n" ;;
        one) label="weighted, one level $n" ;;
        levels) label="weighted, $n levels" ;;
        esac
        printf '%-26s' "$label"
        share "$WORK/$instance$n.kex"
        echo
    done
done
