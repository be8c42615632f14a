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
#   bash tools/test-windows.sh
#
# Needs the win32, linux-i386 and windows-host builds, and the guest's
# packages (bash tools/bootstrap.sh --windows).
set -euo pipefail
cd "$(dirname "$0")/.."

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
registry=$1 modhost_exe=$2 work=$3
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
bash tools/windows/check-guest-cases.sh "$PWD/build/windows-guest/plugin_load_check.exe" \
  "$PWD/build/windows-guest/plugin_lifetime_check.exe" \
  "$PWD/build/windows-guest/swapped_ordinals.dll" "$PWD"/build/win32/plugins/*.dll || failed=1
exit "$failed"
GUEST

bash tools/windows/guest.sh --verbose --timeout 900 "$work/in-guest.sh" "$registry" "$modhost_exe" "$work"
