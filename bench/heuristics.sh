#!/usr/bin/env bash
# Branching benchmarks: generated instances that the look-ahead heuristics decide, each run with
# the default look-ahead and with the rule walk ("-OH-") for comparison. Prints wall time,
# processor time, peak memory, the models printed, and the choice points and the deepest level
# that "-stats" reports. The target beside each instance is the wall time it should stay under
# with the default settings.
#
#   bench/heuristics.sh [path/to/kex] [instance ...]      (default: build/kex, every instance)
#   WALK_LIMIT=s DEFAULT_LIMIT=s bench/heuristics.sh ...   (time limits, default 60 s and 120 s)
#
# Instances: queens32 colour400 hamilton250 strategic3000 cover55 queens10all hamilton18all
#
# The instances are deterministic (fixed seeds), so figures compare across builds.
set -euo pipefail

KEX=${1:-build/kex}
shift || true
INSTANCES=("$@")
if [[ ${#INSTANCES[@]} -eq 0 ]]; then
    INSTANCES=(queens32 colour400 hamilton250 strategic3000 cover55 queens10all hamilton18all)
fi
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
# Seconds a rule-walk run, and a default run, may take before it is given up (a run given up
# shows status 124).
WALK_LIMIT=${WALK_LIMIT:-60}
DEFAULT_LIMIT=${DEFAULT_LIMIT:-120}

# run LABEL TARGET FILE [OPTIONS...]: the default run and the rule walk, with their counts.
run() {
    local label=$1 target=$2 file=$3
    shift 3
    for mode in default walk; do
        local extra=() prefix=(timeout "$DEFAULT_LIMIT")
        if [[ $mode == walk ]]; then
            extra=(-OH-)
            prefix=(timeout "$WALK_LIMIT")
        fi
        printf '%-26s %-8s %7s' "$label" "$mode" "$target"
        measure "$WORK/log" "${prefix[@]}" "$KEX" -silent -stats "${extra[@]}" "$@" "$file"
        local models
        models=$("${prefix[@]}" "$KEX" -silent "${extra[@]}" "$@" "$file" 2> /dev/null |
            grep -c '^{\|^Best model' || true)
        search_counts "$WORK/log" "$models"
        echo
    done
}

printf '%-26s %-8s %7s%10s %10s %10s %8s %10s %8s\n' "instance" "branch" "target" "wall" \
    "cpu" "memory" "models" "choices" "depth"
for instance in "${INSTANCES[@]}"; do
    f="$WORK/$instance.dl"
    case $instance in
    queens32)
        queens 32 > "$f"
        run "queens 32, first" 0.8s "$f" -n=1
        ;;
    colour400)
        colour 400 920 5 hidden > "$f"
        run "colour 400/920, first" 0.5s "$f" -n=1
        ;;
    hamilton250)
        hamilton 250 1000 3 > "$f"
        run "hamilton 250/1000, first" 0.3s "$f" -n=1
        ;;
    strategic3000)
        strategic 3000 6000 9 > "$f"
        run "strategic 3000/6000, first" 0.3s "$f" -n=1
        ;;
    cover55)
        cover 55 110 4 > "$f"
        run "cover 55/110, optimum" 1.0s "$f" -n=1
        ;;
    queens10all)
        queens 10 > "$f"
        run "queens 10, all 724" 0.3s "$f"
        ;;
    hamilton18all)
        hamilton 18 54 2 > "$f"
        run "hamilton 18/54, all" 0.2s "$f"
        ;;
    *)
        echo "unknown instance $instance" >&2
        exit 1
        ;;
    esac
done
