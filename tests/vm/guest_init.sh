#!/bin/busybox sh
# The test bed guest's /init (tests/vm/run_bed.sh packs it): loads the modules the bed
# packed, mounts the host's 9p share on /out, runs one measuring run against the serial
# device named on the kernel command line (bed.device=ttyS1), the dialog answered from
# /bed/answers-<bed.answers>, and ends the guest with reboot -f, which QEMU (-no-reboot)
# takes as its exit; with acpi=off a power-off would only halt. Everything the host checks
# lands in the share: the program's files, its console as console.txt, guest.txt (the exit
# status and the device's sysfs settings before and after the run) and the kernel's log
# as dmesg.txt, with a line of the bed's own written the moment the program ended.
export PATH=/bin
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

for module in $(cat /modules/order); do
  insmod "/modules/$module" || echo "bed: insmod $module failed"
done
mkdir -p /out
mount -t 9p -o trans=virtio,version=9p2000.L,cache=none,msize=262144 out /out ||
  echo "bed: the share did not mount"

for word in $(cat /proc/cmdline); do
  case "$word" in
    bed.device=*) device="${word#bed.device=}" ;;
    bed.answers=*) answers="${word#bed.answers=}" ;;
  esac
done

note() { echo "$1" >>/out/guest.txt; }
note "uptime_at_init $(cut -d' ' -f1 /proc/uptime)"
tries=0
while [ ! -e "/dev/$device" ] && [ $tries -lt 100 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
note "uptime_device $(cut -d' ' -f1 /proc/uptime)"
sysfs="/sys/class/tty/$device/device"
# A new FTDI adapter under QEMU starts with its latency timer at 0; a real one at 16.
[ -e "$sysfs/latency_timer" ] && echo 16 >"$sysfs/latency_timer"
tty="/sys/class/tty/$device"
[ -e "$tty/rx_trig_bytes" ] && note "rx_trig_bytes_before $(cat "$tty/rx_trig_bytes")"
[ -e "$sysfs/latency_timer" ] && note "latency_timer_before $(cat "$sysfs/latency_timer")"

cd /out
N7_COM2="/dev/$device" N7_DRIVE_C=/out N7_RESULTS=/out /bin/cadencemeter \
  </bed/answers-"${answers:-full}" >/out/console.txt 2>&1
status=$?
# In the kernel's log, on the clock of its own lines (a USB disconnect, say): echo is a
# shell builtin, so nothing is started between the program's end and this line.
echo "bed: program ended" >/dev/kmsg
note "status $status"
[ -e "$tty/rx_trig_bytes" ] && note "rx_trig_bytes_after $(cat "$tty/rx_trig_bytes")"
[ -e "$sysfs/latency_timer" ] && note "latency_timer_after $(cat "$sysfs/latency_timer")"
note "uptime_end $(cut -d' ' -f1 /proc/uptime)"
dmesg >/out/dmesg.txt
cd /
sync
umount /out
reboot -f
