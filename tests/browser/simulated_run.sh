#!/usr/bin/env bash
# Writes the reports of two short simulated runs for the browser test: build/cadencemeter
# against build/n7sim (type 50, line emulation, 2 baud steps, 2 s windows, both passes),
# the dialog answered through a pipe, the results folder RESULTS_DIR. The simulator thinks
# 1 ms before each reply in the first run and 3 ms in the second, which adds its rows to
# the window table, so its report sets each window beside the first run's. The second
# run's report is copied to REPORT.
#
#   simulated_run.sh BUILD_DIR RESULTS_DIR REPORT
set -euo pipefail

build="$(cd "$1" && pwd)"
results="$(realpath -m "$2")"
copy="$(realpath -m "$3")"
work="$(mktemp -d "${TMPDIR:-/tmp}/n7report.XXXXXX")"
sim_pid=""
cleanup() {
  if [[ -n "$sim_pid" ]]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

rm -rf "$results"

# One run against a simulator that thinks $1 ms; $2 answers whether to overwrite the data
# file (y) or add to it (n).
simulated_run() {
  "$build/n7sim" --type 50 --turnaround "$1" --jitter 0.3 >"$work/n7sim.out" 2>"$work/n7sim.err" \
    </dev/null &
  sim_pid=$!
  for _ in $(seq 1 100); do
    [[ -s "$work/n7sim.out" ]] && break
    sleep 0.05
  done
  local port
  port="$(head -n 1 "$work/n7sim.out")"
  if [[ -z "$port" ]]; then
    echo "simulated_run: the simulator printed no port: $(cat "$work/n7sim.err")" >&2
    exit 1
  fi
  # Type 50, COM2, drive C:, the default name, overwrite or add, 2 s windows, 2 baud
  # steps, and the plain pass before the checksum pass.
  (cd "$work" && printf '50\n2\nn\n\n%s\n2\n2\nn\n' "$2" |
    N7_COM2="$port" N7_DRIVE_C="$work" N7_RESULTS="$results" "$build/cadencemeter" >"$work/out")
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  : >"$work/n7sim.out"
}

simulated_run 1 y
sleep 1  # a new second: a run's report is named by its start
simulated_run 3 n
reports=("$results"/n7cadenc-*.html)
for name in n7cadenc.html n7cadenc-windows.csv n7cadenc-runs.csv; do
  if [[ ! -s "$results/$name" ]]; then
    echo "simulated_run: the runs left no $results/$name" >&2
    cat "$work/out" >&2
    exit 1
  fi
done
if [[ ${#reports[@]} -ne 2 ]]; then
  echo "simulated_run: ${#reports[@]} reports in $results, not 2" >&2
  exit 1
fi
mkdir -p "$(dirname "$copy")"
cp "${reports[1]}" "$copy"
echo "simulated_run: $copy"
