#!/usr/bin/env bash
# Builds the fuzz targets with the "fuzz" CMake preset (clang, into build-fuzz/) and runs
# them side by side, each for the given number of seconds (default 60), from the corpus kept
# in build-fuzz/corpus-<target>/ and the seeds in fuzz/seeds/<target>/. An input that breaks
# a property is minimised into fuzz/regressions/<target>/, which
# tests/fuzz/fuzz_regression_test.cpp replays.
#
# Usage: fuzz/run.sh [seconds-per-target] [target...]
#   targets: configuration answer reply_field number_format key_decoder line_editor
#            line_splitter (default: all)
# Environment: FUZZ_CXX, a clang compiler other than the preset's clang++.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
all_targets=(configuration answer reply_field number_format key_decoder line_editor line_splitter)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# Longest input: a configuration file or a typed line is short; reply bytes must be able to
# run past the 255-byte field cap a few times; number texts long enough for runs of digits
# beyond what a float can hold; keys and answers long enough to fill an answer past its
# longest; piped lines long enough to run past the 255-byte cap a few times.
declare -A max_len=(
  [configuration]=512
  [answer]=320
  [reply_field]=1100
  [number_format]=512
  [key_decoder]=512
  [line_editor]=1100
  [line_splitter]=1100
)

cxx=${FUZZ_CXX:-clang++}
out=build-fuzz
mkdir -p "$out"

for t in "${targets[@]}"; do
  if [ -z "${max_len[$t]:-}" ]; then
    echo "unknown target '$t' (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

# libFuzzer's runtime comes with clang's compiler-rt package; install it when it is missing.
ensure_libfuzzer() {
  local probe=$out/probe
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe.cpp"
  if "$cxx" -fsanitize=fuzzer "$probe.cpp" -o "$probe" 2>/dev/null; then
    return
  fi
  local version
  version=$("$cxx" --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  local package=libclang-rt-${version}-dev
  echo "== libFuzzer runtime missing: installing $package"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "run as root, or install $package yourself" >&2
      exit 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$package" ||
    { "${sudo[@]}" apt-get update && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$package"; }
  "$cxx" -fsanitize=fuzzer "$probe.cpp" -o "$probe"
}
ensure_libfuzzer

echo "== building ${targets[*]}"
configure=(cmake --preset fuzz)
[ -n "${FUZZ_CXX:-}" ] && configure+=(-DCMAKE_CXX_COMPILER="$FUZZ_CXX")
"${configure[@]}" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build --preset fuzz --target "${targets[@]/#/fuzz-}" >"$out/build.log" 2>&1 ||
  { cat "$out/build.log" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Known findings first: while one still fails it is reported, and its folder is kept out of
# the corpus so that the fuzzer can look for other faults.
declare -A still_failing=()
for t in "${targets[@]}"; do
  dir=fuzz/regressions/$t
  [ -d "$dir" ] || continue
  for file in "$dir"/*; do
    [ -f "$file" ] || continue
    if ! "$out/fuzz-$t" "$file" >"$out/replay-$t.log" 2>&1; then
      still_failing[$t]+="${file} "
    fi
  done
done

echo "== fuzzing ${targets[*]} for ${seconds}s each"
pids=()
for t in "${targets[@]}"; do
  corpus=$out/corpus-$t
  artifacts=$out/artifacts-$t
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  dirs=("$corpus" "fuzz/seeds/$t")
  if [ -d "fuzz/regressions/$t" ] && [ -z "${still_failing[$t]:-}" ]; then
    dirs+=("fuzz/regressions/$t")
  fi
  "$out/fuzz-$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "${dirs[@]}" >"$out/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=()
for pid in "${pids[@]}"; do
  if wait "$pid"; then status+=(0); else status+=($?); fi
done

found_any=0
printf '\n%-14s %14s %10s %7s %8s %7s  %s\n' target executions exec/s cov ft corpus result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$(cat "$out/fuzz-$t.log")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' <<<"$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' <<<"$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+.* cov: ' <<<"$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  result="nothing found"
  found=()
  for artifact in "$out/artifacts-$t"/*; do
    [ -f "$artifact" ] || continue
    mkdir -p "fuzz/regressions/$t"
    kept=fuzz/regressions/$t/$(basename "$artifact")
    if ! "$out/fuzz-$t" -minimize_crash=1 -runs=200000 -max_total_time=60 -timeout=10 \
      -exact_artifact_path="$kept" "$artifact" >"$out/minimize-$t.log" 2>&1 || [ ! -s "$kept" ]; then
      [ -s "$kept" ] || cp "$artifact" "$kept"
    fi
    found+=("$kept")
  done
  if [ ${#found[@]} -gt 0 ]; then
    result="FOUND: ${found[*]} (log: $out/fuzz-$t.log)"
    found_any=1
  elif [ "${status[$i]}" -ne 0 ]; then
    result="FAILED (exit ${status[$i]}, log: $out/fuzz-$t.log)"
    found_any=1
  fi
  if [ -n "${still_failing[$t]:-}" ]; then
    result+="; still failing: ${still_failing[$t]}"
    found_any=1
  fi
  printf '%-14s %14s %10s %7s %8s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$result"
  if [ ${#found[@]} -gt 0 ] || [ "${status[$i]}" -ne 0 ]; then
    grep -m 1 -E 'property does not hold|ERROR: |runtime error' <<<"$log" | cut -c 1-400 | sed 's/^/    /' || true
  fi
done
exit "$found_any"
