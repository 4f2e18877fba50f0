#!/usr/bin/env bash
# Keeps the floors apart: the portable core (every floor but posix/) includes no system
# header, and each floor includes only its own floor and the ones below it (app -> posix ->
# run -> results -> measure -> link -> state -> the runtime rooms console/, channels/,
# formats/ and drives/ -> platform). The POSIX adapters in posix/ stand above every
# portable room and below app/ alone, which assembles them. A forward declaration
# (`class X;`, `struct X;`) of a type that a floor above defines counts as an include of it.
# Prints every breach; exit 1 if any.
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
portable=(app run results measure link state console channels formats drives)
core_files=$(list "${portable[@]/%//*}" 'platform/*')
floor_files=$(list "${portable[@]/%//*}" 'platform/*' 'posix/*')
[ -n "$floor_files" ] || cannot_run "git lists no source files"

status=0
breach() {
  echo "layering: $1" >&2
  status=1
}

system_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|termios\.h|poll\.h|fcntl\.h|signal\.h|sys/[^>]*|dirent\.h|pthread\.h|time\.h|csignal)>'
for file in $core_files; do
  while IFS= read -r line; do
    breach "$file includes a system header: $line"
  done < <(grep -En "$system_headers" "$file" || true)
done

# Linux facts live in posix/ alone: the portable code names no errno constant
# (ENOENT, EDQUOT, ...) and no path under /dev/, /sys/ or /etc/. Comments and, for the
# errno names, the texts in quotes are not looked at.
code_only() {
  sed -E -e 's://.*$::' -e 's:/\*.*\*/::g' "$1"
}
for file in $core_files; do
  while IFS= read -r line; do
    breach "$file names an errno constant: $line"
  done < <(code_only "$file" | sed -E -e "s/'(\\\\.|[^'\\\\])'//g" \
    -e 's/"([^"\\]|\\.)*"//g' | grep -nE '\bE[A-Z][A-Z0-9]+\b' || true)
  while IFS= read -r line; do
    breach "$file names a Linux path: $line"
  done < <(code_only "$file" | grep -nE '/(dev|sys|etc)/' || true)
done

# The floors from the bottom up; a file may include its own floor and those below it.
# Rooms of one floor share its rank.
rank() {
  case "$1" in
    platform) echo 0 ;;
    console | channels | formats | drives) echo 1 ;;
    state) echo 2 ;;
    link) echo 3 ;;
    measure) echo 4 ;;
    results) echo 5 ;;
    run) echo 6 ;;
    posix) echo 7 ;;
    app) echo 8 ;;
    *) echo -1 ;;
  esac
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
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done

# Forward declarations: each class or struct defined in a floor's files has the lowest
# floor that defines a type of that name; a `class X;` or `struct X;` in a file below it
# leans on that floor as an include would.
type_name='[A-Za-z_][A-Za-z0-9_]*'
declare -A defined_rank defined_in
while IFS=: read -r file _ text; do
  name=$(sed -E "s/^[[:space:]]*(class|struct)[[:space:]]+($type_name).*/\2/" <<<"$text")
  r=$(rank "${file%%/*}")
  if [ -z "${defined_rank[$name]:-}" ] || [ "$r" -lt "${defined_rank[$name]}" ]; then
    defined_rank[$name]=$r
    defined_in[$name]=$file
  fi
done < <(grep -HnE "^[[:space:]]*(class|struct)[[:space:]]+$type_name([[:space:]]+final)?[[:space:]]*(\{|:[^:]|$)" \
  $floor_files || true)
while IFS=: read -r file line text; do
  name=$(sed -E "s/^[[:space:]]*(class|struct)[[:space:]]+($type_name).*/\2/" <<<"$text")
  [ -n "${defined_rank[$name]:-}" ] || continue
  floor=${file%%/*}
  if [ "${defined_rank[$name]}" -gt "$(rank "$floor")" ]; then
    breach "$file:$line (floor $floor) declares $name of ${defined_in[$name]} from a floor above"
  fi
done < <(grep -HnE "^[[:space:]]*(class|struct)[[:space:]]+$type_name[[:space:]]*;" $floor_files || true)
exit $status
