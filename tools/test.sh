#!/usr/bin/env bash
# Runs every test of every preset: installs what is missing, checks the
# formatting, builds all presets and packs the plug-in kit (tools/package-kit.sh),
# then runs the native and 32-bit suites, the DLL header checks, the
# suite under AddressSanitizer and UndefinedBehaviorSanitizer (native-asan)
# and under ThreadSanitizer (native-tsan), and a brief run of every fuzzer
# (tools/fuzz.sh), built in native-asan; every DLL through modhost.exe under
# Wine, in an emulated guest (tools/test-windows.sh); and the kit as its
# users get it:
# its Debian package installed with apt under /usr, a template project and
# the example built, validated and released from that install alone
# (tools/test-installed-kit.sh).
#
# A preset's tests run as soon as what they need is built, while the next
# presets build: the build leaves a core idle at times (a long unit, a link),
# and the tests fill it. Their output is printed, in order, once they end.
# Every phase ends with a line "== PHASE: N s" (its wall time), and the run
# ends with a table of them all, so that the slow phase shows in every log.
set -euo pipefail
cd "$(dirname "$0")/.."

run_started=$SECONDS
mkdir -p build/test-logs
phase_times=build/test-logs/phase-times.txt
: >"$phase_times"

# phase NAME COMMAND...: runs the command as one phase and prints its wall time.
phase() {
  local name=$1
  shift
  local started=$SECONDS
  "$@"
  local took=$((SECONDS - started))
  printf '  %-18s %5d s\n' "$name" "$took" >>"$phase_times"
  echo "== $name: $took s"
}

# in_background LOG COMMAND...: starts the command with its output in LOG;
# background_pids and background_logs keep what wait_for_background needs.
background_pids=()
background_logs=()
in_background() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  background_pids+=($!)
  background_logs+=("$log")
}

# Waits for every command started in the background, prints each one's
# output, and fails when any of them failed.
wait_for_background() {
  local failed=0 index
  for index in "${!background_pids[@]}"; do
    if ! wait "${background_pids[$index]}"; then failed=1; fi
    cat "${background_logs[$index]}"
  done
  background_pids=()
  background_logs=()
  if ((failed)); then
    echo "test.sh: a phase above failed" >&2
    exit 1
  fi
}

# test_presets PRESET...: each preset's tests, one after the other.
test_presets() {
  local preset
  for preset in "$@"; do
    phase "test $preset" ctest --preset "$preset" -j "$(nproc)"
  done
}

# The sanitized suite, then the fuzzers built beside it (fuzz.sh configures
# that build again, so not while its tests run).
asan_tests_then_fuzz() {
  test_presets native-asan
  phase fuzz bash tools/fuzz.sh
}

# The DLLs under Wine, in the emulated guest: its packages (a one-time
# set-up: the first run on a machine also makes the Wine prefix, kept
# outside the clone), modhost.exe, then each DLL through it.
# It validates the template plug-in that the installed-kit phase releases,
# so it waits for that phase (its process, given) first.
windows_tests() {
  local installed_kit=$1
  phase "set-up, windows" bash tools/bootstrap.sh --windows
  while kill -0 "$installed_kit" 2>/dev/null; do sleep 2; done
  phase windows bash tools/test-windows.sh --template build/installed-kit/Gate.dll
}

# What the native presets need first; the cross compilers and qemu, a
# larger download, install while native builds.
phase set-up bash tools/bootstrap.sh --native-only
in_background build/test-logs/set-up.log phase "set-up, cross" bash tools/bootstrap.sh
phase format bash tools/check-format.sh
phase "build native" bash tools/build-presets.sh --no-bootstrap native
wait_for_background
# win32 before linux-i386, whose tests load its DLLs; the kit takes all
# three (modhost.exe from windows-host).
for preset in win32 linux-i386 windows-host; do
  phase "build $preset" bash tools/build-presets.sh --no-bootstrap "$preset"
done
# The kit's packages, from the builds just made: the native tests install
# the kit, and unpack its Debian package (tests/kit).
phase kit bash tools/package-kit.sh --no-bootstrap
in_background build/test-logs/plain.log test_presets native linux-i386 win32
in_background build/test-logs/installed-kit.log phase "installed kit" bash tools/test-installed-kit.sh
in_background build/test-logs/windows.log windows_tests "${background_pids[-1]}"
phase "build native-asan" bash tools/build-presets.sh --no-bootstrap native-asan
in_background build/test-logs/asan.log asan_tests_then_fuzz
phase "build native-tsan" bash tools/build-presets.sh --no-bootstrap native-tsan
wait_for_background
test_presets native-tsan

echo "== phases (wall time; the tests of a preset overlap the builds after it)"
cat "$phase_times"
printf '  %-18s %5d s\n' total $((SECONDS - run_started))
