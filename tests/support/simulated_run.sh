#!/usr/bin/env bash
# One run of build/cadencemeter against build/n7sim, as a bench would make it: the dialog
# answered through a pipe (COM2, drive C:, the default data-file name, 2 s windows), the
# results tables written into RESULTS. The simulator answers as TYPE with TURNAROUND ms
# before each reply, on an emulated line, with any further SIM_ARGS; the run measures STEPS
# baud steps from 19200 down. MODE y overwrites the data file, n adds to it; CHECKSUMS y
# runs the checksum pass only (the default), n the plain pass and then the checksum pass.
# The run must end with its closing message.
#
#   simulated_run.sh BUILD_DIR RESULTS TYPE STEPS TURNAROUND MODE [CHECKSUMS [SIM_ARGS...]]
set -euo pipefail

build="$(cd "$1" && pwd)"
results="$(realpath -m "$2")"
type=$3 steps=$4 turnaround=$5 mode=$6 checksums=${7:-y}
sim_args=("${@:8}")
work="$(mktemp -d "${TMPDIR:-/tmp}/n7bench.XXXXXX")"
sim_pid=""
cleanup() {
  if [[ -n "$sim_pid" ]]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/n7sim" --type "$type" --turnaround "$turnaround" "${sim_args[@]}" >"$work/n7sim.out" 2>"$work/n7sim.err" \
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
status=0
(cd "$work" && printf '%s\n2\nn\n\n%s\n2\n%s\n%s\n' "$type" "$mode" "$steps" "$checksums" |
  N7_COM2="$port" N7_DRIVE_C="$work" N7_RESULTS="$results" "$build/cadencemeter" >"$work/out" 2>&1) ||
  status=$?
if [[ $status -ne 0 ]] || ! grep -q "Successful run completed" "$work/out"; then
  echo "simulated_run: the run on $(uname -n) ended with status $status:" >&2
  tail -n 20 "$work/out" >&2
  exit 1
fi
