#!/usr/bin/env bash
# bash split-debug-link.sh OBJCOPY OBJDUMP LINK-COMMAND...
#
# The linker launcher of a Windows plug-in (qk_add_plugin, Plugin.cmake,
# installed beside it with the kit). It runs the link command as CMake wrote
# it, so the DLL is the stripped (-s), time-stamp-free file it always was,
# byte for byte; then links the same objects once more without -s, at the
# DLL's image base, and keeps that image's debug information as NAME.dll.debug
# beside the DLL. The DLL names no debug file (no .gnu_debuglink: that would
# change its bytes); a debugger or addr2line is given the .debug file.
#
# The image base must be the DLL's: ld derives it from the output's file
# name, and every address in the debug file is relative to it.
set -euo pipefail
objcopy=$1
objdump=$2
shift 2

# A plug-in of the small runtime has no runtime pseudo-relocator: data that
# its code takes from a DLL without dllimport stops the link at the
# relocator that ld names for it. A line after ld's says why.
{ errors=$("$@" 2>&1 >&3 3>&-); } 3>&1 && status=0 || status=$?
if [[ -n $errors ]]; then
  printf '%s\n' "$errors" >&2
fi
if [[ $status -ne 0 ]]; then
  if [[ $errors == *"undefined reference to \`_pei386_runtime_relocator'"* ]]; then
    printf '%s\n' "The plug-in uses data of a DLL (a variable of msvcrt or another) declared without dllimport:" \
      "its small runtime (RUNTIME NO_EXCEPTIONS) applies no runtime pseudo-relocations; declare the data" \
      "__declspec(dllimport), or give the plug-in RUNTIME FULL" >&2
  fi
  exit "$status"
fi

output=""
previous=""
for word in "$@"; do
  if [[ $previous == -o ]]; then output=$word; fi
  previous=$word
done
[[ -n $output ]] || exit 0

unstripped=$output.unstripped
again=()
previous=""
for word in "$@"; do
  if [[ $previous == -o ]]; then
    word=$unstripped
  fi
  previous=$word
  # Not stripped; the import library and the link map are the first link's,
  # the DLL's (the small runtime's check reads the map).
  [[ $word == -s || $word == -Wl,--out-implib,* || $word == -Wl,-Map=* ]] && continue
  again+=("$word")
done
image_base=$("$objdump" -p "$output" | awk '$1 == "ImageBase" { print $2 }')
[[ -n $image_base ]] || {
  echo "split-debug-link.sh: $output has no image base" >&2
  exit 1
}
trap 'rm -f "$unstripped"' EXIT
"${again[@]}" "-Wl,--image-base,0x$image_base"
"$objcopy" --only-keep-debug "$unstripped" "$output.debug"
