#!/usr/bin/env bash
# The layering check on planted trees: each breach alone makes it fail with its own line,
# and what is allowed passes. Every case is a fresh git repository holding the check and
# one file.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant NAME PATH TEXT [PATH TEXT ...]: a repository with the check and each PATH holding
# its TEXT.
plant() {
  local repo="$work/$1"
  shift
  mkdir -p "$repo/scripts"
  cp "$source_dir/scripts/check_layering.sh" "$repo/scripts/"
  while [ "$#" -ge 2 ]; do
    mkdir -p "$(dirname "$repo/$1")"
    printf '%s\n' "$2" >"$repo/$1"
    shift 2
  done
  git -C "$repo" init -q
  git -C "$repo" add -A
  echo "$repo"
}

# refuses NAME PATH TEXT EXPECTED [PATH TEXT ...]: the check fails and says EXPECTED; the
# further files are planted beside the first.
refuses() {
  local repo output
  repo=$(plant "$1" "$2" "$3" "${@:5}")
  if output=$("$repo/scripts/check_layering.sh" 2>&1); then
    echo "FAIL $1: the check passed" >&2
    failures=$((failures + 1))
  elif [[ "$output" != *"$4"* ]]; then
    echo "FAIL $1: expected \"$4\", got: $output" >&2
    failures=$((failures + 1))
  fi
}

# allows NAME PATH TEXT [PATH TEXT ...]: the check passes.
allows() {
  local repo output
  repo=$(plant "$@")
  if ! output=$("$repo/scripts/check_layering.sh" 2>&1); then
    echo "FAIL $1: the check refused: $output" >&2
    failures=$((failures + 1))
  fi
}

refuses errno-in-a-room console/x.cpp 'bool gone(int e) { return e == ENOENT; }' \
  "console/x.cpp names an errno constant"
refuses errno-in-an-interface platform/x.h 'inline int full() { return EDQUOT; }' \
  "platform/x.h names an errno constant"
refuses errno-in-the-app app/x.cpp 'int f(int e) { return e == EACCES ? 1 : 0; }' \
  "app/x.cpp names an errno constant"
refuses dev-path formats/x.cpp 'const char* port = "/dev/ttyFIXTURE0";' \
  "formats/x.cpp names a Linux path"
refuses sys-path results/x.cpp 'const char* f = "/sys/bus/usb-serial/devices";' \
  "results/x.cpp names a Linux path"
refuses etc-path drives/x.cpp 'const char* r = "/etc/udev/rules.d";' \
  "drives/x.cpp names a Linux path"
refuses drives-below-state drives/x.h '#include "state/run.h"' \
  "drives/x.h (floor drives) includes state/run.h from a floor above"
refuses system-header drives/y.cpp '#include <unistd.h>' "drives/y.cpp includes a system header"
refuses system-header-in-an-interface platform/y.h '#include <termios.h>' \
  "platform/y.h includes a system header"
refuses adapter-in-a-room run/x.cpp '#include "posix/posix_files.h"' \
  "run/x.cpp (floor run) includes posix/posix_files.h from a floor above"
refuses forward-declared-from-above platform/x.h 'namespace cadence {
class KeyEvents;
}' "platform/x.h:2 (floor platform) declares KeyEvents of console/key_events.h from a floor above" \
  console/key_events.h 'class KeyEvents {
 public:
  int pending = 0;
};'
refuses forward-declared-struct-from-above channels/x.h 'struct RunState;' \
  "channels/x.h:1 (floor channels) declares RunState of state/run_state.h from a floor above" \
  state/run_state.h 'struct RunState : Base {};'

allows the-adapter posix/x.cpp 'bool f(int e) { return e == ENOENT; } const char* d = "/dev/ttyFIXTURE0";'
allows comments-and-texts run/x.cpp '// the device behind /dev/ttyFIXTURE1, ENOENT when gone
const char* m = "ERROR!! ENGINEERING UNITS"; char q = '"'"'"'"'"';'
allows drives-above-platform drives/x.cpp '#include "platform/files.h"'
allows adapter-on-the-rooms posix/x.cpp '#include "state/run.h"
#include "console/key_events.h"'
allows forward-declared-from-below console/x.h 'class Clock;' platform/clock.h 'class Clock {
 public:
  virtual ~Clock() = default;
};'
allows forward-declared-beside-a-nested-one state/x.h 'struct Woken;' state/y.h 'struct Woken {};' \
  run/z.h 'struct Woken {};'

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "check_layering: every planted breach refused, every allowed file passed"
