# Shared by tools/new-plugin.sh (a plug-in of this tree) and the kit's
# qk-new-plugin (a project of its own): the checks of a plug-in's name and
# the plug-in's files, made from the templates beside this file. Sourced;
# the caller sets `program`, the name its messages start with.

# Letters are A to Z, whatever the caller's locale.
export LC_ALL=C

template_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# One line on standard error, exit code 2: the refusal of a name or an argument.
fail() {
  echo "$program: $*" >&2
  exit 2
}

# Refuses a NAME that cannot name a plug-in: not an identifier of letters,
# digits and single underscores, too long, or a target name CMake keeps for
# itself (in any case, as Windows finds DLLs whatever their case).
check_plugin_name() {
  local name=$1 lower reserved
  [[ $name =~ ^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*$ ]] ||
    fail "'${name//[^[:print:]]/?}' is not a valid name: a letter, then letters and digits, single underscores between them"
  ((${#name} <= 40)) || fail "'$name' is too long: at most 40 characters"
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$name")
  for reserved in all clean help install package package_source test rebuild_cache edit_cache \
    list_install_components all_build run_tests zero_check continuous experimental nightly; do
    [[ $lower != "$reserved" ]] || fail "'$name' is taken: CMake keeps the target name $reserved"
  done
}

# Refuses a RUNTIME other than the two qk_add_plugin takes; prints the
# keyword for it.
runtime_keyword() {
  case $1 in
    no-exceptions) echo NO_EXCEPTIONS ;;
    full) echo FULL ;;
    *) fail "--runtime is no-exceptions or full, not '${1//[^[:print:]]/?}'" ;;
  esac
}

# The template's placeholder for the plug-in's vendor, in its identifier,
# display name, company and copyright: replaced by the vendor given
# (--vendor), else left for the author, and for modhost validate to warn of.
vendor_placeholder='<your vendor>'
# The year the copyright names: SOURCE_DATE_EPOCH's, where it is set, so
# that a reproducible build makes the same files.
copyright_year=$(date -u ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"} +%Y)

# Refuses a VENDOR that cannot stand in the plug-in's texts: printable ASCII
# without quotes, backslashes or angle brackets (the DLL's version resource
# and the C++ strings take it as written), at most 32 characters, and no
# white space at either end.
check_vendor() {
  local vendor=$1
  [[ $vendor =~ ^[\ -~]+$ ]] && ! grep -q '["\\<>]' <<<"$vendor" ||
    fail "the vendor '${vendor//[^[:print:]]/?}' is not printable ASCII without quotes, backslashes and angle brackets"
  ((${#vendor} <= 32)) || fail "the vendor '$vendor' is too long: at most 32 characters"
  [[ $vendor != [[:space:]]* && $vendor != *[[:space:]] ]] ||
    fail "the vendor '$vendor' begins or ends with white space"
}

# The vendor as sed's replacement text: \, & and the delimiter | escaped.
sed_replacement() {
  printf '%s' "$1" | sed -e 's/[\\&|]/\\&/g'
}

# instantiate TEMPLATE TARGET NAME RUNTIME FOLDER [VENDOR]: TARGET is
# TEMPLATE with @NAME@, @RUNTIME@, @FOLDER@ and @YEAR@ replaced (the name is
# an identifier, the folder a lower-case one: nothing sed would read as
# special), and the vendor placeholder by VENDOR where one is given.
instantiate() {
  local vendor_rule=()
  if [[ -n ${6-} ]]; then
    vendor_rule=(-e "s|$vendor_placeholder|$(sed_replacement "$6")|g")
  fi
  sed -e "s/@NAME@/$3/g" -e "s/@RUNTIME@/$4/g" -e "s/@FOLDER@/$5/g" -e "s/@YEAR@/$copyright_year/g" \
    "${vendor_rule[@]}" "$1" >"$2"
}

# write_plugin_files DIR NAME RUNTIME [VENDOR]: the plug-in's sources, its
# script test and its CMakeLists.txt (qk_add_plugin) in DIR, VENDOR in its
# identifier, display name and version resource (else the placeholder); the
# CMakeLists.txt goes after whatever DIR/CMakeLists.txt holds already.
write_plugin_files() {
  local dir=$1 name=$2 runtime=$3 vendor=${4-} from=$template_dir/plugin
  instantiate "$from/Plugin.cpp.in" "$dir/$name.cpp" "$name" "$runtime" "" "$vendor"
  instantiate "$from/PluginPins.h.in" "$dir/${name}Pins.h" "$name" "$runtime" "" "$vendor"
  instantiate "$from/PluginGui.h.in" "$dir/${name}Gui.h" "$name" "$runtime" "" "$vendor"
  instantiate "$from/PluginGui.cpp.in" "$dir/${name}Gui.cpp" "$name" "$runtime" "" "$vendor"
  instantiate "$from/Plugin.script.in" "$dir/$name.script" "$name" "$runtime" "" "$vendor"
  instantiate "$from/Plugin.run.txt.in" "$dir/$name.run.txt" "$name" "$runtime" "" "$vendor"
  instantiate "$from/CMakeLists.txt.in" "$dir/CMakeLists.txt.part" "$name" "$runtime" "" "$vendor"
  cat "$dir/CMakeLists.txt.part" >>"$dir/CMakeLists.txt"
  rm "$dir/CMakeLists.txt.part"
  # In the format of the .clang-format that applies to DIR, whatever the
  # name's length.
  if command -v clang-format >/dev/null; then
    clang-format -i "$dir"/*.cpp "$dir"/*.h
  fi
}

# set_example_vendor DIR VENDOR: the copy of an example in DIR takes VENDOR
# (else the placeholder) in place of the kit's own vendor, QK, wherever it
# prefixes a name: its identifier, display name and script output.
set_example_vendor() {
  local dir=$1 file replacement
  replacement=$(sed_replacement "${2:-$vendor_placeholder}")
  while IFS= read -r -d '' file; do
    sed -i -E -e "s|^QK ([A-Z])|$replacement \\1|" -e "s|([\" ])QK ([A-Z])|\\1$replacement \\2|g" "$file"
  done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name 'CMakeLists.txt' -o -name '*.run.txt' \) -print0)
}

# write_presets DIR KIT_PREFIX: DIR/CMakePresets.json, naming the kit at
# KIT_PREFIX (its toolchain files and its package).
write_presets() {
  local dir=$1 kit_prefix=$2 json sed_text
  # The prefix goes into a JSON string, through sed's replacement text: each
  # escaped in turn. A control character has no place in it.
  [[ $kit_prefix != *[[:cntrl:]]* ]] || fail "the kit's prefix holds a control character"
  json=$(printf '%s' "$kit_prefix" | sed -e 's/[\\"]/\\&/g')
  sed_text=$(printf '%s' "$json" | sed -e 's/[\\&|]/\\&/g')
  sed -e "s|@KIT_PREFIX@|$sed_text|g" "$template_dir/project/CMakePresets.json.in" >"$dir/CMakePresets.json"
}

# write_project_files DIR NAME FOLDER KIT_PREFIX: what makes DIR a project of
# its own that finds the installed kit: the top of its CMakeLists.txt, its
# presets (which name the kit at KIT_PREFIX: its toolchain files and its
# package), README, the release's README.txt.in, .gitignore and .clang-format.
write_project_files() {
  local dir=$1 name=$2 folder=$3 kit_prefix=$4 from=$template_dir/project
  instantiate "$from/CMakeLists.txt.in" "$dir/CMakeLists.txt" "$name" "" "$folder"
  write_presets "$dir" "$kit_prefix"
  instantiate "$from/README.md.in" "$dir/README.md" "$name" "" "$folder"
  instantiate "$from/README.txt.in" "$dir/README.txt.in" "$name" "" "$folder"
  cp "$from/gitignore.in" "$dir/.gitignore"
  cp "$template_dir/clang-format" "$dir/.clang-format"
}
