#!/usr/bin/env bash
# How long `modhost validate` takes on a plug-in, every check in a process
# of its own, as an author runs it: on the shipped plug-ins and the example,
# their shared objects (native modhost) and their DLLs through our PE loader
# (modhost-i386 under qemu-i386). Each is run RUNS times (default 5); prints
# the fastest and the median wall time, and the goal beside them: 1.5 s for
# a shared object, 3 s for a DLL, on a quiet 2-core machine. A benchmark,
# not a test: a busy machine gives longer times, and nothing fails.
#
#   bash tools/bench_validate.sh [RUNS]
#
# Needs the native and linux-i386 builds and the win32 DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

# seconds COMMAND...: the command's wall time in seconds, 3 decimals.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  printf '%d.%03d' $(((end - start) / 1000000000)) $((((end - start) / 1000000) % 1000))
}

# bench LABEL GOAL COMMAND...: RUNS timings of the command, summed up in a line.
bench() {
  local label=$1 goal=$2 times=()
  shift 2
  for ((i = 0; i < runs; i++)); do times+=("$(seconds "$@")"); done
  mapfile -t times < <(printf '%s\n' "${times[@]}" | sort -n)
  printf '  %-42s fastest %6s s  median %6s s  goal %s s\n' "$label" "${times[0]}" \
    "${times[$((runs / 2))]}" "$goal"
}

for plugin in Tarvolane Morvessa Counter; do
  bench "$plugin.so" 1.5 build/native/bin/modhost validate "build/native/plugins/$plugin.so"
done
for plugin in Tarvolane Morvessa Counter; do
  bench "$plugin.dll (PE loader, qemu-i386)" 3 \
    qemu-i386 build/linux-i386/bin/modhost validate "build/win32/plugins/$plugin.dll"
done
