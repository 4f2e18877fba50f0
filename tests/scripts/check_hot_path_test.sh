#!/usr/bin/env bash
# The hot-path check on planted trees: a map whose names all stand where it says passes, and
# a name gone from its file, a file gone, or a class the function no longer stands in makes
# it fail with its own line. Every case is a fresh git repository holding the check, a map
# and the files it names.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

channel='class Channel {
 public:
  bool exchange(int command) { return command > 0; }
};'
port='#include "channels/channel.h"
bool Port::writeWaitRead(int bytes) { return bytes > 0; }'

# plant NAME MAP: a repository with the check, the two files above and measure/loop.cpp
# holding the map lines MAP below its heading.
plant() {
  local repo="$work/$1"
  mkdir -p "$repo/scripts" "$repo/channels" "$repo/posix" "$repo/measure"
  cp "$source_dir/scripts/check_hot_path.sh" "$repo/scripts/"
  printf '%s\n' "$channel" >"$repo/channels/channel.h"
  printf '%s\n' "$port" >"$repo/posix/port.cpp"
  printf 'void loop() {\n  // The chain, named by function and file:\n%s\n  run();\n}\n' "$2" \
    >"$repo/measure/loop.cpp"
  git -C "$repo" init -q
  git -C "$repo" add -A
  echo "$repo"
}

# check NAME MAP STATUS EXPECTED: the check ends with STATUS and says EXPECTED (nothing
# is looked for when it is empty).
check() {
  local repo output status=0
  repo=$(plant "$1" "$2")
  output=$("$repo/scripts/check_hot_path.sh" 2>&1) || status=$?
  if [ "$status" -ne "$3" ]; then
    echo "FAIL $1: exit $status, expected $3: $output" >&2
    failures=$((failures + 1))
  elif [[ -n "$4" && "$output" != *"$4"* ]]; then
    echo "FAIL $1: expected \"$4\", got: $output" >&2
    failures=$((failures + 1))
  fi
}

good='  //   Channel::exchange        channels/channel.h, inline
  //     Port::writeWaitRead    posix/port.cpp, virtual'
check all-there "$good" 0 ""
check function-gone "$good
  //     Channel::takeReply     channels/channel.h" 1 \
  "measure/loop.cpp:5 names Channel::takeReply in channels/channel.h, which holds no takeReply()"
check file-gone '  //   Channel::exchange        channels/port_channel.h' 1 \
  "names Channel::exchange in channels/port_channel.h, which is not there"
check class-gone '  //   PortChannel::exchange    channels/channel.h' 1 \
  "names PortChannel::exchange in channels/channel.h, which names no class PortChannel"
check map-ends-at-the-code "$good
  run();
  //   Channel::gone            channels/channel.h" 0 ""
check no-entries '  // nothing named' 2 "name no function"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "check_hot_path: every stale name refused, the true map passed"
