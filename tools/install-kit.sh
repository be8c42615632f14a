#!/usr/bin/env bash
# Installs the plug-in kit into PREFIX: builds what the kit needs in the
# native, linux-i386, win32 and windows-host presets (their target qk_kit:
# the layer, modhost, modhost.exe; nothing else), then installs each build's component kit into the
# one prefix. README.md ("The plug-in kit") gives the layout.
#
#   bash tools/install-kit.sh [-j N] [--no-bootstrap] PREFIX
set -euo pipefail

usage() {
  echo "usage: bash tools/install-kit.sh [-j N] [--no-bootstrap] PREFIX" >&2
  exit 2
}
options=()
while (($# > 1)); do
  case $1 in
    -j) options+=("$1" "$2"); shift 2 ;;
    -j* | --no-bootstrap) options+=("$1"); shift ;;
    *) usage ;;
  esac
done
(($# == 1)) && [[ $1 != -* ]] || usage
mkdir -p "$1"
prefix=$(cd "$1" && pwd)

cd "$(dirname "$0")/.."
presets=(native linux-i386 win32 windows-host)
bash tools/build-presets.sh "${options[@]}" --target qk_kit "${presets[@]}"
for preset in "${presets[@]}"; do
  echo "== install the kit of $preset into $prefix"
  cmake --install "build/$preset" --component kit --prefix "$prefix" >/dev/null
done
