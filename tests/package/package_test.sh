#!/usr/bin/env bash
# The Debian package, made, checked and installed as a lab would install it:
#   1. cpack -G DEB in the build folder makes cadencemeter_<version>_<arch>.deb there;
#   2. it holds what it should, its programs stripped, its Depends what dpkg-shlibdeps
#      finds in its binaries;
#   3. lintian finds no error and no warning;
#   4. apt-get installs it into a fresh Debian root (debootstrap, minbase, the host's
#      release and package archive; cached in BUILD_DIR/package/), where the installed
#      programs and man pages are used; it is then purged and leaves nothing behind.
#
#   tests/package/package_test.sh [BUILD_DIR]
#
# Where the machine cannot make or install the package (a tool missing, not root, no
# package archive) the test fails and names the cause.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"

fail() {
  echo "package: $*" >&2
  exit 1
}
step() { echo "package: $*"; }

[ "$(id -u)" = 0 ] ||
  fail "needs root: it makes a Debian root with debootstrap and installs the package there with chroot"
export PATH="$PATH:/usr/sbin:/sbin"
for need in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file lintian:lintian \
  debootstrap:debootstrap readelf:binutils chroot:coreutils; do
  command -v "${need%%:*}" >/dev/null 2>&1 ||
    fail "${need%%:*} is missing (apt-get install ${need#*:}; scripts/ensure_tools.sh installs it)"
done
[ -x "$build/cadencemeter" ] || fail "$build/cadencemeter is missing: build first"

work="$build/package"
mkdir -p "$work"
scratch="$(mktemp -d "$work/check.XXXXXX")"
root=""
cleanup() {
  rm -rf "$scratch"
  [ -z "$root" ] || rm -rf "$root"
}
trap cleanup EXIT

# ---- 1. the package ----------------------------------------------------------------------

version="$("$build/cadencemeter" --version | awk '{ print $2 }')"
arch="$(dpkg --print-architecture)"
deb="$build/cadencemeter_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) ||
  fail "cpack -G DEB failed: $(tail -n 5 "$scratch/cpack.log")"
[ -f "$deb" ] || fail "cpack made no $deb: $(tail -n 3 "$scratch/cpack.log")"
step "made $deb ($(stat -c %s "$deb") bytes)"

# ---- 2. what it holds ----------------------------------------------------------------------

expected="./usr/bin/cadencemeter
./usr/bin/cadencemeter-compare
./usr/bin/cadencemeter-load
./usr/bin/n7sim
./usr/share/doc/cadencemeter/changelog.gz
./usr/share/doc/cadencemeter/copyright
./usr/share/doc/cadencemeter/results_tables.sql
./usr/share/doc/cadencemeter/results_tables_postgresql.sql
./usr/share/man/man1/cadencemeter-compare.1.gz
./usr/share/man/man1/cadencemeter-load.1.gz
./usr/share/man/man1/cadencemeter.1.gz
./usr/share/man/man1/n7sim.1.gz"
held="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
[ "$held" = "$(sort <<<"$expected")" ] ||
  fail "the package holds other files than expected: $(diff <(sort <<<"$expected") - <<<"$held" || true)"
dpkg-deb -x "$deb" "$scratch/tree"
binaries=()
for program in cadencemeter cadencemeter-compare n7sim; do
  file="$scratch/tree/usr/bin/$program"
  sections="$(readelf -S -W "$file")"
  if grep -qE '\.(symtab|debug_[a-z]+)\b' <<<"$sections"; then
    fail "usr/bin/$program is not stripped: $(grep -oE '\.(symtab|debug_[a-z]+)\b' <<<"$sections" | sort -u | tr '\n' ' ')"
  fi
  binaries+=("-e$file")
done
# The Depends field is what dpkg-shlibdeps finds in the binaries, nothing listed by hand.
mkdir -p "$scratch/shlibs/debian" && : >"$scratch/shlibs/debian/control"
found="$(cd "$scratch/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null)" ||
  fail "dpkg-shlibdeps failed on the package's binaries"
found="${found#shlibs:Depends=}"
depends="$(dpkg-deb -f "$deb" Depends)"
[ -n "$depends" ] && [ "$depends" = "$found" ] ||
  fail "Depends is '$depends', but the binaries need '$found'"
grep -q 'libc6 (>= ' <<<"$depends" || fail "Depends names no libc6 version: '$depends'"
step "holds the ${#binaries[@]} programs stripped, the loader, 4 man pages and the docs; Depends: $depends"

# ---- 3. lintian ----------------------------------------------------------------------------

if ! lintian --allow-root --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log" >&2
  fail "lintian found errors or warnings (above)"
fi
step "lintian: no errors, no warnings"

# ---- 4. installed into a fresh Debian root ---------------------------------------------------

codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ -n "$codename" ] || fail "/etc/os-release names no release (VERSION_CODENAME), so no root can be made"
# The host's own package archive for its release, as apt knows it.
mirror="$(apt-cache policy 2>/dev/null |
  awk -v suite="$codename/main" '$3 == suite && $2 ~ /^https?:/ { print $2; exit }')"
[ -n "$mirror" ] ||
  fail "no package archive for $codename/main in apt's sources (apt-cache policy), so no root can be made"
base="$work/base-$codename"
if [ "$(cat "$base/.made-by-package-test" 2>/dev/null)" != "$codename $mirror" ]; then
  step "making a Debian $codename root with debootstrap from $mirror (cached in $base)"
  rm -rf "$base" "$base.part"
  debootstrap --variant=minbase --include=man-db "$codename" "$base.part" "$mirror" \
    >"$scratch/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (no network or package archive?): $(tail -n 3 "$scratch/debootstrap.log")"
  rm -rf "$base.part"/var/cache/apt/archives/*.deb
  echo "$codename $mirror" >"$base.part/.made-by-package-test"
  mv "$base.part" "$base"
fi
root="$work/root"
rm -rf "$root"
cp -a "$base" "$root"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C "$@"; }

cp "$deb" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$deb")"
# The README's `apt install ./cadencemeter_*.deb`; apt-get, whose interface is for scripts.
# The recommended psql is left out, so the root needs no network.
in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 ./$(basename "$deb")" \
  >"$scratch/install.log" 2>&1 || fail "apt-get install into the fresh root failed: $(tail -n 5 "$scratch/install.log")"
step "installed into a fresh $codename root"

check_run() {
  local expected=$1 output status=0
  shift
  output="$(in_root "$@" 2>&1)" || status=$?
  [ "$status" = 0 ] || fail "'$*' in the root ended with status $status: $output"
  [[ "$output" == $expected ]] || fail "'$*' in the root printed '$output', not '$expected'"
  step "in the root: $* -> $(head -n 1 <<<"$output")"
}
check_run "cadencemeter $version" cadencemeter --version
check_run "Usage: cadencemeter-compare *" cadencemeter-compare --help
check_run "n7sim $version" n7sim --version
check_run "Usage: cadencemeter-load *" cadencemeter-load --help
for page in cadencemeter cadencemeter-compare cadencemeter-load n7sim; do
  check_run "/usr/share/man/man1/$page.1.gz" man -w "$page"
done

in_root apt-get purge -y -q -o Dpkg::Use-Pty=0 cadencemeter >"$scratch/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(tail -n 5 "$scratch/purge.log")"
left="$(cd "$root" && ls -d usr/bin/cadencemeter* usr/bin/n7sim usr/share/doc/cadencemeter 2>/dev/null || true)"
[ -z "$left" ] || fail "purging the package left $left"
step "purged, nothing left"
