#!/usr/bin/env bash
# Keeps the maps of a hot path true: a comment that names a call chain "by function and
# file" lists, one to a line below it, a function (qualified by its classes) and the file
# that holds it, two blanks or more between them:
#   //   PortChannel::exchange             channels/port_channel.h, inline
# The map runs to the first line that is not a comment. Each file must be there, hold the
# function's name followed by "(", and name each class it stands in. Prints every stale
# entry; exit 1 if any.
# A check that cannot run (no git, not a git work tree, no map found) says why and exits 2,
# so that it never passes in silence.
set -euo pipefail
cd "$(dirname "$0")/.."

cannot_run() {
  echo "hot path: cannot run: $1" >&2
  exit 2
}
command -v git >/dev/null 2>&1 || cannot_run "git is missing (apt-get install git)"
files=$(git ls-files '*.cpp' '*.h') || cannot_run "git ls-files failed (is $(pwd) a git work tree?)"
[ -n "$files" ] || cannot_run "git lists no C++ files"
# shellcheck disable=SC2086
maps=$(grep -l 'by function and file' $files || true)
[ -n "$maps" ] || cannot_run "no map of a call chain \"by function and file\" found"

status=0
stale() {
  echo "hot path: $1" >&2
  status=1
}

entries=0
for map in $maps; do
  while IFS=$'\t' read -r at name file; do
    entries=$((entries + 1))
    where="$map:$at names $name in $file"
    if [ ! -f "$file" ]; then
      stale "$where, which is not there"
      continue
    fi
    function=${name##*::}
    if ! grep -qE "(^|[^A-Za-z0-9_])$function[[:space:]]*\(" "$file"; then
      stale "$where, which holds no $function()"
      continue
    fi
    scope=${name%"$function"}
    IFS=: read -ra classes <<<"${scope//::/:}"
    for class in "${classes[@]}"; do
      [ -n "$class" ] || continue
      if ! grep -qE "\b(class|struct)[[:space:]]+$class\b|\b$class::" "$file"; then
        stale "$where, which names no class $class"
      fi
    done
  done < <(awk '
    /by function and file/ { inside = 1; next }
    inside && !/^[[:space:]]*\/\// { inside = 0 }
    inside && match($0, /^[[:space:]]*\/\/[[:space:]]+[A-Za-z_][A-Za-z0-9_:]*[[:space:]][[:space:]]+[A-Za-z0-9_.\/-]+\.(h|cpp)/) {
      n = split(substr($0, RSTART, RLENGTH), part, /[[:space:]]+/)
      print FNR "\t" part[n - 1] "\t" part[n]
    }' "$map")
done
[ "$entries" -gt 0 ] || cannot_run "the maps in $maps name no function"
exit $status
