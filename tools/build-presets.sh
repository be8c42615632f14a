#!/usr/bin/env bash
# Configures and builds each preset named on the command line, in order,
# after installing what is missing (tools/bootstrap.sh). Used by
# tools/build.sh, tools/test.sh and the kit's scripts.
#
#   bash tools/build-presets.sh [-j N] [--no-bootstrap] [--target TARGET] PRESET...
#
#   -j N            N parallel jobs (default: the build tool's own choice)
#   --no-bootstrap  installs nothing: no apt, whatever is missing
#   --target T      builds T alone in each preset (e.g. a plug-in's name, or
#                   qk_kit: what the kit installs), not everything
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash tools/build-presets.sh [-j N] [--no-bootstrap] [--target TARGET] PRESET..." >&2
  exit 2
}

jobs=()
bootstrap=yes
targets=()
while (($# > 0)); do
  case $1 in
    -j)
      (($# >= 2)) && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage
      jobs=(-j "$2")
      shift 2
      ;;
    -j*)
      [[ ${1#-j} =~ ^[1-9][0-9]*$ ]] || usage
      jobs=(-j "${1#-j}")
      shift
      ;;
    --no-bootstrap)
      bootstrap=no
      shift
      ;;
    --target)
      (($# >= 2)) || usage
      targets+=(--target "$2")
      shift 2
      ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($# > 0)) || usage

if [[ $bootstrap == yes ]]; then
  bash tools/bootstrap.sh
fi
for preset in "$@"; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "${jobs[@]}" "${targets[@]}"
  # The release package, which the 32-bit build's tests unpack and check.
  if [[ $preset == win32 && ${#targets[@]} == 0 ]]; then
    cmake --build --preset win32 "${jobs[@]}" --target package
  fi
done
