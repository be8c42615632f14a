#!/usr/bin/env bash
# Runs every test of every preset: installs what is missing, checks the
# formatting, builds all presets and packs the plug-in kit (tools/package-kit.sh),
# then runs the native and 32-bit suites, the DLL header checks, the
# suite under AddressSanitizer and UndefinedBehaviorSanitizer (native-asan)
# and under ThreadSanitizer (native-tsan), and finally a brief run of every
# fuzzer (tools/fuzz.sh), built in native-asan.
#
# Every phase ends with a line "== PHASE: N s" (its wall time), and the run
# ends with a table of them all, so that the slow phase shows in every log.
set -euo pipefail
cd "$(dirname "$0")/.."

run_started=$SECONDS
phase_lines=()

# phase NAME COMMAND...: runs the command as one phase and prints its wall time.
phase() {
  local name=$1
  shift
  local started=$SECONDS
  "$@"
  local took=$((SECONDS - started))
  phase_lines+=("$(printf '  %-18s %5d s' "$name" "$took")")
  echo "== $name: $took s"
}

phase set-up bash tools/bootstrap.sh
phase format bash tools/check-format.sh
# win32 first: the 32-bit build's tests load its DLLs, and the kit takes it.
for preset in win32 native linux-i386 native-asan native-tsan; do
  phase "build $preset" bash tools/build-presets.sh --no-bootstrap "$preset"
done
# The kit's packages, from the builds just made: the native tests install
# the kit, and unpack its Debian package (tests/kit).
phase kit bash tools/package-kit.sh --no-bootstrap
for preset in native linux-i386 win32 native-asan native-tsan; do
  phase "test $preset" ctest --preset "$preset" -j "$(nproc)"
done
phase fuzz bash tools/fuzz.sh

echo "== phases (wall time)"
printf '%s\n' "${phase_lines[@]}"
printf '  %-18s %5d s\n' total $((SECONDS - run_started))
