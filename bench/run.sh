#!/usr/bin/env bash
# Measures the tester side by side with its references in one run and prints a table:
#
#   overhead  the sampling window's exchange rate against n7sim --instant, over that of a
#             bare write-poll-read loop on the same line, alternated round by round; the
#             window's keyboard is a terminal as at the console (and, for context, not)
#   accuracy  with line emulation, the rate at each of the seven rates over the line limit
#             (2 s windows, the median of three passes)
#   CPU       the tester's CPU per wall second in a window against a slow module
#             (n7sim --turnaround 200), and against --instant for context
#   F10       how fast F10 ends a window that waits on a silent module, and the time from
#             the start of the program to its first prompt, on a console of its own
#   memory    the peak resident memory of a complete short run
#
# Builds what it needs, starts the simulators and always ends them. Takes two to three
# minutes. Exit status 1 when a measurement could not be made; missed targets show in the
# table. Environment: BENCH_ROUNDS (overhead rounds, default 50), BENCH_ROUND_SECONDS
# (seconds per stretch, default 0.25), BENCH_F10_RUNS (default 5).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
rounds="${BENCH_ROUNDS:-50}"
round_seconds="${BENCH_ROUND_SECONDS:-0.25}"
f10_runs="${BENCH_F10_RUNS:-5}"
# The F10 runs' simulators answer the baud change's seven exchanges, then nothing: the
# first command of the first window waits for ever.
silent_after=7

say() { printf 'bench: %s\n' "$*" >&2; }

source "$root/scripts/ensure_tools.sh"
ensure_tools
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target cadencemeter n7sim window_bench console_bench >&2

dir="$(mktemp -d "${TMPDIR:-/tmp}/n7bench.XXXXXX")"
sim_pids=()
cleanup() {
  local pid
  for pid in "${sim_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts a simulator with the given options; its terminal's path goes to the variable
# named by the first argument.
start_sim() {
  local into=$1
  shift
  local out="$dir/sim${#sim_pids[@]}.out"
  "$build/n7sim" "$@" >"$out" 2>"$out.err" </dev/null &
  sim_pids+=($!)
  local pid=$!
  for _ in $(seq 1 100); do
    if [[ -s "$out" ]]; then
      printf -v "$into" '%s' "$(head -n 1 "$out")"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      say "n7sim $* did not start: $(cat "$out.err")"
      exit 1
    fi
    sleep 0.05
  done
  say "n7sim $* printed no terminal within 5 seconds"
  exit 1
}

instant="" emulated="" slow="" whole="" port=""
start_sim instant --instant
start_sim emulated
start_sim slow --turnaround 200
start_sim whole --type 50 --log "$dir/whole.log"
silent=()
for i in $(seq 1 "$f10_runs"); do
  start_sim port --type 50 --silent-after "$silent_after" --log "$dir/silent$i.log"
  silent+=("$port" "$dir/silent$i.log")
done

results="$dir/results"
: >"$results"
failed=0
# Runs one bench program; its rows and details go to the results, a failure is noted.
measure() {
  local name=$1
  shift
  say "$name"
  if ! "$@" </dev/null >>"$results"; then
    printf 'row\t%s\t%s\t%s\t%s\n' "$name" "failed" "" "no" >>"$results"
    failed=1
  fi
}

measure "overhead" env N7_COM2="$instant" "$build/window_bench" overhead \
  --rounds "$rounds" --seconds "$round_seconds"
measure "overhead, stdin not a terminal" env N7_COM2="$instant" "$build/window_bench" overhead \
  --rounds "$rounds" --seconds "$round_seconds" --no-keyboard
measure "accuracy" env N7_COM2="$emulated" "$build/window_bench" accuracy
measure "CPU against --turnaround 200" env N7_COM2="$slow" "$build/window_bench" cpu-slow
measure "CPU against --instant" env N7_COM2="$instant" "$build/window_bench" cpu-instant
measure "F10 latency" "$build/console_bench" f10 "$silent_after" "${silent[@]}"
measure "time to first prompt" "$build/console_bench" startup 9
measure "peak resident memory" "$build/console_bench" memory "$whole" "$dir/whole.log"

echo
awk -F'\t' '
  $1 == "row" { n++; m[n] = $2; v[n] = $3; t[n] = $4; ok[n] = $5
                if (length($2) > wm) wm = length($2)
                if (length($3) > wv) wv = length($3)
                if (length($4) > wt) wt = length($4) }
  END {
    if (wm < 7) wm = 7; if (wv < 5) wv = 5; if (wt < 6) wt = 6
    printf "%-*s  %-*s  %-*s  %s\n", wm, "measure", wv, "value", wt, "target", "met"
    printf "%-*s  %-*s  %-*s  %s\n", wm, "-------", wv, "-----", wt, "------", "---"
    for (i = 1; i <= n; i++) printf "%-*s  %-*s  %-*s  %s\n", wm, m[i], wv, v[i], wt, t[i], ok[i]
  }' "$results"
printf 'machine: %s CPUs (nproc), Linux %s\n' "$(nproc)" "$(uname -r)"
echo
awk -F'\t' '$1 == "detail" { print "  " $2 }' "$results"
exit "$failed"
