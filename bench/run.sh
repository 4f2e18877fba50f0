#!/usr/bin/env bash
# Measures the tester side by side with its references in one run and prints a table:
#
#   overhead  the sampling window's exchange rate against n7sim --instant, over that of a
#             bare write-poll-read loop on the same line, alternated round by round; the
#             window's keyboard is a terminal as at the console (and, for context, not)
#   accuracy  with line emulation, at 19200 and 9600 baud the window's rate over the bare
#             loop's on the same simulated line (interleaved rounds of 2 s, the median of
#             the rounds' ratios): the program's own accuracy, whatever the simulator and
#             the pseudo-terminal add to every exchange; beside it, and at each of the seven
#             rates, the rate over the line limit, which holds what they add (2 s windows,
#             the median of three passes), and the simulator's own lateness
#   CPU       the tester's CPU per wall second in a window against a slow module
#             (n7sim --turnaround 200), and against --instant for context
#   F10       how fast F10 ends a window that waits on a silent module, and the time from
#             the start of the program to its first prompt, on a console of its own
#   memory    the peak resident memory of a complete short run
#   history   with 1, 1,000 and 10,000 earlier runs of 20 windows in the results tables
#             (written by the bench with the program's own writers): the time of a run's
#             start over them (history read, index written), per MB of tables, and the
#             peak memory of a whole run and of cadencemeter-compare
#
# and figures that do not move with the load of the machine, the window (one window of
# the tester, cadence::runSamplingWindow) beside the bare loop, each alone in a program:
#
#   instructions  user-space instructions per exchange, counted by callgrind with
#                 collection on inside the window function, resp. the bare loop function;
#                 the window for its usual 10-byte reply, a 4-byte and a 13-byte one
#   system calls  per exchange and by kind (strace), against --instant and at line rate
#   CPU/exchange  user and system CPU per exchange, the median of interleaved rounds
#                 (window, bare, window, ...), the program pinned to one CPU and the
#                 simulator to another
#   waits         the same for the bare loop waiting as the window does (epoll_pwait
#                 with the signal mask), by ppoll with the mask, and by plain poll
#
# Each count is the difference between a long stretch and one of a single exchange,
# divided by the difference of the exchanges the program reports, so that opening and
# closing the port and first-call costs fall out.
#
# Builds what it needs (and installs valgrind and strace as test.sh installs its tools),
# starts the simulators and always ends them. Takes about three and a half minutes. Prints the
# table, the details, and last one line of JSON with every figure (also written to
# build/bench.json). Exit status 1 when a measurement could not be made; missed targets
# show in the table. Environment: BENCH_ROUNDS (overhead rounds, default 50),
# BENCH_ROUND_SECONDS (seconds per stretch, default 0.25), BENCH_F10_RUNS (default 5),
# BENCH_CPU_ROUNDS (CPU rounds, default 21), BENCH_CPU_SECONDS (seconds per stretch,
# default 0.5), BENCH_CPUS ("measuring,simulator" CPUs; default the last two allowed).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
rounds="${BENCH_ROUNDS:-50}"
round_seconds="${BENCH_ROUND_SECONDS:-0.25}"
f10_runs="${BENCH_F10_RUNS:-5}"
cpu_rounds="${BENCH_CPU_ROUNDS:-21}"
cpu_seconds="${BENCH_CPU_SECONDS:-0.5}"
# The long stretches of the counts: against --instant and on the emulated 19200 baud line.
count_seconds=2
# The F10 runs' simulators answer the baud change's seven exchanges, then nothing: the
# first command of the first window waits for ever.
silent_after=7

say() { printf 'bench: %s\n' "$*" >&2; }

source "$root/scripts/ensure_tools.sh"
ensure_tools bench
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCADENCE_BENCH=ON >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCADENCE_BENCH=ON >/dev/null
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

instant="" pinned="" emulated="" slow="" whole="" port=""
start_sim instant --instant
start_sim pinned --instant
pinned_pid="${sim_pids[-1]}"
start_sim emulated
emulated_pid="${sim_pids[-1]}"
emulated_err="$dir/sim$((${#sim_pids[@]} - 1)).out.err"
start_sim slow --turnaround 200
start_sim whole --type 50 --log "$dir/whole.log"
history_sizes="1,1000,10000"
history_lines=()
for i in seed 1 2 3; do
  start_sim port --type 50 --log "$dir/history$i.log"
  history_lines+=("$port" "$dir/history$i.log")
done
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
measure "history cost" "$build/console_bench" history "$history_sizes" "${history_lines[@]}"

# The figures from outside the programs. A failure of one adds a failed row.
row() { printf 'row\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$results"; }
detail() { printf 'detail\t%s\n' "$*" >>"$results"; }
figure() { printf 'figure\t%s\t%s\n' "$1" "$2" >>"$results"; }
counted_failure() {
  say "$1: $2"
  row "$1" "failed" "" "no"
  detail "$1: $2"
  failed=1
}
# The exchanges that a stretch line on stdin reports.
exchanges_of() { awk -F'\t' '$1 == "stretch" { print $2 }'; }
# (long - short) / (exchanges long - exchanges short), or nothing when undefined.
per_exchange() {
  awk -v ls="$1" -v ss="$2" -v ln="$3" -v sn="$4" \
    'BEGIN { if (ln > sn && ls > 0) printf "%.4f\n", (ls - ss) / (ln - sn) }'
}
# 1 when $1 <= $2, else 0.
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print ((a <= b) ? 1 : 0) }'; }
yes_no() { [[ $1 == 1 ]] && echo yes || echo no; }

# User-space instructions (Ir) of one stretch, collected only inside the named function;
# prints "EXCHANGES IR". Options after the third go to the bench program.
callgrind_stretch() {
  local mode=$1 seconds=$2 toggle=$3 options="${*:4}"
  local out="$dir/callgrind.$1.$2.${options//[^a-z]/}"
  shift 3
  local exchanges
  exchanges="$(N7_COM2="$instant" valgrind --tool=callgrind --toggle-collect="$toggle" \
    --callgrind-out-file="$out" "$build/window_bench" "$mode" --seconds "$seconds" "$@" \
    2>"$out.err" </dev/null | exchanges_of)" || return 1
  printf '%s %s\n' "$exchanges" "$(awk '$1 == "totals:" { print $2 }' "$out")"
}

# Options after the fifth go to the bench program (--reply short|long).
instructions() {
  local mode=$1 toggle=$2 name=$3 key=$4 target=$5
  shift 5
  local short long value sn si ln li
  say "instructions per exchange, $name"
  if ! short="$(callgrind_stretch "$mode" 0 "$toggle" "$@")" ||
    ! long="$(callgrind_stretch "$mode" "$count_seconds" "$toggle" "$@")"; then
    counted_failure "user instructions / exchange, $name" "callgrind run failed"
    return
  fi
  read -r sn si <<<"$short"
  read -r ln li <<<"$long"
  value="$(per_exchange "${li:-0}" "${si:-0}" "${ln:-0}" "${sn:-0}")"
  if [[ -z $value ]]; then
    counted_failure "user instructions / exchange, $name" \
      "nothing collected in $toggle (renamed or inlined?) or no exchanges: $short / $long"
    return
  fi
  if [[ -n $target ]]; then
    row "user instructions / exchange, $name" "$(printf '%.0f' "$value")" "<= $target" \
      "$(yes_no "$(at_most "$value" "$target")")"
  else
    row "  user instructions / exchange, $name" "$(printf '%.0f' "$value")" "" "-"
  fi
  detail "instructions, $name (callgrind, collected in $toggle): $li Ir in $ln exchanges," \
    "$si Ir in $sn; $(printf '%.1f' "$value") per exchange"
  figure "instructions_$key" "$value"
}

# The system calls between the bench's two marks in a trace, one "KIND COUNT" a line.
syscall_counts() {
  awk '/bench: stretch begins/ { on = 1; next }
       /bench: stretch ends/ { on = 0 }
       on { sub(/^[0-9]+ +/, "")
            if (match($0, /^[a-z_0-9]+\(/)) n[substr($0, 1, RLENGTH - 1)]++ }
       END { for (k in n) print k, n[k] }' "$1"
}

# A traced stretch; prints its exchanges, the trace goes to the given file.
strace_stretch() {
  local mode=$1 seconds=$2 port=$3 trace=$4
  N7_COM2="$port" strace -f -o "$trace" "$build/window_bench" "$mode" --seconds "$seconds" \
    2>"$trace.err" </dev/null | exchanges_of
}

syscalls() {
  local mode=$1 port=$2 name=$3 key=$4 target=$5
  local short_trace="$dir/strace.$key.short" long_trace="$dir/strace.$key.long" sn ln
  say "system calls per exchange, $name"
  if ! sn="$(strace_stretch "$mode" 0 "$port" "$short_trace")" ||
    ! ln="$(strace_stretch "$mode" "$count_seconds" "$port" "$long_trace")" ||
    [[ -z $sn || -z $ln ]] || ((ln <= sn)); then
    counted_failure "system calls / exchange, $name" "strace run failed or no exchanges"
    return
  fi
  # Per kind: the difference of the two stretches over the difference of their exchanges.
  local kinds
  kinds="$({ syscall_counts "$short_trace" | sed 's/^/short /'
    syscall_counts "$long_trace" | sed 's/^/long /'; } |
    awk -v sn="$sn" -v ln="$ln" '
      { c[$1, $2] = $3; kind[$2] = 1 }
      END { for (k in kind) { v = (c["long", k] - c["short", k]) / (ln - sn)
                              if (v != 0) printf "%s %.4f\n", k, v } }' | sort -k2,2gr -k1,1)"
  local total
  total="$(awk '{ t += $2 } END { printf "%.3f\n", t }' <<<"$kinds")"
  local by_kind
  by_kind="$(awk '{ printf "%s%s %.3f", (NR > 1 ? ", " : ""), $1, $2 }' <<<"$kinds")"
  if [[ -n $target ]]; then
    # Met when the figure shows as the target in two decimals.
    row "system calls / exchange, $name" "$total" "$target" \
      "$(yes_no "$(at_most "$(printf '%.2f' "$total")" "$target")")"
  else
    row "  system calls / exchange, $name" "$total" "" "-"
  fi
  detail "system calls, $name (strace, $ln - $sn exchanges): $by_kind"
  figure "syscalls_$key" "$total"
  while read -r kind value; do figure "syscalls_${key}_$kind" "$value"; done <<<"$kinds"
}

instructions window 'cadence::runSamplingWindow*' "window" window 250
instructions window 'cadence::runSamplingWindow*' "window, 4-byte reply" window_short 250 \
  --reply short
instructions window 'cadence::runSamplingWindow*' "window, 13-byte reply" window_long 250 \
  --reply long
instructions bare '*bareLoop*' "bare loop" bare ""
syscalls window "$instant" "window, --instant" window_instant 3.00
syscalls bare "$instant" "bare loop, --instant" bare_instant ""
syscalls window "$emulated" "window, 19200 baud line" window_line 3.00
syscalls bare "$emulated" "bare loop, 19200 baud line" bare_line ""

# The CPUs of this process, one a line.
allowed_cpus() {
  local item
  local -a items
  IFS=, read -ra items <<<"$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)"
  for item in "${items[@]}"; do
    if [[ $item == *-* ]]; then seq "${item%-*}" "${item#*-}"; else echo "$item"; fi
  done
}

# CPU per exchange in rounds of a window and a bare loop, each a program of its own on the
# measuring CPU, which neither shares with the simulator. The two never run at once, so
# they share that CPU: a difference between two CPUs of a virtual machine would otherwise
# fall on one side only.
# Sets measure_cpu and sim_cpu and pins the simulator there; on a machine of one CPU it
# notes the failure of the named figure and returns 1.
measure_cpu="" sim_cpu=""
pick_cpus() {
  local cpus
  if [[ -n ${BENCH_CPUS:-} ]]; then
    measure_cpu="${BENCH_CPUS%,*}" sim_cpu="${BENCH_CPUS#*,}"
  else
    mapfile -t cpus < <(allowed_cpus)
    if ((${#cpus[@]} < 2)); then
      counted_failure "$1" "needs two CPUs, has ${#cpus[@]}"
      return 1
    fi
    measure_cpu="${cpus[-2]}" sim_cpu="${cpus[-1]}"
  fi
  taskset -a -cp "$sim_cpu" "$pinned_pid" >/dev/null
}

cpu_rounds() {
  pick_cpus "CPU / exchange, window / bare loop" || return 0
  say "CPU per exchange, $cpu_rounds rounds on CPU $measure_cpu, simulator on CPU $sim_cpu"
  local rounds_file="$dir/cpu_rounds" round mode line
  : >"$rounds_file"
  for round in $(seq 1 "$cpu_rounds"); do
    for mode in window bare; do
      if ! line="$(N7_COM2="$pinned" taskset -c "$measure_cpu" "$build/window_bench" \
        "$mode" --seconds "$cpu_seconds" </dev/null | awk -F'\t' '$1 == "stretch"')" ||
        [[ -z $line ]]; then
        counted_failure "CPU / exchange, window / bare loop" \
          "the $mode stretch of round $round failed"
        return
      fi
      printf '%s\t%s\t%s\n' "$round" "$mode" "$line" >>"$rounds_file"
    done
  done
  if ! awk -F'\t' '$4 > 0 { n[$2]++ } END { exit !(n["window"] > 0 && n["bare"] > 0) }' \
    "$rounds_file"; then
    counted_failure "CPU / exchange, window / bare loop" "no exchanges in the rounds"
    return
  fi
  # Per round and side: user, system and total microseconds per exchange; the round's
  # ratio pairs the two stretches that ran next to each other.
  local summary
  summary="$(awk -F'\t' '
    # Sorts a[1..n] in place and returns its median.
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) {
        t = a[i]
        for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]
        a[j + 1] = t
      }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    # The median of column c (1 user, 2 system, 3 total) of a side.
    function side_median(side, c,   a, i) {
      for (i = 1; i <= n[side]; i++) a[i] = V[side, i, c]
      return median(a, n[side])
    }
    $4 > 0 {
      side = $2; k = ++n[side]; X[side] += $4
      V[side, k, 1] = $5 / $4 * 1e6; V[side, k, 2] = $6 / $4 * 1e6
      V[side, k, 3] = V[side, k, 1] + V[side, k, 2]; total[side, $1] = V[side, k, 3]
    }
    END {
      for (k = 1; k <= n["window"]; k++)
        if (total["bare", k] > 0) ratios[++r] = total["window", k] / total["bare", k]
      m = median(ratios, r)
      spread = sprintf("%.3f,%.3f,%.3f,%.3f,%.3f", ratios[1], ratios[int((r - 1) * 0.25 + 1.5)],
                       m, ratios[int((r - 1) * 0.75 + 1.5)], ratios[r])
      printf "%.3f %.3f %.3f ", side_median("window", 1), side_median("window", 2),
        side_median("window", 3)
      printf "%.3f %.3f %.3f ", side_median("bare", 1), side_median("bare", 2),
        side_median("bare", 3)
      printf "%.4f %s %d %.0f %.0f\n", m, spread, r, X["window"] / n["window"],
        X["bare"] / n["bare"]
    }' "$rounds_file")"
  local wu ws wt bu bs bt ratio spread r wx bx
  read -r wu ws wt bu bs bt ratio spread r wx bx <<<"$summary"
  row "CPU / exchange, window / bare loop (median of $r)" "$(printf '%.3f' "$ratio")" "<= 1.03" \
    "$(yes_no "$(at_most "$ratio" 1.03)")"
  row "  window: CPU / exchange, user, system (medians)" \
    "$(printf '%.2f us: %.2f, %.2f' "$wt" "$wu" "$ws")" "" "-"
  row "  bare loop: CPU / exchange, user, system (medians)" \
    "$(printf '%.2f us: %.2f, %.2f' "$bt" "$bu" "$bs")" "" "-"
  detail "CPU rounds: $r x ($cpu_seconds s window, $cpu_seconds s bare loop) on CPU" \
    "$measure_cpu, n7sim --instant on CPU $sim_cpu; about $wx resp. $bx exchanges a" \
    "stretch; round ratios (min q1 median q3 max) ${spread//,/ }; the split into user and" \
    "system is the kernel's" \
    "sampled one, their sum exact; ratio of the median CPU $(awk -v w="$wt" -v b="$bt" \
      'BEGIN { printf "%.3f", w / b }')"
  figure cpu_ratio "$ratio"
  figure cpu_window_user_us "$wu"
  figure cpu_window_system_us "$ws"
  figure cpu_window_us "$wt"
  figure cpu_bare_user_us "$bu"
  figure cpu_bare_system_us "$bs"
  figure cpu_bare_us "$bt"
}
cpu_rounds

# The window's wait, epoll_pwait with the signal mask on a wait set made once per open,
# beside the two other waits a loop could use: ppoll with the same mask, and plain poll,
# which cannot let the signals in only while it waits (a signal that lands just before it
# waits until the poll ends). Each is the bare loop waiting on the line and a keyboard
# terminal, in interleaved rounds on the measuring CPU as above; the round's ratio pairs
# stretches that ran next to each other.
wait_rounds() {
  pick_cpus "CPU / exchange of the wait" || return 0
  say "CPU per exchange of the waits, $cpu_rounds rounds on CPU $measure_cpu"
  local rounds_file="$dir/wait_rounds" round mode line
  : >"$rounds_file"
  for round in $(seq 1 "$cpu_rounds"); do
    for mode in epoll ppoll poll; do
      if ! line="$(N7_COM2="$pinned" taskset -c "$measure_cpu" "$build/window_bench" \
        "wait-$mode" --seconds "$cpu_seconds" </dev/null | awk -F'\t' '$1 == "stretch"')" ||
        [[ -z $line ]]; then
        counted_failure "CPU / exchange of the wait" "the $mode stretch of round $round failed"
        return 0
      fi
      printf '%s\t%s\t%s\n' "$round" "$mode" "$line" >>"$rounds_file"
    done
  done
  local summary
  summary="$(awk -F'\t' '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) {
        t = a[i]
        for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]
        a[j + 1] = t
      }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $4 > 0 { us[$2, $1] = ($5 + $6) / $4 * 1e6; k = ++n[$2]; V[$2, k] = us[$2, $1]
             if ($1 > R) R = $1 }
    END {
      for (r = 1; r <= R; r++) {
        if (("epoll", r) in us && ("ppoll", r) in us && ("poll", r) in us) {
          m++; pp[m] = us["ppoll", r] / us["epoll", r]; pl[m] = us["poll", r] / us["epoll", r]
        }
      }
      for (i = 1; i <= n["epoll"]; i++) e[i] = V["epoll", i]
      for (i = 1; i <= n["ppoll"]; i++) p[i] = V["ppoll", i]
      for (i = 1; i <= n["poll"]; i++) q[i] = V["poll", i]
      printf "%.2f %.2f %.2f %.4f %.4f %d\n", median(e, n["epoll"]), median(p, n["ppoll"]),
        median(q, n["poll"]), median(pp, m), median(pl, m), m
    }' "$rounds_file")"
  local epoll ppoll poll ppoll_ratio poll_ratio r
  read -r epoll ppoll poll ppoll_ratio poll_ratio r <<<"$summary"
  row "CPU / exchange of the wait: epoll_pwait, ppoll, poll" \
    "$epoll, $ppoll, $poll us" "" "-"
  row "  ppoll / epoll_pwait, poll / epoll_pwait (median of $r)" \
    "$(printf '%.3f, %.3f' "$ppoll_ratio" "$poll_ratio")" "" "-"
  detail "waits: $r x ($cpu_seconds s each of epoll_pwait, ppoll, poll) on CPU $measure_cpu;" \
    "medians of the CPU per exchange $epoll, $ppoll, $poll us; round ratios to epoll_pwait" \
    "$ppoll_ratio (ppoll) and $poll_ratio (poll); plain poll lets signals in racily"
  figure wait_epoll_us "$epoll"
  figure wait_ppoll_us "$ppoll"
  figure wait_poll_us "$poll"
  figure wait_ppoll_ratio "$ppoll_ratio"
  figure wait_poll_ratio "$poll_ratio"
}
wait_rounds

# The simulator of the line emulation tells at its end how late it wrote its replies.
kill -TERM "$emulated_pid" 2>/dev/null || true
wait "$emulated_pid" 2>/dev/null || true
if lateness="$(grep -m 1 '^n7sim: ' "$emulated_err")"; then
  detail "simulator with line emulation (accuracy, system calls at 19200): ${lateness#n7sim: }"
fi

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
# Every figure in one line of JSON, for comparing runs.
json="$(awk -F'\t' -v date="$(date -u +%Y-%m-%dT%H:%M:%SZ)" -v cpus="$(nproc)" \
  -v kernel="$(uname -r)" -v failed="$failed" '
  BEGIN { printf "{\"date\":\"%s\",\"cpus\":%d,\"kernel\":\"%s\",\"complete\":%s", date, cpus,
            kernel, failed ? "false" : "true" }
  $1 == "figure" {
    printf ",\"%s\":%s", $2, ($3 ~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/) ? $3 : "null" }
  END { print "}" }' "$results")"
printf '%s\n' "$json" >"$build/bench.json"
echo
printf '%s\n' "$json"
exit "$failed"
