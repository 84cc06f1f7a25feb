#!/usr/bin/env bash
# SQL front-end benchmark: the paths of a chain of N edges (default 1000: N(N+1)/2 = 500,500
# paths) as a recursive SQL view under "-FS", next to the rules the view becomes as a plain
# program: the two rules of the view and the query's rule over it. Both runs compute the same
# atoms; "-FS" prints the query's as tab-separated tuples, the plain run all of them as one
# model. Prints wall time, processor time, peak memory and the number of lines written for each
# of R runs (default 3).
#
#   bench/sql.sh [path/to/kex] [N] [R]        (default: build/kex, 1000, 3)
set -euo pipefail

KEX=${1:-build/kex}
N=${2:-1000}
R=${3:-3}
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"
source "$(dirname "${BASH_SOURCE[0]}")/generators.sh"
bench_setup "$KEX"
need_count N "$N"
need_count R "$R"

chain_edges edge 0 $((N - 1)) n > "$WORK/chain.dl"
cat > "$WORK/path.sql" <<'SQL'
DATALOG SCHEMA edge(src, dst);
WITH RECURSIVE path(src, dst) AS
  (SELECT edge.src, edge.dst FROM edge
   UNION
   SELECT p.src, e.dst FROM path p, edge e WHERE p.dst = e.src)
SELECT path.src, path.dst FROM path;
SQL
cat > "$WORK/path.dl" <<'DL'
path(X,Y) :- edge(X,Y).
path(X,Z) :- path(X,Y), edge(Y,Z).
answer(X,Y) :- path(X,Y).
DL


run() {
    local label=$1
    shift
    printf '%-34s' "$label"
    measure "$WORK/log" "$@"
    printf ' %10s\n' "$("$@" | wc -l)"
}

printf '%-34s%10s %10s %10s %10s\n' "paths of a chain of $N edges" "wall" "cpu" "memory" "lines"
for ((i = 1; i <= R; i++)); do
    run "-FS chain.dl path.sql (run $i)" "$KEX" -silent -FS "$WORK/chain.dl" "$WORK/path.sql"
    run "plain chain.dl path.dl (run $i)" "$KEX" -silent "$WORK/chain.dl" "$WORK/path.dl"
done
