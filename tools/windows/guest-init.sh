#!/bin/sh
# /init of the guest's initramfs (busybox sh; guest.sh builds the initramfs).
#
# Loads the virtio and 9p modules, mounts this machine's root read-only from
# the 9p share "hostroot" and the writable run folder from the share "qkio",
# gives the chroot its own proc, sys, dev, /tmp and /run, and runs the
# session script that guest.sh left in the run folder. Whatever happens, it
# ends by powering the guest off, so qemu exits instead of hanging.
#
# Messages go to the serial console, which guest.sh keeps in a log file.

PATH=/bin
export PATH

NEWROOT=/newroot

say() { echo "guest-init: $*"; }

power_off() {
    sync
    poweroff -f
    # poweroff -f does not return; if it ever does, a panic still ends qemu
    # (panic=-1 with -no-reboot).
    exit 1
}

# The console is quiet (loglevel=3) to keep boots fast; on a failure the
# whole kernel log goes to it, so the log file guest.sh keeps has it.
die() {
    say "$*"
    dmesg
    power_off
}

mount_or_die() {
    mount "$@" || die "mount $* failed"
}

mount_or_die -t proc proc /proc
mount_or_die -t sysfs sysfs /sys
mount_or_die -t devtmpfs devtmpfs /dev

# guest.sh lists the modules in /modules/order in the order of their
# dependencies: busybox insmod does not resolve them.
while read -r module; do
    insmod "/modules/$module.ko" || die "cannot load module $module"
done </modules/order

# cache=loose lets the guest keep what it read from the host: the host's
# files do not change under a run, and it halves the time Wine takes.
mount_or_die -t 9p -o ro,trans=virtio,version=9p2000.L,cache=loose hostroot "$NEWROOT"

# The host's folders under /tmp that the run needs (guest.sh names their top
# folders on the command line: qk.keep=/tmp/a,/tmp/b) are held here while
# the guest's own /tmp goes over the host's, then put back into it.
kept=""
for word in $(cat /proc/cmdline); do
    case $word in
        qk.keep=*) kept=$(echo "${word#qk.keep=}" | tr ',' ' ') ;;
    esac
done
for folder in $kept; do
    mkdir -p "/kept$folder"
    mount_or_die -o bind "$NEWROOT$folder" "/kept$folder"
done

# The host's root is read-only; everything that must be written lives in
# memory. The mount points all exist on any Debian root.
mount_or_die -t tmpfs -o mode=1777 tmpfs "$NEWROOT/tmp"
for folder in $kept; do
    mkdir -p "$NEWROOT$folder"
    mount_or_die -o move "/kept$folder" "$NEWROOT$folder"
done
mount_or_die -t tmpfs -o mode=755 tmpfs "$NEWROOT/run"
mount_or_die -t proc proc "$NEWROOT/proc"
mount_or_die -t sysfs sysfs "$NEWROOT/sys"
mount_or_die -t devtmpfs devtmpfs "$NEWROOT/dev"
mkdir -p "$NEWROOT/dev/pts" "$NEWROOT/dev/shm"
# What udev would add: bash's process substitution needs /dev/fd.
ln -s /proc/self/fd "$NEWROOT/dev/fd"
ln -s /proc/self/fd/0 "$NEWROOT/dev/stdin"
ln -s /proc/self/fd/1 "$NEWROOT/dev/stdout"
ln -s /proc/self/fd/2 "$NEWROOT/dev/stderr"
mount_or_die -t devpts devpts "$NEWROOT/dev/pts"
mount_or_die -t tmpfs -o mode=1777 tmpfs "$NEWROOT/dev/shm"

# No cache on the run folder: the host streams the script's output from it
# while the guest writes, so every write must reach the host at once.
mkdir -p "$NEWROOT/tmp/qk-io"
mount_or_die -t 9p -o trans=virtio,version=9p2000.L qkio "$NEWROOT/tmp/qk-io"

[ -f "$NEWROOT/tmp/qk-io/session.sh" ] || die "no session script in the run folder"
say "starting the session"
chroot "$NEWROOT" /bin/bash /tmp/qk-io/session.sh </dev/null
say "session ended with status $?"
# Kept beside the script's output for a look after a failed run.
dmesg >"$NEWROOT/tmp/qk-io/kernel.log"

umount "$NEWROOT/tmp/qk-io" || say "cannot unmount the run folder"
power_off
