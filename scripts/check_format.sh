#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (.clang-format) would write it,
# and names each such file. A check that cannot run (no clang-format, no git, not a git work
# tree, no files listed) says why and exits 2, so that it never passes in silence.
set -euo pipefail
cd "$(dirname "$0")/.."

cannot_run() {
  echo "format: cannot run: $1" >&2
  exit 2
}
format=$(command -v clang-format || true)
[ -n "$format" ] || cannot_run "clang-format is missing (apt-get install clang-format)"
command -v git >/dev/null 2>&1 || cannot_run "git is missing (apt-get install git)"
files=$(git ls-files '*.h' '*.cpp') || cannot_run "git ls-files failed (is $(pwd) a git work tree?)"
[ -n "$files" ] || cannot_run "git lists no C++ files"

status=0
while IFS= read -r file; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "format: $file is not formatted (clang-format -i $file)" >&2
    status=1
  fi
done <<<"$files"
exit $status
