# Sourced by the benchmark scripts.

# Checks that the kex binary and /usr/bin/time exist, and makes the scratch folder WORK, removed
# at exit.
bench_setup() {
    if [[ ! -f $1 || ! -x $1 ]]; then
        echo "no kex binary at $1 (build first, or pass its path)" >&2
        exit 1
    fi
    if [[ ! -x /usr/bin/time ]]; then
        echo "/usr/bin/time is missing (apt-get install time)" >&2
        exit 1
    fi
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
}

# need_count NAME VALUE: stops unless VALUE, an argument named NAME, is a whole number (sizes go
# to awk loops and to shell arithmetic, where anything else would loop or be evaluated).
need_count() {
    if [[ ! $2 =~ ^(0|[1-9][0-9]{0,17})$ ]]; then
        echo "$1 must be a whole number (digits, no leading zero), not \"$2\"" >&2
        exit 1
    fi
}

# sizes_or DEFAULT... -- ARG...: SIZES becomes the sizes given on the command line, each a whole
# number, or the defaults when none is given.
sizes_or() {
    local defaults=()
    while [[ $1 != -- ]]; do
        defaults+=("$1")
        shift
    done
    shift
    SIZES=("$@")
    if [[ ${#SIZES[@]} -eq 0 ]]; then SIZES=("${defaults[@]}"); fi
    local n
    for n in "${SIZES[@]}"; do need_count size "$n"; done
}

# One measured run: prints wall, cpu and memory columns, and a note on a failed run.
measure() {
    local log=$1
    shift
    local status=0
    /usr/bin/time -v "$@" > /dev/null 2> "$log" || status=$?
    local wall cpu mem
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$log")
    cpu=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.2f s", u + s }' "$log")
    mem=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f MB", $2 / 1024 }' "$log")
    printf '%10s %10s %10s' "$wall" "$cpu" "$mem"
    if [[ $status -ne 0 ]]; then printf ' (status %d)' "$status"; fi
}

# search_counts LOG MODELS: the columns of a search run: MODELS, the models it printed, and the
# choice points and the deepest level of the "-stats" in LOG ("-" where the run printed none).
search_counts() {
    local choices depth
    choices=$(awk -F': ' '/^Choice Points  / { print $2 }' "$1")
    depth=$(awk -F': ' '/^Maximum recursion level/ { print $2 }' "$1")
    printf ' %8s %10s %8s' "$2" "${choices:--}" "${depth:--}"
}
