#!/usr/bin/env bash
# The virtual-machine test bed: cadencemeter against the kernel's own serial drivers.
#
# Four small Linux guests run side by side under QEMU (software emulation), each with one
# serial device wired to a host pseudo-terminal where n7sim answers:
#   serial         the 8250 driver on an emulated 16550A, the guest's ttyS1
#   usb            the ftdi_sio driver on an emulated USB FTDI adapter, the guest's ttyUSB0
#   serial-break   the 8250 again, with a break sent on the line in the middle of a window
#   usb-unplug     the FTDI adapter again, pulled (device_del) in the middle of a window
# The first two run one short measuring run each (type 50, two baud steps, 2 s windows, the
# checksum pass), the fault guests one baud step that the fault ends; each guest then
# powers off, and vm_bed_check checks what the runs left on the host.
#
#   tests/vm/run_bed.sh [BUILD_DIR [CHECKER]]
#
# BUILD_DIR defaults to build/, CHECKER (vm_bed_check) to BUILD_DIR/tests/vm_bed_check.
#
# The kernel is the current Debian kernel package, fetched with apt-get download and
# unpacked (never installed); it and the modules the guests need are cached under
# BUILD_DIR/vm/kernel, so a second run downloads nothing. The guests' files land in
# BUILD_DIR/vm/run/<guest>/out through a 9p share.
#
# CADENCE_SKIP_VM=1 leaves the bed out: it says so and exits 77, which ctest reports as
# skipped. Otherwise a bed that cannot run fails and names the cause.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
checker="${2:-$build/tests/vm_bed_check}"

fail() {
  echo "vm bed: $*" >&2
  exit 1
}

if [ "${CADENCE_SKIP_VM:-0}" = 1 ]; then
  echo "vm bed: left out (CADENCE_SKIP_VM=1)"
  exit 77
fi
[ "$(id -u)" = 0 ] ||
  fail "needs root: it installs QEMU and busybox-static with apt-get and runs the guests' 9p share as root (set CADENCE_SKIP_VM=1 to leave the bed out)"
for program in "$build/cadencemeter" "$build/n7sim" "$checker"; do
  [ -x "$program" ] || fail "$program is missing: build first"
done

# shellcheck source=../../scripts/ensure_tools.sh
source "$source_dir/scripts/ensure_tools.sh"
ensure_tools vm
export PATH="$PATH:/sbin:/usr/sbin"

started=$(date +%s.%N)
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# ---- the kernel: the package linux-image-amd64 points to, unpacked and cached -----------

# The modules the guests load, by name; their dependencies come from the package's own
# modules.dep, so a newer kernel brings its own. Built-in ones are left out.
wanted_modules="xhci-pci ftdi_sio virtio_pci 9pnet_virtio 9p"

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
package="$(kernel_package)"
if [ -z "$package" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null 2>&1 || true
  package="$(kernel_package)"
fi
[ -n "$package" ] ||
  fail "no package archive: apt knows no linux-image-amd64 (check /etc/apt/sources.list and the network, or set CADENCE_SKIP_VM=1)"
version="$(apt-cache policy "$package" | awk '/Candidate:/ { print $2; exit }')"
cache="$build/vm/kernel"
kernel="$cache/${package}_$version"

# Writes the load order of the wanted modules (dependencies first) for the tree `root`.
resolve_modules() {
  local root=$1 release=$2 name line
  local dep="$root/lib/modules/$release/modules.dep"
  local builtin="$root/lib/modules/$release/modules.builtin"
  for name in $wanted_modules; do
    # Module names treat - and _ alike; files may be compressed.
    line="$(awk -F: -v want="$name" '{
        file = $1; sub(/.*\//, "", file); sub(/\.ko(\.xz|\.zst|\.gz)?$/, "", file)
        gsub(/-/, "_", file); gsub(/-/, "_", want)
        if (file == want) { print; exit }
      }' "$dep")"
    if [ -z "$line" ]; then
      grep -Eq "/${name//[-_]/[-_]}\.ko\$" "$builtin" && continue
      fail "kernel $release has no module $name"
    fi
    # modules.dep lists a module's dependencies so that the last is loaded first.
    for module in $(echo "${line#*:}" | tr ' ' '\n' | tac) "${line%%:*}"; do echo "$module"; done
  done | awk 'NF && !seen[$0]++'
}

fetch_kernel() {
  local work="$cache/unpack" release vmlinuz offset module name
  rm -rf "$cache" && mkdir -p "$work" "$kernel.part/modules"
  echo "vm bed: fetching $package $version"
  (cd "$work" && apt-get download -qq -o APT::Sandbox::User=root "$package=$version") ||
    fail "no package archive: apt-get download $package=$version failed"
  dpkg-deb -x "$work"/*.deb "$work/root"
  release="$(ls "$work/root/lib/modules")"
  # Booting the ELF kernel inside vmlinuz directly skips the firmware's and the
  # decompressor's work: it starts at the xz stream's magic.
  vmlinuz="$(ls "$work/root/boot"/vmlinuz-*)"
  offset="$(LC_ALL=C grep -m 1 -obUaP '\xfd7zXZ\x00' "$vmlinuz" | cut -d: -f1)" || true
  [ -n "$offset" ] || fail "$vmlinuz holds no xz stream"
  # xz stops at the stream's end, before what follows it in the file.
  xz -dc --single-stream <(tail -c +$((offset + 1)) "$vmlinuz") >"$kernel.part/vmlinux"
  depmod -b "$work/root" "$release"
  : >"$kernel.part/modules/order"
  for module in $(resolve_modules "$work/root" "$release"); do
    name="$(basename "$module")"
    case "$name" in
      *.ko.xz) xz -dc "$work/root/lib/modules/$release/$module" >"$kernel.part/modules/${name%.xz}" ;;
      *.ko.gz) gzip -dc "$work/root/lib/modules/$release/$module" >"$kernel.part/modules/${name%.gz}" ;;
      *.ko.zst) zstd -qdc "$work/root/lib/modules/$release/$module" >"$kernel.part/modules/${name%.zst}" ;;
      *) cp "$work/root/lib/modules/$release/$module" "$kernel.part/modules/" ;;
    esac
    echo "${name%.ko*}.ko" >>"$kernel.part/modules/order"
  done
  echo "$wanted_modules" >"$kernel.part/modules/wanted"
  rm -rf "$work"
  mv "$kernel.part" "$kernel"
}

if [ ! -s "$kernel/vmlinux" ] || [ "$(cat "$kernel/modules/wanted" 2>/dev/null)" != "$wanted_modules" ]; then
  fetch_kernel
fi

# ---- the initramfs: busybox, cadencemeter with its libraries, the modules, /init --------

run="$build/vm/run"
rm -rf "$run" && mkdir -p "$run"
initramfs="$run/initramfs"
mkdir -p "$initramfs/bin" "$initramfs/modules" "$initramfs/bed"
cp /bin/busybox "$build/cadencemeter" "$initramfs/bin/"
for library in $(ldd "$build/cadencemeter" | grep -o '/[^ ]*'); do
  mkdir -p "$initramfs$(dirname "$library")"
  cp -L "$library" "$initramfs$library"
done
cp "$kernel/modules/"*.ko "$kernel/modules/order" "$initramfs/modules/"
install -m 755 "$here/guest_init.sh" "$initramfs/init"
# The dialog's answers: type 50, the default port (COM2), drive C:, the default name,
# overwrite, 2 s windows, two baud steps (19200 and 9600), checksums on (one pass).
printf '%s\n' 50 '' n '' y 2 2 y >"$initramfs/bed/answers-full"
# The fault guests: one baud step (19200), which the fault ends.
printf '%s\n' 50 '' n '' y 2 1 y >"$initramfs/bed/answers-short"
(cd "$initramfs" && find . | busybox cpio -o -H newc 2>/dev/null) >"$run/initramfs.cpio"

# ---- the guests -------------------------------------------------------------------------

# The monitor sockets live in a short path: a UNIX socket's path has a small limit.
sockets="$(mktemp -d /tmp/cadence-vm.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$sockets"
}
trap cleanup EXIT

# The faults, in seconds after n7sim's first command. A baud step begins with some 7.5 s
# of the fixture's set-up and the module's configuration (paced by the program's
# one-second pauses, not by the emulation), then its five windows take about 10.5 s: at
# 19200 from about 7.5 to 18 s. At 12 s the fault falls in the middle of the third window,
# seconds away from either end.
fault_at=12

# start_guest NAME DEVICE ANSWERS N7SIM_ARGS... : n7sim on a fresh pseudo-terminal, then
# QEMU with the guest's device wired to that terminal's slave.
start_guest() {
  local name=$1 device=$2 answers=$3
  shift 3
  local dir="$run/$name"
  mkdir -p "$dir/out"
  "$build/n7sim" --type 50 --log "$dir/n7sim.log" "$@" >"$dir/n7sim.out" 2>"$dir/n7sim.err" \
    </dev/null &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$dir/n7sim.out" ] && break
    sleep 0.05
  done
  local pty
  pty="$(head -n 1 "$dir/n7sim.out")"
  [ -n "$pty" ] || fail "n7sim for $name printed no terminal: $(cat "$dir/n7sim.err")"
  local wiring=(-serial chardev:line)
  # The adapter has an id, so that the monitor can pull it (device_del adapter).
  [ "$device" = ttyUSB0 ] && wiring=(-device qemu-xhci -device usb-serial,id=adapter,chardev=line)
  # -chardev serial passes the guest's line settings on to the terminal, so n7sim paces
  # the line at the rate the program set. The guest's own console goes to a file.
  timeout 240 qemu-system-x86_64 -accel tcg -m 256M -smp 1 -nodefaults -no-reboot \
    -display none -kernel "$kernel/vmlinux" -initrd "$run/initramfs.cpio" \
    -append "console=ttyS0 quiet panic=-1 bed.device=$device bed.answers=$answers" \
    -chardev "file,id=console,path=$dir/console.log" -serial chardev:console \
    -chardev "serial,id=line,path=$pty" "${wiring[@]}" \
    -fsdev "local,id=out,path=$dir/out,security_model=none" \
    -device virtio-9p-pci,fsdev=out,mount_tag=out \
    -monitor "unix:$sockets/$name.monitor,server=on,wait=off" \
    >"$dir/qemu.out" 2>&1 &
  pids+=($!)
  echo $! >"$dir/qemu.pid"
}

start_guest serial ttyS1 full
start_guest usb ttyUSB0 full
start_guest serial-break ttyS1 short --break-at "$fault_at" \
  --break-monitor "$sockets/serial-break.monitor:line"
start_guest usb-unplug ttyUSB0 short --unplug-at "$fault_at" \
  --unplug-monitor "$sockets/usb-unplug.monitor:adapter"
echo "vm bed: guests started after $(elapsed) s"

status=0
for name in serial usb serial-break usb-unplug; do
  if ! wait "$(cat "$run/$name/qemu.pid")"; then
    echo "vm bed: QEMU for $name failed; its output and the guest console's end:" >&2
    cat "$run/$name/qemu.out" >&2
    tail -n 20 "$run/$name/console.log" >&2 || true
    status=1
  fi
done
echo "vm bed: guests ended after $(elapsed) s"
[ "$status" = 0 ] || exit 1

CADENCE_VM_RUN="$run" "$checker" --gtest_brief=1
echo "vm bed: passed in $(elapsed) s (files in $run)"
