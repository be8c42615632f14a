#!/usr/bin/env bash
# Runs a bash script inside an emulated amd64 guest (qemu, no KVM) whose
# kernel can run 32-bit programs, with 32-bit Wine ready to use: this machine
# cannot run 32-bit code itself, so Windows programs run there.
#
#   bash tools/windows/guest.sh [OPTIONS] SCRIPT [ARGS...]
#   bash tools/windows/guest.sh [OPTIONS] --make-prefix
#
# The guest sees this machine's root read-only (so SCRIPT, the files it uses
# and the current folder are the same paths inside) and gets its own /tmp,
# /run and /dev in memory. In the guest, `bash SCRIPT ARGS...` runs as root in
# the caller's working directory with WINEPREFIX set to a fresh copy of the
# cached Wine prefix, WINEDEBUG=-all, `wine` and `wineserver` on PATH and a
# persistent wineserver and Wine's services already running (started with no
# standard streams, so `$(wine prog)` ends when prog does), so each Wine
# program starts warm. It has no standard input and no network. Its stdout
# and stderr are streamed to guest.sh's stdout and stderr.
#
# Options:
#   --timeout SECONDS  stop the guest after SECONDS (default 900, or 1800
#                      with --make-prefix) and exit 124
#   --env NAME=VALUE   export NAME=VALUE to the script (repeatable)
#   --verbose          print how long each step took, on stderr
#   --make-prefix      only make the Wine prefix anew (it is otherwise made
#                      the first time it is needed)
#
# Exit status: the script's; 124 when the time limit stopped the guest; 125
# when the guest failed (kernel panic, never reached the script, stopped
# before the script ended); 2 for a wrong command line. On a failure the
# guest's console log is kept and its path printed.
#
# Everything reusable lives in ${QK_WINDOWS_CACHE:-/var/cache/qk-windows},
# outside the clone: the kernel (bootstrap-guest.sh), the initramfs (keyed on
# kernel, busybox and its contents) and the Wine prefix (keyed on Wine's
# version).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${QK_WINDOWS_CACHE:-/var/cache/qk-windows}

# Loaded in this order by guest-init.sh: busybox insmod does not follow
# module dependencies.
guest_modules=(virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci
  netfs fscache 9pnet 9pnet_virtio 9p)
busybox_applets=(sh mount umount insmod mkdir ln chroot poweroff sync dmesg cat tr)

# Exit statuses of our own, beside the script's.
readonly status_timeout=124 status_guest_failed=125 status_usage=2

timeout_seconds=
verbose=no
make_prefix_only=no
extra_env=()
kept_run_dir=no
run_dir=
guest_pid=

say() { echo "guest.sh: $*" >&2; }

fail() {
  say "$*"
  exit "$status_guest_failed"
}

usage() {
  echo "usage: bash tools/windows/guest.sh [--timeout SECONDS] [--env NAME=VALUE]..." \
    "[--verbose] SCRIPT [ARGS...]" >&2
  echo "       bash tools/windows/guest.sh [--timeout SECONDS] [--verbose] --make-prefix" >&2
  exit "$status_usage"
}

say_verbose() { [[ $verbose == no ]] || say "$*"; }

now() { date +%s.%N; }

# Seconds between two `now` readings, to one decimal.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# A file name part made of a Debian version (which may hold ':' and '~').
version_key() { tr -c 'A-Za-z0-9.+\n-' '_' <<<"$1"; }

# The guest mounts its own /tmp, /run, /proc, /sys and /dev over the host's,
# so host paths there are not what the script would see. A folder under /tmp
# (a clone made there, say) is kept: its top folder is named on the guest's
# command line (qk.keep=), and guest-init.sh mounts the host's over the
# guest's own /tmp.
kept_tmp_folders=()
check_visible_in_guest() {
  local what=$1 path top
  path=$(realpath -m "$2")
  case $path in
    /tmp/qk-io | /tmp/qk-io/* | /tmp/.* | /tmp/*,* | /tmp/*' '*) ;;
    /tmp/*)
      top=${path#/tmp/}
      top=/tmp/${top%%/*}
      [[ " ${kept_tmp_folders[*]} " == *" $top "* ]] || kept_tmp_folders+=("$top")
      return
      ;;
  esac
  case $path in
    /tmp | /tmp/* | /run | /run/* | /proc/* | /sys/* | /dev/*)
      say "$what $path is under a folder the guest replaces with its own" \
        "(/tmp, /run, /proc, /sys, /dev); move it elsewhere"
      exit "$status_usage"
      ;;
  esac
}

ensure_cache_writable() {
  if ! mkdir -p "$cache/$1" 2>/dev/null || [[ ! -w $cache/$1 ]]; then
    fail "cannot write $cache/$1: run tools/windows/bootstrap-guest.sh as this user, or make it writable"
  fi
}

kernel_dir() { echo "$cache/kernel/current"; }

# The initramfs only holds busybox, the modules for virtio and 9p and
# guest-init.sh; rebuilt when any of them, or the lists above, changes.
initramfs_path() {
  local release busybox_version contents_hash
  release=$(cut -d' ' -f1 "$(kernel_dir)/release")
  busybox_version=$(dpkg-query -W -f='${Version}' busybox-static)
  contents_hash=$({
    cat "$here/guest-init.sh"
    echo "${guest_modules[*]}"
    echo "${busybox_applets[*]}"
  } | sha256sum | cut -c1-12)
  echo "$cache/initramfs/$release-busybox$(version_key "$busybox_version")-$contents_hash.cpio.gz"
}

stage_initramfs() {
  local stage=$1 module file applet
  mkdir -p "$stage"/{bin,modules,proc,sys,dev,newroot}
  cp /bin/busybox "$stage/bin/busybox"
  for applet in "${busybox_applets[@]}"; do ln -s busybox "$stage/bin/$applet"; done
  for module in "${guest_modules[@]}"; do
    file=$(find "$(kernel_dir)/modules" -name "$module.ko" -print -quit)
    [[ -n $file ]] || fail "the kernel in $(kernel_dir) has no module $module"
    cp "$file" "$stage/modules/"
    echo "$module" >>"$stage/modules/order"
  done
  install -m 755 "$here/guest-init.sh" "$stage/init"
}

ensure_initramfs() {
  local target started
  target=$(initramfs_path)
  [[ -f $target ]] && return 0
  started=$(now)
  ensure_cache_writable initramfs
  local stage
  stage=$(mktemp -d)
  stage_initramfs "$stage"
  (cd "$stage" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -9 >"$target.tmp.$$"
  mv "$target.tmp.$$" "$target"
  rm -rf "$stage"
  say_verbose "built $target ($(du -k "$target" | cut -f1) KiB) in $(elapsed "$started" "$(now)") s"
}

wine_version() { dpkg-query -W -f='${Version}' wine32:i386; }

prefix_path() { echo "$cache/prefix/wine32-$(version_key "$(wine_version)").tar.gz"; }

# Writes the job that guest-session.sh sources. Values are quoted with %q so
# any path or argument survives.
write_job() {
  local job=$1 script=$2 workdir=$3 prefix_archive=$4 start_wineserver=$5
  shift 5
  {
    printf 'script=%q\n' "$script"
    printf 'workdir=%q\n' "$workdir"
    printf 'prefix_archive=%q\n' "$prefix_archive"
    printf 'start_wineserver=%q\n' "$start_wineserver"
    printf 'args=('
    (($# == 0)) || printf '%q ' "$@"
    printf ')\n'
    printf 'extra_env=('
    ((${#extra_env[@]} == 0)) || printf '%q ' "${extra_env[@]}"
    printf ')\n'
  } >"$job"
}

boot_guest() {
  local limit=$1
  timeout --kill-after=10 "$limit" \
    qemu-system-x86_64 -accel tcg,thread=multi -smp 2 -m 2048 \
    -nodefaults -display none -monitor none -no-reboot -nic none \
    -serial "file:$run_dir/console.log" \
    -kernel "$(kernel_dir)/vmlinuz" -initrd "$(initramfs_path)" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 qk.keep=$(
      IFS=,
      echo "${kept_tmp_folders[*]}"
    )" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$run_dir/io,mount_tag=qkio,security_model=none" \
    </dev/null >>"$run_dir/qemu.log" 2>&1 &
  guest_pid=$!
}

# The uptime, in the guest, at which guest-session.sh reached STEP; empty
# when it did not.
step_time() { awk -v step="$1" '$1 == step { print $2 }' "$run_dir/io/times" 2>/dev/null; }

report_times() {
  local started=$1 ended=$2 session restored server wine script_start script_end
  session=$(step_time session)
  restored=$(step_time prefix-restored)
  server=$(step_time wineserver-started)
  wine=$(step_time wine-started)
  script_start=$(step_time script-start)
  script_end=$(step_time script-end)
  local line
  line="whole run $(elapsed "$started" "$ended") s"
  [[ -z $session ]] || line+=", boot to session ${session} s"
  [[ -z $restored ]] || line+=", prefix restore $(elapsed "$session" "$restored") s"
  [[ -z $server ]] || line+=", wineserver start $(elapsed "${restored:-$session}" "$server") s"
  [[ -z $wine ]] || line+=", Wine start $(elapsed "$server" "$wine") s"
  [[ -z $script_end ]] || line+=", script $(elapsed "$script_start" "$script_end") s"
  say_verbose "$line"
}

# What the guest was doing, from the last step guest-session.sh marked.
current_activity() {
  local last
  last=$(awk 'END { print $1 }' "$run_dir/io/times" 2>/dev/null)
  case $last in
    "") echo "booting" ;;
    session) echo "restoring the Wine prefix" ;;
    prefix-restored) echo "starting wineserver" ;;
    wineserver-started) echo "starting Wine's services" ;;
    *) echo "running the script" ;;
  esac
}

show_console_tail() {
  say "last lines of the guest's console ($run_dir/console.log):"
  tail -n 15 "$run_dir/console.log" | sed 's/^/    /' >&2
  [[ ! -f $run_dir/io/kernel.log ]] || say "the guest's kernel log: $run_dir/io/kernel.log"
  kept_run_dir=yes
}

# Tells what went wrong when the guest left no exit status, and returns the
# status guest.sh exits with.
diagnose_failure() {
  local qemu_status=$1 limit=$2
  if ((qemu_status == 124 || qemu_status == 137)); then
    say "time limit of $limit s reached while $(current_activity): the guest was stopped"
    show_console_tail
    return "$status_timeout"
  fi
  if grep -q 'Kernel panic' "$run_dir/console.log" 2>/dev/null; then
    say "the guest's kernel panicked: $(grep -m1 'Kernel panic' "$run_dir/console.log")"
  elif [[ -z $(step_time session) ]]; then
    if ((qemu_status != 0)); then
      say "qemu failed (status $qemu_status): $(tail -n 3 "$run_dir/qemu.log")"
    fi
    say "the guest never reached the script"
  elif [[ -z $(step_time script-start) ]]; then
    say "the guest could not prepare the script's environment (see the messages above)"
  else
    say "the guest stopped before the script ended"
  fi
  show_console_tail
  return "$status_guest_failed"
}

# Boots the guest for one job and waits for it, streaming the script's output.
# Returns the script's status, or ours when the guest failed.
run_in_guest() {
  local limit=$1 script=$2 workdir=$3 prefix_archive=$4 start_wineserver=$5
  shift 5
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/qk-guest.XXXXXX")
  mkdir "$run_dir/io"
  : >"$run_dir/io/stdout"
  : >"$run_dir/io/stderr"
  install -m 644 "$here/guest-session.sh" "$run_dir/io/session.sh"
  write_job "$run_dir/io/job" "$script" "$workdir" "$prefix_archive" "$start_wineserver" "$@"

  local started ended qemu_status=0
  started=$(now)
  boot_guest "$limit"
  # tail follows the files until qemu has gone and then prints what is left.
  tail -n +1 -s 0.2 -f --pid="$guest_pid" "$run_dir/io/stdout" &
  local stdout_tail=$!
  tail -n +1 -s 0.2 -f --pid="$guest_pid" "$run_dir/io/stderr" >&2 &
  local stderr_tail=$!
  wait "$guest_pid" || qemu_status=$?
  guest_pid=
  ended=$(now)
  wait "$stdout_tail" "$stderr_tail" || true
  report_times "$started" "$ended"

  if [[ -f $run_dir/io/status ]]; then
    return "$(cat "$run_dir/io/status")"
  fi
  diagnose_failure "$qemu_status" "$limit"
}

clean_up() {
  if [[ -n $guest_pid ]]; then
    kill "$guest_pid" 2>/dev/null || true
    wait "$guest_pid" 2>/dev/null || true
  fi
  if [[ -n $run_dir && $kept_run_dir == no ]]; then rm -rf "$run_dir"; fi
}

# A new prefix takes minutes: Wine creates and registers everything. It is
# made in the guest, shrunk there by make-prefix.sh and kept compressed.
make_prefix() {
  local limit=$1 target started status=0
  target=$(prefix_path)
  ensure_cache_writable prefix
  say "making the Wine prefix for Wine $(wine_version) (a few minutes, once)"
  started=$(now)
  run_in_guest "$limit" "$here/make-prefix.sh" / "" no /tmp/qk-io/prefix.tar.gz || status=$?
  if ((status != 0)); then
    say "making the Wine prefix failed (status $status)"
    kept_run_dir=yes
    return "$status"
  fi
  mv "$run_dir/io/prefix.tar.gz" "$target.tmp.$$"
  mv "$target.tmp.$$" "$target"
  rm -rf "$run_dir"
  run_dir=
  say "made $target ($(du -k "$target" | cut -f1) KiB) in $(elapsed "$started" "$(now)") s"
}

# Concurrent runs share the cache: the first one builds what is missing, the
# others wait for it. Not a subshell, so that clean_up sees the guest.
lock_cache() {
  ensure_cache_writable locks
  exec 9>"$cache/locks/cache.lock"
  flock 9
}

unlock_cache() { flock -u 9; }

ensure_prefix() {
  [[ -f $(prefix_path) ]] || make_prefix "${timeout_seconds:-1800}"
}

main() {
  while (($# > 0)); do
    case $1 in
      --timeout)
        [[ ${2-} =~ ^[1-9][0-9]*$ ]] || usage
        timeout_seconds=$2
        shift 2
        ;;
      --env)
        [[ ${2-} == [A-Za-z_]*=* ]] || usage
        extra_env+=("$2")
        shift 2
        ;;
      --verbose) verbose=yes && shift ;;
      --make-prefix) make_prefix_only=yes && shift ;;
      --) shift && break ;;
      -*) usage ;;
      *) break ;;
    esac
  done
  if [[ $make_prefix_only == yes ]]; then (($# == 0)) || usage; else (($# > 0)) || usage; fi

  bash "$here/bootstrap-guest.sh"
  trap clean_up EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  check_visible_in_guest "the cache" "$cache"
  check_visible_in_guest "the guest's scripts" "$here"
  lock_cache
  ensure_initramfs

  if [[ $make_prefix_only == yes ]]; then
    make_prefix "${timeout_seconds:-1800}"
    return
  fi

  local script
  [[ -f $1 ]] || {
    say "no script $1"
    exit "$status_usage"
  }
  script=$(realpath "$1")
  shift
  check_visible_in_guest "the script" "$script"
  check_visible_in_guest "the working directory" "$PWD"
  ensure_prefix
  unlock_cache
  local status=0
  run_in_guest "${timeout_seconds:-900}" "$script" "$PWD" "$(prefix_path)" yes "$@" || status=$?
  exit "$status"
}

main "$@"
