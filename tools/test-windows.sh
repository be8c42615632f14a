#!/usr/bin/env bash
# Every DLL of the win32 build through a Windows loader we did not write:
# modhost.exe (the windows-host preset) under Wine, in the emulated guest
# (tools/windows/guest.sh: one boot, one Wine start for all of it). For each
# plug-in of the build's registry, `modhost.exe describe` must print what our
# own loader gives (modhost-i386 describe, under qemu-i386, run here first),
# and `modhost.exe run --script` what the plug-in's script test expects on
# Linux, byte for byte. Then, in the same guest, the cases of
# plugin_load_check.exe and plugin_lifetime_check.exe
# (tools/windows/check-guest-cases.sh): each DLL found by name and by
# ordinal; loaded and freed 100 times, called from threads, left loaded at
# the process's exit and loaded under two names; and what must be refused
# refused. Prints a line a check and the differences of each that fails;
# exits 1 when any fails.
#
#   bash tools/test-windows.sh [--template DLL]
#
# --template: also validate DLL, a plug-in made from the installed kit's
# template and released (tools/test-installed-kit.sh leaves it in
# build/installed-kit/); CI passes it.
#
# Needs the win32, linux-i386 and windows-host builds, and the guest's
# packages (bash tools/bootstrap.sh --windows).
set -euo pipefail
cd "$(dirname "$0")/.."

template_dll=
if [[ ${1:-} == --template ]]; then
  template_dll=${2:?--template takes a DLL}
  [[ -f $template_dll ]] || {
    echo "test-windows: $template_dll is missing: the installed-kit phase did not release it" >&2
    exit 1
  }
fi

registry=build/win32/plugin-registry.txt
modhost_exe=build/windows-host/bin/modhost.exe
modhost_i386=build/linux-i386/bin/modhost
for needed in "$registry" "$modhost_exe" "$modhost_i386"; do
  [[ -f $needed ]] || {
    echo "test-windows: $needed is missing: build the win32, linux-i386 and windows-host presets" >&2
    exit 1
  }
done

# The guest sees this machine's files read-only: what it compares against is
# written here first, under the build folder.
work=build/windows-phase
rm -rf "$work"
mkdir -p "$work"
while read -r name _shipped _script _expected; do
  qemu-i386 "$modhost_i386" describe "build/win32/plugins/$name.dll" >"$work/$name.describe.txt"
done <"$registry"

bash tools/windows/check-guest.sh --build-only

cat >"$work/in-guest.sh" <<'GUEST'
# Runs in the guest, from the project's root: each check a line, OK or
# FAILED with the differences; exits 1 when any failed.
set -uo pipefail
registry=$1 modhost_exe=$2 work=$3 template_dll=${4:-}
failed=0
# check LABEL EXPECTED COMMAND...: the command's standard output must be EXPECTED's text.
check() {
  local label=$1 expected=$2
  shift 2
  local started=$SECONDS
  if "$@" >/tmp/out.txt 2>/tmp/err.txt && diff -u "$expected" /tmp/out.txt >/tmp/diff.txt; then
    printf '  OK      %-40s %3d s\n' "$label" $((SECONDS - started))
  else
    printf '  FAILED  %s\n' "$label"
    cat /tmp/diff.txt /tmp/err.txt 2>/dev/null | head -40 | sed 's/^/          /'
    failed=1
  fi
}
while read -r name _shipped script expected; do
  dll=build/win32/plugins/$name.dll
  check "$name.dll: describe" "$work/$name.describe.txt" wine "$modhost_exe" describe "$dll"
  if [[ $script != - ]]; then
    check "$name.dll: run --script $(basename "$script")" "$expected" \
      wine "$modhost_exe" run "$dll" --script "$script"
  fi
done <"$registry"
# verdict LABEL EXIT PATTERN... -- COMMAND...: the command must exit with
# EXIT and print a line matching each extended regular expression.
verdict() {
  local label=$1 exit_wanted=$2 patterns=() status=0
  shift 2
  while [[ $1 != -- ]]; do patterns+=("$1"); shift; done
  shift
  local started=$SECONDS
  "$@" >/tmp/out.txt 2>/tmp/err.txt || status=$?
  local missing=()
  for pattern in "${patterns[@]}"; do
    grep -Eq -- "$pattern" /tmp/out.txt || missing+=("$pattern")
  done
  if [[ $status == "$exit_wanted" && ${#missing[@]} == 0 ]]; then
    printf '  OK      %-40s %3d s\n' "$label" $((SECONDS - started))
  else
    printf '  FAILED  %s: exit %s (wanted %s)%s\n' "$label" "$status" "$exit_wanted" \
      "${missing[*]/#/; no line matching }"
    cat /tmp/out.txt /tmp/err.txt | head -40 | sed 's/^/          /'
    failed=1
  fi
}
# validate: every registered DLL passes (what is shipped every check), and
# each of the validator's test plug-ins fails the check made to find its
# fault, with the same check names and findings as on Linux. The shipped
# DLLs, the template and the test plug-ins run as an author runs them, each
# check in a process of its own; the examples run every check in
# modhost.exe's process (--in-process): a Wine process start costs the
# emulated guest about a second, and the isolation is the same for any DLL.
# A check's time limit: the guest, beside CI's sanitized builds, takes up
# to several seconds to start a Wine process, where a real machine takes a
# few milliseconds.
check_limit=60
while read -r name shipped _script _expected; do
  passed='^result: PASSED \('
  isolation=(--in-process)
  if [[ $shipped == shipped ]]; then
    passed='^result: PASSED \(21 passed, 0 warned, 0 failed, 0 crashed, 0 skipped\)$'
    isolation=()
  fi
  verdict "$name.dll: validate ${isolation[*]}" 0 "$passed" \
    -- wine "$modhost_exe" validate "build/win32/plugins/$name.dll" "${isolation[@]}" \
    --timeout "$check_limit"
done <"$registry"
# The template plug-in as an author releases it: check by check, each in a
# process of its own, as the release's validation runs it.
if [[ -n $template_dll ]]; then
  verdict "$(basename "$template_dll") (from the installed kit): validate" 0 \
    '^result: PASSED \(' -- wine "$modhost_exe" validate "$template_dll" --timeout "$check_limit"
fi
faults=build/win32/test-plugins
# The small runtime's memmove, both ways over overlapping bytes, as vectors
# insert and erase in their middle: the same output as the .so's.
check "VectorInsert.dll: run --script vector-insert.script" \
  tools/modhost/tests/expected/vector_insert.run.txt \
  wine "$modhost_exe" run "$faults/VectorInsert.dll" --script tools/modhost/tests/data/vector-insert.script
verdict "LeaksPerNotice.dll: a leak" 1 '^FAILED +heap-growth$' 'bytes in use grew by [0-9,]+ over 1,000 notices' \
  -- wine "$modhost_exe" validate "$faults/LeaksPerNotice.dll" --include heap-growth --timeout "$check_limit"
verdict "GrowsPerNotice.dll: growth" 1 '^FAILED +heap-growth$' \
  -- wine "$modhost_exe" validate "$faults/GrowsPerNotice.dll" --include heap-growth --timeout "$check_limit"
verdict "CrashesOnFailedAllocation.dll: a crash" 1 '^CRASHED +allocation-failure$' \
  'the plug-in crashed: exception 0xC0000005 \(access violation\); while allocation [0-9]+ ' \
  -- wine "$modhost_exe" validate "$faults/CrashesOnFailedAllocation.dll" --include allocation-failure --timeout "$check_limit"
# instances-independent shrinks a difference in rounds, each a process of
# its own that loads the DLL afresh for every run: in the emulated guest a
# round costs about a second, so the check gets the time a real machine
# does not need (in a shorter limit it reports a larger case).
verdict "SharedCounter.dll: shared state" 1 '^FAILED +instances-independent$' \
  'GUI instance 2 differs from its run alone at its step 2, .*"wrote Count = 2", where alone: "wrote Count = 1"' \
  '^ +@1 In=0$' '^ +@2 In=0$' \
  -- wine "$modhost_exe" validate "$faults/SharedCounter.dll" --include instances-independent --timeout 120
verdict "HiddenFirstSeenInLibrary.dll: a first value" 1 '^FAILED +instances-independent$' \
  'from the run of one instance after another of script set 1 of 2: 2 instances, 2 steps' \
  '^ +@1 Level=26$' '^ +@2 Level=99$' \
  -- wine "$modhost_exe" validate "$faults/HiddenFirstSeenInLibrary.dll" --include instances-independent --timeout 120
verdict "HiddenFirstSeenInInstance.dll: its twin" 0 '^PASSED +instances-independent$' \
  -- wine "$modhost_exe" validate "$faults/HiddenFirstSeenInInstance.dll" --include instances-independent --timeout 120
verdict "BorrowedBuffer.dll: a freed buffer" 1 '^(FAILED|CRASHED) +instances-independent$' \
  -- wine "$modhost_exe" validate "$faults/BorrowedBuffer.dll" --include instances-independent --timeout 120
verdict "SharedScratch.dll: threads" 1 '^FAILED +threads$' \
  'GUI instance 1 on the GUI thread differs from its run alone at its step 4' \
  -- wine "$modhost_exe" validate "$faults/SharedScratch.dll" --include threads --timeout "$check_limit"
bash tools/windows/check-guest-cases.sh "$PWD/build/windows-guest/plugin_load_check.exe" \
  "$PWD/build/windows-guest/plugin_lifetime_check.exe" \
  "$PWD/build/windows-guest/swapped_ordinals.dll" "$PWD"/build/win32/plugins/*.dll || failed=1
exit "$failed"
GUEST

bash tools/windows/guest.sh --verbose --timeout 1500 "$work/in-guest.sh" "$registry" "$modhost_exe" "$work" \
  "$template_dll"
