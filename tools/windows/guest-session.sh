#!/bin/bash
# Runs inside the guest, chrooted into this machine's (read-only) root, as
# /tmp/qk-io/session.sh: guest-init.sh starts it and guest.sh copies it into
# the run folder together with the job it describes (/tmp/qk-io/job).
#
# It restores the Wine prefix into memory, starts a persistent wineserver and
# Wine's services so that every Wine program of the script reuses them (and
# starts in a second or two), puts "wine" on PATH, runs
# the caller's script in the caller's working directory and writes the
# script's exit status to /tmp/qk-io/status. The script's stdout and stderr
# go to /tmp/qk-io/stdout and /tmp/qk-io/stderr, which guest.sh streams.
#
# /tmp/qk-io/times gets one line per step, "STEP SECONDS-SINCE-BOOT", which
# guest.sh turns into timings and uses to tell how far a failed run got.
set -euo pipefail

io=/tmp/qk-io

# Setup messages belong with the script's own stderr: they are what the
# caller needs to see when the script could not be started.
exec >>"$io/stdout" 2>>"$io/stderr"

mark_step() {
  local uptime
  read -r uptime _ </proc/uptime
  echo "$1 $uptime" >>"$io/times"
}

fail() {
  echo "guest: $*" >&2
  exit 1
}

mark_step session

# The job sets these.
script=
args=()
workdir=
prefix_archive= # empty: start without a prefix
start_wineserver=no
extra_env=() # NAME=VALUE
# shellcheck source=/dev/null
source "$io/job"

bin_dir=/tmp/qk-bin

# Debian names Wine's commands wine-stable and wineserver-stable; /usr/bin/wine
# is an alternatives link that may be absent, so the guest makes its own.
make_wine_commands() {
  mkdir -p "$bin_dir"
  ln -sf /usr/bin/wine-stable "$bin_dir/wine"
  ln -sf /usr/bin/wineserver-stable "$bin_dir/wineserver"
}

setup_environment() {
  export PATH=$bin_dir:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  export HOME=/tmp/home
  export LANG=C.UTF-8
  export WINEPREFIX=/tmp/wineprefix
  export WINEARCH=win32
  export WINEDEBUG=-all
  mkdir -p "$HOME"
  local assignment
  for assignment in "${extra_env[@]}"; do
    export "${assignment?}"
  done
}

restore_prefix() {
  [[ -n $prefix_archive ]] || return 0
  [[ -f $prefix_archive ]] || fail "no Wine prefix at $prefix_archive"
  mkdir -p "$WINEPREFIX"
  tar -xzf "$prefix_archive" -C "$WINEPREFIX" || fail "cannot restore the Wine prefix from $prefix_archive"
  mark_step prefix-restored
}

# A persistent server keeps Wine's own services (services.exe, explorer and
# the like) running between programs, so only the first program of the
# script pays for starting them.
start_wineserver() {
  [[ $start_wineserver == yes ]] || return 0
  wineserver -p || fail "cannot start wineserver"
  mark_step wineserver-started
}

# The first Wine program starts Wine's services, which stay up with the
# persistent server and keep the standard streams they were started with.
# Started here with none, so that `$(wine prog)` or `wine prog | filter` in
# the script ends when prog ends instead of waiting for the services.
start_wine_services() {
  [[ $start_wineserver == yes ]] || return 0
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || fail "Wine could not start (wine cmd.exe /c exit failed)"
  mark_step wine-started
}

run_script() {
  cd "$workdir" || fail "cannot enter $workdir"
  mark_step script-start
  local status=0
  bash "$script" "${args[@]}" </dev/null || status=$?
  mark_step script-end
  echo "$status" >"$io/status"
}

make_wine_commands
setup_environment
restore_prefix
start_wineserver
start_wine_services
run_script
