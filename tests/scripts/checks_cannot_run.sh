#!/usr/bin/env bash
# The layering, hot-path and format checks of test.sh fail, and say why, when they cannot run: without
# git, and outside a git work tree. A check that passed then would pass in silence.
#
#   checks_cannot_run.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/cadence-checks.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# Runs a check and expects exit status 2 and `reason` on stderr.
expect_cannot_run() {
  local name=$1 reason=$2
  shift 2
  local status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne 2 ] || ! grep -qF "$reason" "$work/err"; then
    echo "FAIL $name: status $status, stderr: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name: $(tail -n 1 "$work/err")"
  fi
}

# A PATH with what the checks use, git left out.
mkdir "$work/bin"
for tool in bash env dirname grep sed cat clang-format; do
  found=$(command -v "$tool") && ln -s "$found" "$work/bin/$tool"
done
expect_cannot_run "check_layering without git" "git is missing" \
  env PATH="$work/bin" "$source_dir/scripts/check_layering.sh"
expect_cannot_run "check_hot_path without git" "git is missing" \
  env PATH="$work/bin" "$source_dir/scripts/check_hot_path.sh"
# The format check looks for clang-format first.
format_reason="git is missing"
[ -e "$work/bin/clang-format" ] || format_reason="clang-format is missing"
expect_cannot_run "check_format without git" "$format_reason" \
  env PATH="$work/bin" "$source_dir/scripts/check_format.sh"

# A copy of the scripts in a folder that is no git work tree.
mkdir "$work/tree"
cp -r "$source_dir/scripts" "$work/tree/"
expect_cannot_run "check_layering outside a work tree" "git ls-files failed" \
  env GIT_CEILING_DIRECTORIES="$work" "$work/tree/scripts/check_layering.sh"
expect_cannot_run "check_hot_path outside a work tree" "git ls-files failed" \
  env GIT_CEILING_DIRECTORIES="$work" "$work/tree/scripts/check_hot_path.sh"
[ -e "$work/bin/clang-format" ] && format_reason="git ls-files failed"
expect_cannot_run "check_format outside a work tree" "$format_reason" \
  env GIT_CEILING_DIRECTORIES="$work" "$work/tree/scripts/check_format.sh"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) passed, or failed without saying why" >&2
  exit 1
fi
