#!/usr/bin/env bash
# Builds cadencemeter and runs the whole test suite: the layering, hot-path map and format
# checks, then the tests once in a normal build and once with AddressSanitizer and
# UndefinedBehaviorSanitizer. The builds are the presets of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_tools.sh
ensure_tools

jobs=$(nproc 2>/dev/null || echo 2)

echo "== layering"
scripts/check_layering.sh
echo "== hot path map"
scripts/check_hot_path.sh
echo "== format"
scripts/check_format.sh

build_and_test() {
  local preset=$1
  shift
  echo "== $preset: configure and build"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
}

# The bench programs are built here too, so they keep compiling.
build_and_test default -DCADENCE_BENCH=ON
if [ "${CADENCE_SKIP_SANITIZERS:-0}" != 1 ]; then
  build_and_test sanitize
fi
echo "== all tests passed"
