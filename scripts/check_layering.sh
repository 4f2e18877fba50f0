#!/usr/bin/env bash
# Keeps the floors apart: the portable core (app/, run/, measure/, link/, state/ and the
# files directly in platform/) includes no system header, and each floor includes only its
# own floor and the ones below it (app -> run -> measure -> link -> state -> platform, and
# only app/ names the POSIX adapters in platform/posix/). Prints every breach; exit 1 if any.
# A check that cannot run (no git, not a git work tree, no files listed) says why and exits 2,
# so that it never passes in silence.
set -euo pipefail
cd "$(dirname "$0")/.."

cannot_run() {
  echo "layering: cannot run: $1" >&2
  exit 2
}
command -v git >/dev/null 2>&1 || cannot_run "git is missing (apt-get install git)"
# The files git tracks, and those added but not yet committed.
list() {
  git ls-files "$@" || cannot_run "git ls-files failed (is $(pwd) a git work tree?)"
}
core_files=$(list 'app/*' 'run/*' 'measure/*' 'link/*' 'state/*' 'platform/*.h' 'platform/*.cpp')
floor_files=$(list 'app/*' 'run/*' 'measure/*' 'link/*' 'state/*' 'platform/*')
[ -n "$core_files" ] && [ -n "$floor_files" ] || cannot_run "git lists no source files"

status=0
breach() {
  echo "layering: $1" >&2
  status=1
}

system_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|termios\.h|poll\.h|fcntl\.h|signal\.h|sys/[^>]*|dirent\.h|pthread\.h|time\.h|csignal)>'
for file in $core_files; do
  case "$file" in platform/*/*) continue ;; esac
  while IFS= read -r line; do
    breach "$file includes a system header: $line"
  done < <(grep -En "$system_headers" "$file" || true)
done

# The floors from the bottom up; a file may include its own floor and those below it.
floors=(platform state link measure run app)
rank() {
  local i
  for i in "${!floors[@]}"; do
    [ "${floors[$i]}" = "$1" ] && echo "$i" && return
  done
  echo -1
}
for file in $floor_files; do
  floor=${file%%/*}
  own=$(rank "$floor")
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$(rank "$target")" -lt 0 ] && continue
    if [ "$(rank "$target")" -gt "$own" ]; then
      breach "$file (floor $floor) includes $included from a floor above"
    fi
    if [[ "$included" == platform/posix/* && "$floor" != app && "$file" != platform/posix/* ]]; then
      breach "$file includes the adapter $included; only app/ assembles the adapters"
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done
exit $status
