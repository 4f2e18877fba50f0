# Sourced by run.sh, test.sh, bench/run.sh and tests/vm/run_bed.sh: makes sure the build
# tools are there (for "bench" the counting tools, for "vm" what the virtual-machine test
# bed needs). As root it installs what is missing with apt-get; otherwise it names the
# packages to install.

# The test bed's tools: QEMU, a statically linked busybox for the guest, depmod to resolve
# the kernel package's modules, xz for its compressed kernel.
vm_tools() {
  command -v qemu-system-x86_64 >/dev/null 2>&1 || missing+=(qemu-system-x86)
  # busybox-static and the dynamically linked busybox both install /bin/busybox.
  if [ ! -x /bin/busybox ] || ldd /bin/busybox >/dev/null 2>&1; then missing+=(busybox-static); fi
  command -v depmod >/dev/null 2>&1 || [ -x /sbin/depmod ] || missing+=(kmod)
  command -v xz >/dev/null 2>&1 || missing+=(xz-utils)
}

ensure_tools() {
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  # The build configures the test suite too, so GoogleTest is always needed.
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  # git only for the layering and format checks, tmux only for the tests that drive a real
  # terminal, chromium only for the report's browser test, sqlite3 only for the test that
  # loads the results tables, the PostgreSQL and packaging tools for theirs (below); the bench counts instructions and system calls with valgrind
  # and strace and pins its programs with taskset.
  case "${1:-}" in
    run) ;;
    vm) vm_tools ;;
    bench)
      command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
      command -v strace >/dev/null 2>&1 || missing+=(strace)
      command -v taskset >/dev/null 2>&1 || missing+=(util-linux)
      ;;
    *)
      command -v git >/dev/null 2>&1 || missing+=(git)
      command -v tmux >/dev/null 2>&1 || missing+=(tmux)
      command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
      command -v sqlite3 >/dev/null 2>&1 || missing+=(sqlite3)
      # The results database's test starts a PostgreSQL server of its own; the package's
      # test makes the package (dpkg-shlibdeps, file), checks it with lintian and installs
      # it into a root that debootstrap makes.
      ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || command -v initdb >/dev/null 2>&1 ||
        missing+=(postgresql)
      command -v psql >/dev/null 2>&1 || missing+=(postgresql-client)
      command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
      command -v file >/dev/null 2>&1 || missing+=(file)
      command -v lintian >/dev/null 2>&1 || missing+=(lintian)
      command -v debootstrap >/dev/null 2>&1 || [ -x /usr/sbin/debootstrap ] || missing+=(debootstrap)
      command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
        missing+=(chromium)
      [ "${CADENCE_SKIP_VM:-0}" = 1 ] || vm_tools
      ;;
  esac
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing ${missing[*]} ..."
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing build tools. Please install: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
