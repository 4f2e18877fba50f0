#!/usr/bin/env bash
# Every bench's results in one PostgreSQL database, against a real server that this test
# starts itself (initdb into a temporary folder, the server on a Unix socket in it, no TCP,
# run by an unprivileged user the test creates, since tests run as root):
#   - two benches (two host names, each run in a UTS namespace of its own, two results
#     folders) each run cadencemeter against n7sim, and cadencemeter-load loads their tables,
#     one with --bench and PGHOST/PGDATABASE, one by its host name, through a service file
#     and a password file as a role that may only read and add rows;
#   - loaded again, nothing is added; after more runs only the new rows are;
#   - row counts and typed values, checked with psql against the CSV tables;
#   - the database's tables have every column the program writes;
#   - loads that fail (a broken row, an unknown column, a row that breaks a key after other
#     rows went in) leave the database as it was, say what failed, and end with status 1;
#   - the README's queries: the latest run of every bench and type, a type's rate at each
#     baud across benches, and compare_runs(), which must agree with cadencemeter-compare.
#
#   tests/postgres/results_db_test.sh [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
schema="$source_dir/doc/results_tables_postgresql.sql"
loader="$build/cadencemeter-load"
compare="$build/cadencemeter-compare"

failures=0
fail() {
  echo "postgres: $*" >&2
  exit 1
}
check() {  # check WHAT GOT EXPECTED
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: got '$2', expected '$3'" >&2
    failures=$((failures + 1))
  fi
}

# ---- what the test needs --------------------------------------------------------------------

[ "$(id -u)" = 0 ] ||
  fail "needs root: it creates an unprivileged user to run the server and gives each bench a host name of its own (unshare --uts)"
export PATH="$PATH:/usr/sbin:/sbin"
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ ! -x "$pg_bin/initdb" ]; then pg_bin="$(dirname "$(command -v initdb 2>/dev/null || echo /none/initdb)")"; fi
[ -x "$pg_bin/initdb" ] && [ -x "$pg_bin/pg_ctl" ] ||
  fail "no PostgreSQL server (initdb, pg_ctl): apt-get install postgresql (scripts/ensure_tools.sh installs it)"
command -v psql >/dev/null 2>&1 || fail "psql is missing: apt-get install postgresql-client"
for tool in unshare runuser useradd setsid; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (util-linux, passwd)"
done
for program in "$build/cadencemeter" "$build/n7sim" "$loader" "$compare"; do
  [ -x "$program" ] || fail "$program is missing: build first"
done

# ---- the server -----------------------------------------------------------------------------

user=cadence-pg
# Made once and kept (a second instance of the test may be using it).
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
  id "$user" >/dev/null 2>&1 || fail "cannot create the server's user $user"
work="$(mktemp -d /tmp/cadence-pg.XXXXXX)"
chmod 755 "$work"
started=0
cleanup() {
  if [ $started = 1 ]; then
    runuser -u "$user" -- "$pg_bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
install -d -o "$user" -m 700 "$work/data"
install -d -o "$user" -m 755 "$work/socket"
runuser -u "$user" -- "$pg_bin/initdb" -D "$work/data" -U lab_admin --auth=trust -E UTF8 \
  >"$work/initdb.log" 2>&1 || fail "initdb failed: $(tail -n 5 "$work/initdb.log")"
cat >>"$work/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$work/socket'
fsync = off
EOF
# The loading role signs in with a password; everyone else on the socket is trusted.
sed -i '/^local/i local all bench_loader scram-sha-256' "$work/data/pg_hba.conf"
runuser -u "$user" -- "$pg_bin/pg_ctl" -D "$work/data" -l "$work/data/server.log" -w start >/dev/null ||
  fail "the server did not start: $(tail -n 5 "$work/data/server.log")"
started=1

export PGHOST="$work/socket" PGUSER=lab_admin PGDATABASE=lab
sql() { psql -X -q -At -v ON_ERROR_STOP=1 "$@"; }
sql -d postgres -c "CREATE DATABASE lab" >/dev/null
sql -f "$schema" >/dev/null || fail "the schema did not load"
PGOPTIONS="-c client_min_messages=warning" sql -f "$schema" >/dev/null ||
  fail "the schema did not load a second time"
sql -c "CREATE ROLE bench_loader LOGIN PASSWORD 'loader-secret'" \
  -c "GRANT SELECT, INSERT ON windows, runs TO bench_loader" >/dev/null
cat >"$work/pg_service.conf" <<EOF
[lab]
host=$work/socket
dbname=lab
user=bench_loader
EOF
echo "*:*:lab:bench_loader:loader-secret" >"$work/pgpass"
chmod 600 "$work/pgpass"
echo "server: $("$pg_bin/postgres" --version) on $work/socket"

# ---- two benches ----------------------------------------------------------------------------

# on_bench NAME COMMAND...: runs COMMAND with the host name NAME.
on_bench() { unshare --uts bash -c 'hostname "$1" && shift && exec "$@"' - "$@"; }
bench_run() {  # bench_run BENCH TYPE STEPS TURNAROUND MODE
  on_bench "$1" "$here/../support/simulated_run.sh" "$build" "$work/$1" "$2" "$3" "$4" "$5"
}
# Bench B loads as the loading role, through the service file and the password file.
as_loader() {
  env -u PGHOST -u PGUSER -u PGDATABASE PGSERVICEFILE="$work/pg_service.conf" PGSERVICE=lab \
    PGPASSFILE="$work/pgpass" "$@"
}
load_a() { "$loader" --bench benchA "$work/benchA"; }
load_b() {
  as_loader unshare --uts bash -c 'hostname "$1" && shift && exec "$@"' - benchB "$loader" "$work/benchB"
}
fingerprint() {
  sql -c "SELECT md5(coalesce(string_agg(w::text, '|' ORDER BY w::text), ''))
            || md5(coalesce((SELECT string_agg(r::text, '|' ORDER BY r::text) FROM runs r), ''))
          FROM windows w"
}
windows_csv() { echo "$work/$1/n7cadenc-windows.csv"; }
runs_csv() { echo "$work/$1/n7cadenc-runs.csv"; }
# csv_column FILE NAME: the column NAME of every row (these tables quote no field before
# the settings column, the only one with commas, so a plain split serves the ones read).
csv_column() {
  awk -F, -v name="$2" 'NR == 1 { sub(/\r$/, ""); for (i = 1; i <= NF; i++) if ($i == name) c = i; next }
    c { print $c }' "$1"
}
rows() { echo $(($(wc -l <"$1") - 1)); }

# Both benches at once, so their runs may well start in the same second: the host tells
# them apart. Bench B starts a moment later, so its run is the later one wherever starts
# are finer than seconds. Bench A's module answers at once, bench B's 3 ms later.
bench_run benchA 50 2 0 y &
a=$!
sleep 0.3
bench_run benchB 50 2 3 y &
b=$!
wait $a || fail "bench A's run failed"
wait $b || fail "bench B's run failed"
a1="$(csv_column "$(runs_csv benchA)" run_start | tail -n 1)"
b1="$(csv_column "$(runs_csv benchB)" run_start | tail -n 1)"
echo "runs: benchA $a1, benchB $b1"

out="$(load_a)" || fail "loading bench A failed: $out"
echo "$out"
if head -n 1 "$(windows_csv benchA)" | grep -q '^run_start,host,'; then has_host=1; else has_host=0; fi
if [ $has_host = 0 ]; then
  check "a table without host column is said to be the bench's" \
    "$(grep -c "has no host column: its rows are bench benchA's" <<<"$out")" 2
fi
check "bench A's first load adds every row" "$(tail -n 1 <<<"$out")" \
  "cadencemeter-load: 10 window rows read, 10 new; 1 run rows read, 1 new"
out="$(load_b)" || fail "loading bench B failed: $out"
check "bench B's first load, by its host name as the loading role, adds every row" \
  "$(tail -n 1 <<<"$out")" "cadencemeter-load: 10 window rows read, 10 new; 1 run rows read, 1 new"
check "rows of each bench" "$(sql -c "SELECT string_agg(host || ' ' || n, ', ' ORDER BY host)
  FROM (SELECT host, count(*) AS n FROM windows GROUP BY host) AS c")" "benchA 10, benchB 10"
check "runs of each bench" "$(sql -c "SELECT string_agg(host || ' ' || run_start, ', ' ORDER BY host)
  FROM runs WHERE run_start IN ('$a1'::timestamptz, '$b1'::timestamptz)")" \
  "$(sql -c "SELECT 'benchA ' || '$a1'::timestamptz || ', benchB ' || '$b1'::timestamptz")"

# Loaded again: nothing new, nothing twice.
before="$(fingerprint)"
out="$(load_a)" || fail "loading bench A again failed: $out"
check "bench A loaded again adds nothing" "$(tail -n 1 <<<"$out")" \
  "cadencemeter-load: 10 window rows read, 0 new; 1 run rows read, 0 new"
out="$(load_b)" || fail "loading bench B again failed: $out"
check "bench B loaded again adds nothing" "$(tail -n 1 <<<"$out")" \
  "cadencemeter-load: 10 window rows read, 0 new; 1 run rows read, 0 new"
check "the database after loading twice" "$(fingerprint)" "$before"
if [ $has_host = 1 ]; then
  # A table with a host column keeps its names whatever --bench says.
  out="$("$loader" --bench elsewhere "$work/benchA")" || fail "loading with --bench elsewhere failed: $out"
  check "a table's own host names win over --bench" "$(sql -c "SELECT count(*) FROM windows WHERE host = 'elsewhere'")" 0
  check "its host column holds the bench's host name" "$(csv_column "$(windows_csv benchA)" host | sort -u)" benchA
fi

# ---- typed values ---------------------------------------------------------------------------

check "column types" "$(sql -c "SELECT pg_typeof(run_start) || ', ' || pg_typeof(baud) || ', ' ||
  pg_typeof(rate_per_s) || ', ' || pg_typeof(exchanges) FROM windows LIMIT 1")" \
  "timestamp with time zone, integer, double precision, bigint"
largest="$(csv_column "$(windows_csv benchA)" rate_per_s | sort -g | tail -n 1)"
check "bench A's largest rate, compared as a number, is the table's own" \
  "$(sql -c "SELECT max(rate_per_s) = $largest FROM windows WHERE host = 'benchA'")" t
check "the rates add up to the tables' sums" \
  "$(sql -c "SELECT round(sum(rate_per_s)::numeric, 3) FROM windows WHERE host = 'benchB'")" \
  "$(csv_column "$(windows_csv benchB)" rate_per_s | awk '{ s += $1 } END { printf "%.3f", s }')"
check "empty counters are NULL (a pseudo-terminal keeps none), the exchange times are not" \
  "$(sql -c "SELECT count(*) || ' ' || count(frame_errors) || ' ' || count(breaks) || ' ' ||
    count(exchange_p50_ms) || ' ' || count(mark) FROM windows")" "20 0 0 20 0"
check "sum of exchanges" "$(sql -c "SELECT sum(exchanges) FROM windows WHERE host = 'benchA'")" \
  "$(csv_column "$(windows_csv benchA)" exchanges | awk '{ s += $1 } END { print s }')"
check "a run's facts, typed" "$(sql -c "SELECT module_type || ' ' || ending || ' ' || error_counters
  || ' ' || (latency_timer_ms IS NULL) || ' ' || first_window_baud_read_back || ' ' || pg_typeof(settings)
  FROM runs WHERE host = 'benchA'")" "50 completed false true 19200 text"

# ---- the schema covers every column the program writes ----------------------------------------

for kind in windows runs; do
  file="$work/benchA/n7cadenc-$kind.csv"
  written="$(head -n 1 "$file" | tr -d '\r' | tr ',' '\n' | sort)"
  known="$(sql -c "SELECT column_name FROM information_schema.columns
    WHERE table_schema = 'public' AND table_name = '$kind'" | sort)"
  check "every column of the $kind table is a column of the database's" \
    "$(comm -23 <(echo "$written") <(echo "$known") | tr '\n' ' ')" ""
done

# ---- loads that fail leave the database as it was ----------------------------------------------

# More runs: bench A once more at 19200 alone, bench B a module of another type.
bench_run benchA 50 1 0 n &
a=$!
bench_run benchB 21 1 3 n &
b=$!
wait $a || fail "bench A's second run failed"
wait $b || fail "bench B's second run failed"
a2="$(csv_column "$(runs_csv benchA)" run_start | tail -n 1)"
b2="$(csv_column "$(runs_csv benchB)" run_start | tail -n 1)"

# expect_failure NAME STATUS MESSAGE FOLDER: loading FOLDER fails with STATUS, says MESSAGE
# on stderr, and leaves the database as it was.
expect_failure() {
  local name=$1 status=$2 message=$3 folder=$4 got=0
  before="$(fingerprint)"
  "$loader" --bench benchA "$folder" >"$work/fail.out" 2>"$work/fail.err" || got=$?
  check "$name: status" "$got" "$status"
  check "$name: says what failed" "$(grep -c -F -- "$message" "$work/fail.err")" 1
  check "$name: the database is as it was" "$(fingerprint)" "$before"
  sed 's/^/    /' "$work/fail.err"
}
broken() {  # broken NAME: a copy of bench A's grown tables to break
  rm -rf "$work/$1" && cp -r "$work/benchA" "$work/$1" && echo "$work/$1"
}
folder="$(broken broken-rate)"
windows="$folder/n7cadenc-windows.csv"
last=$(($(wc -l <"$windows")))
rate_column=$(head -n 1 "$windows" | tr ',' '\n' | grep -n '^rate_per_s$' | cut -d: -f1)
awk -F, -v OFS=, -v row="$last" -v c="$rate_column" 'NR == row { $c = "fast" } { print }' "$windows" >"$windows.new"
mv "$windows.new" "$windows"
expect_failure "a rate that is no number, in the last row" 1 \
  "failed while loading $windows (psql's message above); nothing was loaded" "$folder"
check "  psql names the row and column" "$(grep -c "COPY stage_windows, line $last, column rate_per_s: \"fast\"" "$work/fail.err")" 1

folder="$(broken broken-key)"
runs="$folder/n7cadenc-runs.csv"
# The last run's start left empty: its window rows are added first, then its run breaks
# the key, so the window rows must go again.
awk -F, -v OFS=, -v row="$(wc -l <"$runs")" 'NR == row { $1 = "" } { print }' "$runs" >"$runs.new"
mv "$runs.new" "$runs"
expect_failure "a run without its start, after new window rows went in" 1 \
  "failed while adding the new run rows" "$folder"
check "  the new windows are not there" "$(sql -c "SELECT count(*) FROM windows WHERE run_start = '$a2'")" 0

folder="$(broken unknown-column)"
sed -i '1s/,mark/,remark/' "$folder/n7cadenc-windows.csv"
expect_failure "a column the database does not know" 1 \
  "failed while loading $folder/n7cadenc-windows.csv" "$folder"
check "  psql names the column" "$(grep -c 'column "remark" of relation "stage_windows" does not exist' "$work/fail.err")" 1

folder="$(broken no-column-name)"
sed -i '1s/,mark/,"mark); DROP TABLE runs; --"/' "$folder/n7cadenc-windows.csv"
expect_failure "a header field that is no column name" 2 "which is no column name" "$folder"

before="$(fingerprint)"
status=0
as_loader env -u PGPASSFILE setsid -w "$loader" --bench benchA "$work/benchA" \
  >"$work/fail.out" 2>"$work/fail.err" </dev/null || status=$?
check "without the password file the load fails at once" "$status" 1
check "  and says so" "$(grep -c "could not begin the load" "$work/fail.err")" 1
check "  the database is as it was" "$(fingerprint)" "$before"

# ---- only what is new -----------------------------------------------------------------------------

out="$(load_a)" || fail "loading bench A's grown tables failed: $out"
check "bench A's grown tables add only the new run" "$(tail -n 1 <<<"$out")" \
  "cadencemeter-load: 15 window rows read, 5 new; 2 run rows read, 1 new"
out="$(load_b)" || fail "loading bench B's grown tables failed: $out"
b2_windows=$(($(rows "$(windows_csv benchB)") - 10))
check "bench B's grown tables add only the new run" "$(tail -n 1 <<<"$out")" \
  "cadencemeter-load: $((10 + b2_windows)) window rows read, $b2_windows new; 2 run rows read, 1 new"
check "every row of both benches' tables, once" "$(sql -c "SELECT count(*) FROM windows") $(sql -c "SELECT count(*) FROM runs")" \
  "$(($(rows "$(windows_csv benchA)") + $(rows "$(windows_csv benchB)"))) 4"

# ---- the README's queries -------------------------------------------------------------------------

# readme_query NAME: the SQL of the README's block that follows <!-- query: NAME -->.
readme_query() {
  awk -v name="<!-- query: $1 -->" '$0 == name { on = 1; next }
    on && /^```sql/ { inside = 1; next } inside && /^```/ { exit } inside { print }' "$source_dir/README.md"
}
for name in latest across compare; do
  [ -n "$(readme_query "$name")" ] || fail "the README holds no query '$name'"
done

latest="$(sql -F '|' -f <(readme_query latest))"
check "latest: one run of each bench and type" \
  "$(awk -F'|' '{ print $1, $2, $3 }' <<<"$latest" | sort -u | wc -l)" 3
check "latest: bench A's latest type 50 run, at 19200 alone" \
  "$(awk -F'|' '$1 == "benchA" && $2 == "50" { print $5 }' <<<"$latest" | sort -u | tr '\n' ' ')" "19200 "
check "latest: bench A's windows are its second run's" \
  "$(awk -F'|' '$1 == "benchA"' <<<"$latest" | wc -l)" 5
check "latest: bench B's type 50 run is its first, both bauds" \
  "$(awk -F'|' '$1 == "benchB" && $2 == "50"' <<<"$latest" | wc -l)" 10
check "latest: bench B's type 21 run" \
  "$(awk -F'|' '$1 == "benchB" && $2 == "21"' <<<"$latest" | wc -l)" "$b2_windows"
check "latest: its run starts" \
  "$(awk -F'|' '{ print $3 }' <<<"$latest" | sort -u | tr '\n' ' ')" \
  "$(sql -c "SELECT t FROM unnest(ARRAY['$a2', '$b1', '$b2']::timestamptz[]) AS t" | sort -u | tr '\n' ' ')"

across="$(sql -F '|' -v module_type=50 -f <(readme_query across))"
check "across: type 50 at 19200 on both benches, at 9600 on one" \
  "$(awk -F'|' '{ print $2, $4 }' <<<"$across" | sort -u | tr '\n' ',')" "19200 2,9600 1,"
expected_low="$(sql -c "SELECT min(rate_per_s) FROM windows WHERE baud = 19200 AND command_label = 'DATA IN'
  AND ((host = 'benchA' AND run_start = '$a2') OR (host = 'benchB' AND run_start = '$b1'))")"
check "across: the lowest rate of a command at 19200" \
  "$(awk -F'|' '$2 == 19200 && $3 == "DATA IN" { print $5 }' <<<"$across")" "$expected_low"

# compare_runs() between the two benches' first runs against cadencemeter-compare's lines.
compare_out="$("$compare" --max-fall 100 --earlier "$a1" --later "$b1" "$(windows_csv benchA)" \
  "$(windows_csv benchB)")" || fail "cadencemeter-compare failed: $compare_out"
echo "$compare_out" | sed 's/^/    /'
# pass, baud, label, earlier, this, change, noise and flag, taken from both ends of a line.
program_lines="$(awk '/^pass / { on = 1; next } on && NF >= 8 {
    n = NF; flag = ($(n - 1) == "fall" || $(n - 1) == "rise") ? $(n - 1) : "-"
    last = flag == "-" ? n - 1 : n - 2
    label = $3; for (i = 4; i <= last - 4; i++) label = label "_" $i
    change = $(last - 1); sub(/%$/, "", change)
    print $1, $2, label, $(last - 3), $(last - 2), change, $last, flag }' <<<"$compare_out" | sort)"
sql_lines="$(sql -F '|' -v host_a=benchA -v start_a="$a1" -v host_b=benchB -v start_b="$b1" \
  -f <(readme_query compare) |
  awk -F'|' '{ label = $3; gsub(/ /, "_", label)
    print $1, $2, label, $5, $6, $7, $8, ($9 == "" ? "-" : $9) }' | sort)"
check "compare: cadencemeter-compare compares 10 windows" "$(wc -l <<<"$program_lines")" 10
check "compare: compare_runs() as many" "$(wc -l <<<"$sql_lines")" 10
agree="$(join -j 1 <(awk '{ print $1 "/" $2 "/" $3, $0 }' <<<"$program_lines" | sort) \
  <(awk '{ print $1 "/" $2 "/" $3, $0 }' <<<"$sql_lines" | sort) |
  awk 'function off(a, b, tol) { return (a - b > tol || b - a > tol) }
    { if (off($5, $13, 0.0015) || off($6, $14, 0.0015) || off($7, $15, 0.051) ||
          off($8, $16, 0.0015) || $9 != $17) print "differs: " $0; n++ }
    END { if (n != 10) print "only " n " windows in both" }')"
check "compare: rates, change, noise and flag as cadencemeter-compare's" "$agree" ""
echo "compare: $(awk '$8 != "-"' <<<"$sql_lines" | wc -l) of 10 windows flagged"
if [ "$(sql -c "SELECT '$a1'::timestamptz < '$b1'::timestamptz")" = t ]; then
  check "compare: the run that started first is the earlier, whichever is named first" \
    "$(sql -F '|' -v host_a=benchB -v start_a="$b1" -v host_b=benchA -v start_b="$a1" \
      -f <(readme_query compare) | md5sum)" \
    "$(sql -F '|' -v host_a=benchA -v start_a="$a1" -v host_b=benchB -v start_b="$b1" \
      -f <(readme_query compare) | md5sum)"
fi

# ---- names from outside stay data -------------------------------------------------------------------

odd="$work/it's; a \"folder\""
mkdir -p "$odd"
# Bench A's window table without its host column (when it has one) and with a second
# header row, as older versions could leave, in a folder whose name holds quotes, loaded
# as a bench whose name holds SQL.
if [ $has_host = 1 ]; then
  cut -d, -f2 --complement "$(windows_csv benchA)" >"$odd/table"
else
  cp "$(windows_csv benchA)" "$odd/table"
fi
awk 'NR == 1 { header = $0 } { print } NR == 6 { print header }' "$odd/table" >"$odd/n7cadenc-windows.csv"
rm "$odd/table"
odd_bench="o'hara'); DROP TABLE runs; --"
out="$("$loader" --bench "$odd_bench" "$odd")" || fail "loading from $odd failed: $out"
check "a bench name with quotes is stored as given" \
  "$(sql -v name="$odd_bench" -f <(echo "SELECT count(*) FROM windows WHERE host = :'name'"))" 15
check "  and the runs table is still there" "$(sql -c "SELECT count(*) FROM runs")" 4

# A window that is marked where the earlier one was not is flagged 'marked', not as a fall
# or a rise: bench A's first run again, as a bench whose module cut the replies of its
# first window.
marked="$work/marked"
mkdir -p "$marked"
awk -F, -v OFS=, -v has_host=$has_host '{ sub(/\r$/, "") } NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i }
  NR > 1 && has_host { $c["host"] = "markedbench" }
  NR == 2 { $c["replies_cut"] = 3; $c["mark"] = "replies cut" } { print $0 "\r" }' \
  "$(windows_csv benchA)" >"$marked/n7cadenc-windows.csv"
"$loader" --bench markedbench "$marked" >/dev/null || fail "loading the marked copy failed"
flags="$(sql -F '|' -v host_a=benchA -v start_a="$a1" -v host_b=markedbench -v start_b="$a1" \
  -f <(readme_query compare) | awk -F'|' '{ print $9 }' | sort | uniq -c | tr -s ' ' | tr '\n' ',')"
check "compare: a newly marked window is flagged 'marked', the others, the same rates, not at all" \
  "$flags" " 9 , 1 marked,"

if [ $failures -ne 0 ]; then
  echo "postgres: $failures check(s) failed" >&2
  exit 1
fi
echo "postgres: all checks passed"
