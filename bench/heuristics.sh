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
bench_setup "$KEX"
# Seconds a rule-walk run, and a default run, may take before it is given up (a run given up
# shows status 124).
WALK_LIMIT=${WALK_LIMIT:-60}
DEFAULT_LIMIT=${DEFAULT_LIMIT:-120}

# queens N: one queen per row, none sharing a column or a diagonal.
queens() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) printf "n(%d).\n", i
        print "q(X,Y) v nq(X,Y) :- n(X), n(Y)."
        print "row(X) :- q(X,Y)."
        print ":- n(X), not row(X)."
        print ":- q(X,Y), q(X,Z), Y < Z."
        print ":- q(X,Y), q(Z,Y), X < Z."
        print ":- q(X,Y), q(Z,W), X < Z, #absdiff(X,Z,D), #absdiff(Y,W,D)."
    }'
}

# colour N M SEED: a random graph of N nodes and M distinct edges that a hidden 3-colouring
# allows (each edge joins two nodes of different hidden colours), so it is colourable.
colour() {
    awk -v n="$1" -v m="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) { printf "node(%d).\n", i; hidden[i] = int(rand() * 3) }
        while (k < m) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a == b || hidden[a] == hidden[b]) continue
            if (a > b) { t = a; a = b; b = t }
            if ((a, b) in seen) continue
            seen[a, b] = 1; k++
            printf "edge(%d,%d).\n", a, b
        }
        print "col(X,r) v col(X,g) v col(X,b) :- node(X)."
        print ":- edge(X,Y), col(X,C), col(Y,C)."
    }'
}

# hamilton N M SEED: a random directed graph of N nodes and M distinct arcs that holds a hidden
# Hamiltonian cycle, with the cycle encoding: one arc out of every node, at most one into it,
# and every node reached from node 1.
hamilton() {
    awk -v n="$1" -v m="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) { printf "node(%d).\n", i; p[i] = i }
        for (i = n; i > 1; i--) { j = 1 + int(rand() * i); t = p[i]; p[i] = p[j]; p[j] = t }
        for (i = 1; i <= n; i++) {
            a = p[i]; b = p[i % n + 1]
            seen[a, b] = 1; k++
            printf "arc(%d,%d).\n", a, b
        }
        while (k < m) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a == b || (a, b) in seen) continue
            seen[a, b] = 1; k++
            printf "arc(%d,%d).\n", a, b
        }
        print "start(1)."
        print "in(X,Y) v out(X,Y) :- arc(X,Y)."
        print ":- in(X,Y), in(X,Z), Y < Z."
        print ":- in(X,Y), in(Z,Y), X < Z."
        print "hasout(X) :- in(X,Y)."
        print ":- node(X), not hasout(X)."
        print "reached(X) :- start(X)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
    }'
}

# strategic C P SEED: C companies, P products each made by two of them, and C/2 control
# facts (a company controlled by three others).
strategic() {
    awk -v c="$1" -v p="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= p; i++) {
            x = 1 + int(rand() * c)
            do y = 1 + int(rand() * c); while (y == x)
            printf "prod(%d,%d,%d).\n", i, x, y
        }
        for (i = 1; i <= c / 2; i++) {
            w = 1 + int(rand() * c)
            printf "contr(%d,%d,%d,%d).\n", w, 1 + int(rand() * c), 1 + int(rand() * c),
                   1 + int(rand() * c)
        }
        print "strat(X) v strat(Y) :- prod(P,X,Y)."
        print "strat(W) :- contr(W,X,Y,Z), strat(X), strat(Y), strat(Z)."
    }'
}

# cover N M SEED: a minimum vertex cover of a random graph of N nodes and M distinct edges,
# by a weak constraint.
cover() {
    awk -v n="$1" -v m="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        while (k < m) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a == b) continue
            if (a > b) { t = a; a = b; b = t }
            if ((a, b) in seen) continue
            seen[a, b] = 1; k++
            printf "edge(%d,%d).\n", a, b
        }
        print "in(X) v out(X) :- node(X)."
        print ":- edge(X,Y), out(X), out(Y)."
        print ":~ in(X). [1:1]"
    }'
}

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
        local models choices depth
        models=$("${prefix[@]}" "$KEX" -silent "${extra[@]}" "$@" "$file" 2> /dev/null |
            grep -c '^{\|^Best model' || true)
        choices=$(awk -F': ' '/^Choice Points  / { print $2 }' "$WORK/log")
        depth=$(awk -F': ' '/^Maximum recursion level/ { print $2 }' "$WORK/log")
        printf ' %8s %10s %8s\n' "$models" "${choices:--}" "${depth:--}"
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
        colour 400 920 5 > "$f"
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
