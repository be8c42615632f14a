#!/usr/bin/env bash
# Checks the Windows guest end to end: builds plugin_load_check.exe and
# plugin_lifetime_check.exe with mingw and runs them under Wine in the guest
# (guest.sh) on plug-in DLLs, plus the cases where they must refuse, one of
# them a DLL built here with its entry points' ordinals swapped (see
# check-guest-cases.sh).
#
#   bash tools/windows/check-guest.sh [--timeout SECONDS] [PLUGIN.dll...]
#   bash tools/windows/check-guest.sh --build-only
#
# --build-only builds the three programs into build/windows-guest/ and stops:
# the CI phase (tools/test-windows.sh) runs their cases in its own guest.
#
# Without DLLs it takes the clone's build/win32/plugins/*.dll (built by the
# win32 preset; nothing is built here but the check program). Prints one line
# per case with how long its Wine run took (the first one starts Wine cold)
# and exits with the number of failed cases capped at 100, 124/125 when the
# guest timed out or failed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
# Inside the clone, not /tmp: the guest sees the host's files except /tmp.
build_dir=$repo/build/windows-guest
check_exe=$build_dir/plugin_load_check.exe
lifetime_exe=$build_dir/plugin_lifetime_check.exe
swapped_dll=$build_dir/swapped_ordinals.dll
binary_include=$repo/host_interface/binary/include

say() { echo "check-guest: $*" >&2; }

# Builds OUTPUT from SOURCES with mingw when any source, or any file of
# the caller's `headers`, is newer. Static libgcc and libstdc++: Wine has
# neither DLL, so the files only need kernel32 and msvcrt.
build_if_stale() {
  local output=$1 source
  shift
  for source in "$@" "${headers[@]}"; do
    if [[ ! $output -nt $source ]]; then
      mkdir -p "$build_dir"
      i686-w64-mingw32-g++ -O2 -Wall -Wextra -Werror -static-libgcc -static-libstdc++ \
        "${extra_flags[@]}" -o "$output" "$@"
      return
    fi
  done
}

build_check_programs() {
  local extra_flags=() headers=()
  build_if_stale "$check_exe" "$here/plugin_load_check.cpp"
  # It calls the DLLs through the records of the binary interface.
  extra_flags=(-std=c++20 -I "$binary_include")
  headers=("$binary_include"/qk/binary/*.h "$here/lifetime_host.h")
  build_if_stale "$lifetime_exe" "$here/plugin_lifetime_check.cpp" "$here/lifetime_host.cpp"
  extra_flags=(-shared)
  headers=()
  build_if_stale "$swapped_dll" "$here/swapped_ordinals.cpp" "$here/swapped_ordinals.def"
}

main() {
  if [[ ${1-} == --build-only ]]; then
    build_check_programs
    return
  fi
  local guest_options=(--verbose)
  if [[ ${1-} == --timeout ]]; then
    guest_options+=(--timeout "${2?--timeout needs SECONDS}")
    shift 2
  fi
  local plugins=("$@")
  if ((${#plugins[@]} == 0)); then
    shopt -s nullglob
    plugins=("$repo"/build/win32/plugins/*.dll)
    shopt -u nullglob
    ((${#plugins[@]} > 0)) || {
      say "no DLLs given and none in $repo/build/win32/plugins (build the win32 preset first)"
      exit 2
    }
  fi
  local plugin absolute=()
  for plugin in "${plugins[@]}"; do
    [[ -f $plugin ]] || {
      say "no file $plugin"
      exit 2
    }
    absolute+=("$(realpath "$plugin")")
  done
  build_check_programs
  cd "$repo"
  exec bash "$here/guest.sh" "${guest_options[@]}" "$here/check-guest-cases.sh" \
    "$check_exe" "$lifetime_exe" "$swapped_dll" "${absolute[@]}"
}

main "$@"
