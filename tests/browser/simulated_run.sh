#!/usr/bin/env bash
# Writes the report of a short simulated run for the browser test: build/cadencemeter
# against build/n7sim (type 50, line emulation, 2 baud steps, 2 s windows, both passes),
# the dialog answered through a pipe, the results folder RESULTS_DIR.
#
#   simulated_run.sh BUILD_DIR RESULTS_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
results="$(realpath -m "$2")"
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
"$build/n7sim" --type 50 --turnaround 1 --jitter 0.3 >"$work/n7sim.out" 2>"$work/n7sim.err" \
  </dev/null &
sim_pid=$!
for _ in $(seq 1 100); do
  [[ -s "$work/n7sim.out" ]] && break
  sleep 0.05
done
port="$(head -n 1 "$work/n7sim.out")"
if [[ -z "$port" ]]; then
  echo "simulated_run: the simulator printed no port: $(cat "$work/n7sim.err")" >&2
  exit 1
fi

# Type 50, COM2, drive C:, the default name, overwrite, 2 s windows, 2 baud steps, and
# the plain pass before the checksum pass.
(cd "$work" && printf '50\n2\nn\n\ny\n2\n2\nn\n' |
  N7_COM2="$port" N7_DRIVE_C="$work" N7_RESULTS="$results" "$build/cadencemeter" >"$work/out")
for name in n7cadenc.html n7cadenc-windows.csv n7cadenc-runs.csv; do
  if [[ ! -s "$results/$name" ]]; then
    echo "simulated_run: the run left no $results/$name" >&2
    cat "$work/out" >&2
    exit 1
  fi
done
echo "simulated_run: $results/n7cadenc.html"
