#!/usr/bin/env bash
# Creates a new plug-in NAME: its folder (name in lower case) with its pin
# table and strings, a GUI-side class whose notice handler is to be filled
# in, and a modhost script test of its behaviour; then registers it in the
# build (plugins.cmake). A name that is not a valid identifier, or that is
# taken, gets one line on standard error and exit code 2, and nothing is
# written.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bash tools/new-plugin.sh [--runtime no-exceptions|full] NAME
       bash tools/new-plugin.sh --help

Creates the plug-in NAME in a folder at the project root named NAME in
lower case (Gate: gate/), holding:
  CMakeLists.txt    builds it (qk_add_plugin) and registers its script test
  NAMEPins.h        its pin table: "In" (bool input), "Out" (bool output)
  NAME.cpp          its strings (qk::moduleDefinition())
  NAMEGui.h, .cpp   its GUI side: the notice handler to fill in, which finds
                    its pins by name (for now "Out" follows "In")
  NAME.script       steps for modhost run, one PIN=VALUE a line
  NAME.run.txt      what modhost run prints for them (the test compares)
and adds the folder to plugins.cmake. The new plug-in then gets every check
of the project: modhost validate on its .so and DLL, the DLL export check,
the soak, allocation-failure and thread tests and the plug-in fuzzer. It is
not shipped: to ship it, add SHIPPED to its qk_add_plugin and name it in
docs/README-plugins.txt (a test checks). Once it is created, the script
prints the commands that build and test it; the README's "Writing a
plug-in" says more. The files come from the same templates as the projects
that the installed kit's qk-new-plugin makes (tools/template/).

--runtime no-exceptions (the default, as qk_add_plugin's): RUNTIME
  NO_EXCEPTIONS: the plug-in's code is compiled without exceptions (a throw,
  try or catch stops the build) and the DLL carries no C++ exception
  runtime: smaller, and nothing kept across reloads. Lists and texts are read with the forms that answer
  failures without exceptions (ListWalk.h, readWideText(std::nothrow));
  a failure of the throwing forms (EnumList, the other text reads) ends
  the process.
--runtime full: the whole runtime (RUNTIME FULL), for code that throws, or
  uses the throwing forms and catches what they raise.

NAME: a letter, then letters and digits, single underscores between them;
at most 40 characters; no plug-in, folder or build target of that name (in
any case) may exist.

Exit codes: 0 created, 2 bad or taken name, or a bad option (nothing written).
EOF
}

program=new-plugin
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=template/plugin-template.sh
source "$root/tools/template/plugin-template.sh"

if (($# == 1)) && [[ $1 == --help || $1 == -h ]]; then
  usage
  exit 0
fi
runtime=NO_EXCEPTIONS
if (($# >= 1)) && [[ $1 == --runtime ]]; then
  (($# >= 2)) || fail "--runtime needs no-exceptions or full"
  runtime=$(runtime_keyword "$2")
  shift 2
fi
(($# == 1)) || fail "give one NAME (bash tools/new-plugin.sh --help)"
name=$1

check_plugin_name "$name"
folder=$(tr '[:upper:]' '[:lower:]' <<<"$name")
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

write_plugin_files "$dir" "$name" "$runtime" QK

mv "$dir" "$root/$folder"
list=$root/plugins.cmake
# A list whose last line has no line end gets one first.
if [[ -s $list && $(tail -c 1 "$list") != "" ]]; then
  echo >>"$list"
fi
echo "add_subdirectory(${folder})" >>"$list"

cat <<EOF
Created ${folder}/ and registered it in plugins.cmake. Next (${name} alone, and modhost):
  cmake --preset native && cmake --build --preset native --target ${name} modhost
  build/native/bin/modhost validate build/native/plugins/${name}.so
  ctest --preset native --no-tests=error -R '${name}$'
Its DLL, the file to give the host, after building it (--preset win32
--target ${name}) and modhost (--preset linux-i386 --target modhost) the same way:
  qemu-i386 build/linux-i386/bin/modhost validate build/win32/plugins/${name}.dll
EOF
