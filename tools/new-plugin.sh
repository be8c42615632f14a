#!/usr/bin/env bash
# Creates a new plug-in NAME: its folder (name in lower case) with its pin
# table and strings, a GUI-side class whose notice handler is to be filled
# in, and a modhost script test of its behaviour; then registers it in the
# build (plugins.cmake). A name that is not a valid identifier, or that is
# taken, gets one line on standard error and exit code 2, and nothing is
# written.
set -euo pipefail
export LC_ALL=C  # letters are A to Z, whatever the caller's locale

usage() {
  cat <<'EOF'
usage: bash tools/new-plugin.sh NAME
       bash tools/new-plugin.sh --help

Creates the plug-in NAME in a folder at the project root named NAME in
lower case (Gate: gate/), holding:
  CMakeLists.txt    builds it (qk_add_plugin) and registers its script test
  NAME.cpp          its strings and pin table: "In" (bool input), "Out" (bool output)
  NAMEGui.h, .cpp   its GUI side: the pins' indices and the notice handler to
                    fill in (for now "Out" follows "In")
  NAME.script       steps for modhost run, one PIN=VALUE a line
  NAME.run.txt      what modhost run prints for them (the test compares)
and adds the folder to plugins.cmake. The new plug-in then gets every check
of the project: modhost validate on its .so and DLL, the DLL export check,
the soak, allocation-failure and thread tests and the plug-in fuzzer. It is
not shipped: to ship it, add SHIPPED to its qk_add_plugin and name it in
docs/README-plugins.txt (a test checks). Once it is created, the script
prints the commands that build and test it; the README's "Writing a
plug-in" says more.

NAME: a letter, then letters and digits, single underscores between them;
at most 40 characters; no plug-in, folder or build target of that name (in
any case) may exist.

Exit codes: 0 created, 2 bad or taken name (nothing written).
EOF
}

fail() {
  echo "new-plugin: $*" >&2
  exit 2
}

root=$(cd "$(dirname "$0")/.." && pwd)

if (($# == 1)) && [[ $1 == --help || $1 == -h ]]; then
  usage
  exit 0
fi
(($# == 1)) || fail "give one NAME (bash tools/new-plugin.sh --help)"
name=$1

[[ $name =~ ^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*$ ]] ||
  fail "'${name//[^[:print:]]/?}' is not a valid name: a letter, then letters and digits, single underscores between them"
((${#name} <= 40)) || fail "'$name' is too long: at most 40 characters"

folder=$(tr '[:upper:]' '[:lower:]' <<<"$name")
# Names CMake keeps for targets of its own.
for reserved in all clean help install package package_source test rebuild_cache edit_cache \
  list_install_components all_build run_tests zero_check continuous experimental nightly; do
  [[ $folder != "$reserved" ]] || fail "'$name' is taken: CMake keeps the target name $reserved"
done
# Folders and files of the project's root, whatever their case.
for entry in "$root"/* "$root"/.[!.]*; do
  [[ -e $entry ]] || continue
  entry_name=$(basename "$entry")
  if [[ $(tr '[:upper:]' '[:lower:]' <<<"$entry_name") == "$folder" ]]; then
    fail "'$name' is taken: the project has $entry_name at its root"
  fi
done
# Build targets and plug-ins anywhere in the build, whatever their case
# (Windows finds DLLs whatever the case of their names).
taken=$(cd "$root" && grep -rhoE --exclude-dir=build --exclude-dir=.git --include=CMakeLists.txt --include='*.cmake' \
  '(add_library|add_executable|add_custom_target|qk_add_test|qk_add_plugin)\( *[A-Za-z0-9_.-]+' . |
  sed -E 's/.*\( *//; s/\$\{[^}]*\}//' | sort -u)
taken+=$'\n'"$(cd "$root" && grep -rhoE --exclude-dir=build --exclude-dir=.git --include='*.cmake' --include=CMakeLists.txt 'qk_add_fuzzer\( *[A-Za-z0-9_]+' . |
  sed -E 's/.*\( *//; s/$/_fuzzer/')"
while read -r target; do
  [[ -n $target ]] || continue
  if [[ $(tr '[:upper:]' '[:lower:]' <<<"$target") == "$folder" ]]; then
    fail "'$name' is taken: the build has a target $target"
  fi
done <<<"$taken"

# Everything is written into a scratch folder first and moved into place
# last, so that a failure part way leaves nothing behind.
scratch=$(mktemp -d "$root/.new-plugin.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
dir=$scratch/$folder
mkdir "$dir"

cat >"$dir/CMakeLists.txt" <<EOF
# ${name}: a plug-in of this project (not shipped; add SHIPPED to ship it).
qk_add_plugin(${name} DEFINITION ${name}.cpp DSP PinTableModule GUI ${name}Gui SOURCES ${name}Gui.cpp)
qk_add_plugin_script_test(${name} SCRIPT ${name}.script EXPECTED ${name}.run.txt)
EOF

cat >"$dir/${name}.cpp" <<EOF
// ${name}: its strings and its pin table, in the order of ${name}Gui's pin
// constants.
#include <array>

#include "${name}Gui.h"
#include "ModuleDefinition.h"

namespace {

constexpr std::array<PinRow, 2> kPins{{
    {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    {"Out", PinDirection::Out, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
}};
static_assert(kPins.size() == ${name}Gui::kPinCount);

constexpr ModuleDefinition k${name}{
    "QK ${name}",
    "QK ${name} 1.0",
    "${name}: what it does, in one line\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    kPins,
};

}  // namespace

const ModuleDefinition& moduleDefinition() {
    return k${name};
}
EOF

cat >"$dir/${name}Gui.h" <<EOF
#pragma once

#include <cstdint>

#include "SEGUI_base.h"

// ${name}'s GUI side: the host holds every pin's value and tells the
// instance of each change (onGuiPinChanged), which reads and writes pins
// through the host.
class ${name}Gui : public SEGUI_base {
public:
    // The pins, in the order of the pin table (${name}.cpp).
    static constexpr std::int32_t kIn = 0;
    static constexpr std::int32_t kOut = 1;
    static constexpr std::int32_t kPinCount = 2;

    ${name}Gui(HostCallback hostCallback, HostValue hostValue)
        : SEGUI_base(hostCallback, hostValue) {}

    void onGuiPinChanged(GuiPin& changed) override;
};
EOF

cat >"$dir/${name}Gui.cpp" <<EOF
#include "${name}Gui.h"

void ${name}Gui::onGuiPinChanged(GuiPin& /*changed*/) {
    // To fill in: what ${name} does when a pin changes (changed.index() says
    // which). For now "Out" follows "In".
    //
    // Accessors of our own, held by value: a nested call cannot redirect
    // them. Write a pin only when its value changes, so that the host has
    // nothing to report back and the notices settle.
    const GuiPin in = accessPin(kIn);
    const GuiPin out = accessPin(kOut);
    const std::int32_t wanted = in.readInt() != 0 ? 1 : 0;
    if (out.readInt() != wanted) out.writeInt(wanted);
}
EOF

cat >"$dir/${name}.script" <<'EOF'
# "Out" follows "In", and a change of "Out" by hand is undone.
In=1
In=0
Out=1
EOF

cat >"$dir/${name}.run.txt" <<EOF
QK ${name}
              In  Out
start         0   0
set In=1      1   1      notices: In, Out
set In=0      0   0      notices: In, Out
set Out=1     0   0      notices: Out, Out
EOF

# In the project's format (.clang-format), whatever the name's length.
if command -v clang-format >/dev/null; then
  clang-format -i "$dir"/*.cpp "$dir"/*.h
fi

mv "$dir" "$root/$folder"
list=$root/plugins.cmake
# A list whose last line has no line end gets one first.
if [[ -s $list && $(tail -c 1 "$list") != "" ]]; then
  echo >>"$list"
fi
echo "add_subdirectory(${folder})" >>"$list"

cat <<EOF
Created ${folder}/ and registered it in plugins.cmake. Next:
  cmake --preset native && cmake --build --preset native
  build/native/bin/modhost validate build/native/plugins/${name}.so
  ctest --preset native -R '${name}$'
Its DLL, the file to give the host, after building the linux-i386 and win32
presets the same way:
  qemu-i386 build/linux-i386/bin/modhost validate build/win32/plugins/${name}.dll
EOF
