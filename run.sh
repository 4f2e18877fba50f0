#!/usr/bin/env bash
# Runs the tester against the module simulator: builds when needed, starts build/n7sim on a
# pseudo-terminal, points both COM1 and COM2 at it (each unless N7_COM1 or N7_COM2 is already
# set), runs build/cadencemeter in this terminal with the given arguments, and ends the
# simulator when the tester ends. Either answer to the port question reaches the simulator, so
# the demo never falls back to a default device such as the machine's own console. The results
# tables and the report go to run-results/ under the current directory unless N7_RESULTS is set
# (not results/, which in the source tree is the results code).
#
#   ./run.sh [tester arguments...]
#   N7SIM_ARGS="--type 21 --instant" ./run.sh P
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build"

say() { printf 'run.sh: %s\n' "$*" >&2; }

source "$root/scripts/ensure_tools.sh"
ensure_tools run
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja >&2
fi
cmake --build "$build" --target cadencemeter n7sim >&2

if [[ ! -x "$build/cadencemeter" ]]; then
  say "the build made no build/cadencemeter"
  exit 1
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/n7run.XXXXXX")"
sim_pid=""
interrupted=""

cleanup() {
  if [[ -n "$sim_pid" ]]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
# A signal only takes note: the tester, in the foreground, handles its own (Ctrl-C acts as F10
# there), and the script then returns the tester's status. Before the tester starts, it ends
# the script.
trap 'interrupted=130' INT
trap 'interrupted=143' TERM
trap 'interrupted=129' HUP

sim_args=()
read -r -a sim_args <<<"${N7SIM_ARGS:-}"

# The simulator gets a session of its own, so a Ctrl-C meant for the tester does not end the
# line under it while the tester is still closing its port.
launcher=()
command -v setsid >/dev/null 2>&1 && launcher=(setsid)
"${launcher[@]}" "$build/n7sim" --link "$dir/com2" "${sim_args[@]}" \
  >"$dir/n7sim.out" 2>"$dir/n7sim.err" </dev/null &
sim_pid=$!

port=""
for _ in $(seq 1 100); do
  [[ -n "$interrupted" ]] && exit "$interrupted"
  if [[ -s "$dir/n7sim.out" ]] && [[ $(wc -l <"$dir/n7sim.out") -ge 1 ]]; then
    port="$(head -n 1 "$dir/n7sim.out")"
    break
  fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    say "the simulator did not start: $(cat "$dir/n7sim.err")"
    sim_pid=""
    exit 1
  fi
  sleep 0.05
done
if [[ -z "$port" ]]; then
  say "the simulator printed no port within 5 seconds"
  exit 1
fi

# The tester opens one port at a time, so one simulator can stand behind both.
for com in COM1 COM2; do
  var="N7_$com"
  if [[ -z "${!var:-}" ]]; then
    export "$var=$port"
    say "$com is the simulator on $port (n7sim ${sim_args[*]:-})"
  else
    say "$var is already set to ${!var}; the simulator on $port is not used for $com"
  fi
done

if [[ -z "${N7_RESULTS:-}" ]]; then
  export N7_RESULTS="$PWD/run-results"
fi
say "results tables and report go to $N7_RESULTS"

[[ -n "$interrupted" ]] && exit "$interrupted"
touch "$dir/started"
set +e
"$build/cadencemeter" "$@"
status=$?
set -e

# Where the run's files are: the files of this run are those written since it started.
newer() {
  local pattern=$1
  shift
  find "$@" -maxdepth 1 -type f -newer "$dir/started" -iname "$pattern" 2>/dev/null | sort -u
}
while read -r file; do
  [[ -n "$file" ]] && say "data file: $file"
done < <(newer '*.dat' "${N7_DRIVE_C:-.}" "${N7_DRIVE_A:-/media/floppy}")
while read -r file; do
  [[ -n "$file" ]] && say "summary: $file"
done < <(newer 'n7cdm123.wk1' .)
while read -r file; do
  [[ -n "$file" ]] && say "report: $file"
done < <(newer '*-[0-9][0-9][0-9][0-9]-*.html' "$N7_RESULTS")
exit "$status"
