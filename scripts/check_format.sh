#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (.clang-format) would write it,
# and names each such file.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is missing: apt-get install clang-format" >&2
  exit 1
fi
status=0
while IFS= read -r file; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "format: $file is not formatted (clang-format -i $file)" >&2
    status=1
  fi
done < <(git ls-files '*.h' '*.cpp')
exit $status
