#!/usr/bin/env bash
# The kit as an author gets it: installs the kit's Debian package with apt,
# under /usr, then, as a user with nothing of this tree on any path and in a
# scratch folder outside it, makes a project from the template
# (qk-new-plugin --vendor) and copies the example (qk-new-plugin --vendor
# --example counter), runs each one's native, debug, linux-i386 and win32
# workflows and makes its release archive (the win32 build's target
# package). The template's about text is first left as it is, and its
# release must be refused, naming the check; then it is written as an author
# would, and the release must be made. Each step prints its wall time. The
# package is removed at the end, whatever happened.
#
#   bash tools/test-installed-kit.sh [DEB]
#
# DEB defaults to the package tools/package-kit.sh makes. Needs root (or
# sudo): apt installs under /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(pwd)

version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$(readlink -f "${1:-build/packages/qk-plugin-kit_${version}_amd64.deb}")
[[ -f $deb ]] || {
  echo "test-installed-kit: $deb is missing: bash tools/package-kit.sh makes it" >&2
  exit 1
}
sudo_cmd=()
if ((EUID != 0)); then
  sudo_cmd=(sudo)
fi

released=build/installed-kit
rm -rf "$released"
mkdir -p "$released"
scratch=$(mktemp -d /tmp/qk-installed-kit.XXXXXX)
chmod 755 "$scratch"
remove_kit() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 remove -y -qq qk-plugin-kit \
    >"$scratch/apt-remove.log" 2>&1 || cat "$scratch/apt-remove.log" >&2
  rm -rf "$scratch"
}
trap remove_kit EXIT

# step NAME COMMAND...: runs the command in the author's environment, its
# output in a log that is printed when it fails; prints its wall time.
step() {
  local name=$1
  shift
  local started=$SECONDS log=$scratch/step.log
  if ! as_author "$@" >"$log" 2>&1; then
    cat "$log"
    echo "test-installed-kit: FAILED: $name" >&2
    exit 1
  fi
  printf '  %-48s %4d s\n' "$name" $((SECONDS - started))
}

# A fresh login's environment: the system's own PATH, no variable of this
# tree's build (CMAKE_PREFIX_PATH, a version manager's Python) to find the
# kit or its tools by.
as_author() {
  env -i HOME="$scratch/home" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 "$@"
}
mkdir -p "$scratch/home"

if dpkg-query -W -f '${Status}' qk-plugin-kit 2>/dev/null | grep -q 'ok installed'; then
  echo "test-installed-kit: qk-plugin-kit was installed; it is replaced by $deb and removed at the end"
fi
echo "== the kit's package, installed with apt under /usr"
step "apt-get install $(basename "$deb")" \
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --reinstall "$deb"
[[ -x /usr/bin/qk-new-plugin && -f /usr/lib/cmake/QkPluginKit/QkPluginKitConfig.cmake ]] || {
  echo "test-installed-kit: the package installed no /usr/bin/qk-new-plugin or QkPluginKit package" >&2
  exit 1
}

# workflows DIR: the four workflows of the project in DIR.
workflows() {
  local dir=$1 preset
  for preset in native debug linux-i386 win32; do
    step "$(basename "$dir"): cmake --workflow --preset $preset" \
      sh -c 'cd "$1" && cmake --workflow --preset "$2"' sh "$dir" "$preset"
  done
}

# package DIR: the project's release archive, which must hold its DLL,
# README.txt and SHA256SUMS.txt, whose sums hold.
package() {
  local dir=$1 archive listing
  step "$(basename "$dir"): cmake --build --preset win32 --target package" \
    sh -c 'cd "$1" && cmake --build --preset win32 --target package' sh "$dir"
  archive=$(find "$dir/build/win32" -maxdepth 1 -name '*-win32.zip')
  [[ -n $archive ]] || {
    echo "test-installed-kit: $dir made no release archive" >&2
    exit 1
  }
  mkdir -p "$scratch/unpacked"
  (cd "$scratch/unpacked" && cmake -E tar xf "$archive")
  listing=$(cd "$scratch/unpacked" && find . -type f | sort | tr '\n' ' ')
  [[ $listing =~ \.dll\  && $listing == *README.txt* && $listing == *SHA256SUMS.txt* ]] || {
    echo "test-installed-kit: $archive holds $listing" >&2
    exit 1
  }
  (cd "$scratch/unpacked"/* && sha256sum --quiet -c SHA256SUMS.txt)
  rm -rf "$scratch/unpacked"
  echo "  $(basename "$archive"): $listing"
}

# no_machine_includes DIR: no compile of the project's win32 build is given
# an include folder of the build machine's own (mingw would read glibc's
# headers there), and nothing names this tree.
no_machine_includes() {
  local dir=$1 commands=$1/build/win32/compile_commands.json
  if grep -Eo -- '-(isystem|I) ?/usr(/local)?/include[" ]' "$commands" | head -1 | grep -q .; then
    echo "test-installed-kit: $commands gives the machine's own include folder:" >&2
    grep -Eo -- '-(isystem|I) ?/usr(/local)?/include[" ]' "$commands" | sort -u >&2
    exit 1
  fi
  if grep -rlF --include=CMakeCache.txt --include=compile_commands.json -- "$tree" "$dir/build" | grep -q .; then
    echo "test-installed-kit: $dir's build names this tree ($tree)" >&2
    exit 1
  fi
}

echo "== a project from the template"
step "qk-new-plugin --vendor 'Acme Audio' Gate" sh -c 'cd "$1" && qk-new-plugin --vendor "Acme Audio" Gate' sh "$scratch"
gate=$scratch/gate
workflows "$gate"
no_machine_includes "$gate"
# Its about text still holds the template's placeholders: no release.
if as_author sh -c 'cd "$1" && cmake --build --preset win32 --target package' sh "$gate" >"$scratch/refused.log" 2>&1; then
  cat "$scratch/refused.log"
  echo "test-installed-kit: the release of a plug-in whose about text holds placeholders was made" >&2
  exit 1
fi
grep -q 'Gate.dll: modhost validate --strict did not pass it: placeholder-texts (WARNING)' "$scratch/refused.log" || {
  cat "$scratch/refused.log"
  echo "test-installed-kit: the refused release does not name the placeholder-texts check" >&2
  exit 1
}
! find "$gate/build/win32" -maxdepth 1 -name '*.zip' | grep -q . || {
  echo "test-installed-kit: a refused release left an archive" >&2
  exit 1
}
echo "  the release of the template's texts as they stand: refused, naming placeholder-texts"
sed -i -e 's/<what it does, in one line>/lets the signal through while In is on/' \
  -e 's/<your name>/Acme Audio/' -e 's|<your web address>|https://acme.example/gate|' "$gate/Gate.cpp"
package "$gate"
# The template's DLL as its release holds it, for the windows phase to
# validate under Wine (tools/test-windows.sh --template).
mkdir -p "$scratch/released"
(cd "$scratch/released" && cmake -E tar xf "$(find "$gate/build/win32" -maxdepth 1 -name '*-win32.zip')")
find "$scratch/released" -name Gate.dll -exec cp {} "$released/" \;
[[ -f $released/Gate.dll ]] || {
  echo "test-installed-kit: the template's release holds no Gate.dll" >&2
  exit 1
}

echo "== the example"
step "qk-new-plugin --vendor 'Acme Audio' --example counter" \
  sh -c 'cd "$1" && qk-new-plugin --vendor "Acme Audio" --example counter' sh "$scratch"
counter=$scratch/counter
workflows "$counter"
no_machine_includes "$counter"
package "$counter"

echo "== both in one project and one release"
# A project of several plug-ins: a folder that adds each plug-in's project
# with add_subdirectory and makes one release of them all, with the presets
# and the README of one of them.
duo=$scratch/duo
mkdir -p "$duo"
cp -r "$gate" "$duo/gate"
cp -r "$counter" "$duo/counter"
rm -rf "$duo/gate/build" "$duo/counter/build"
cp "$gate/CMakePresets.json" "$gate/README.txt.in" "$duo/"
cat >"$duo/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(Duo VERSION 1.0 LANGUAGES CXX)
find_package(QkPluginKit 2 CONFIG REQUIRED)
enable_testing()
add_subdirectory(gate)
add_subdirectory(counter)
qk_add_release_package(PLUGIN Gate Counter README README.txt.in)
EOF
step "duo: cmake --workflow --preset win32" sh -c 'cd "$1" && cmake --workflow --preset win32' sh "$duo"
package "$duo"
listing=$(cd "$duo/build/win32" && cmake -E tar tf Duo-1.0-win32.zip | sort | tr '\n' ' ')
[[ $listing == *Gate.dll* && $listing == *Counter.dll* ]] || {
  echo "test-installed-kit: the release of two plug-ins holds $listing" >&2
  exit 1
}

echo "== the kit's package removed"
trap - EXIT
remove_kit
[[ ! -e /usr/bin/qk-new-plugin && ! -e /usr/lib/cmake/QkPluginKit ]] || {
  echo "test-installed-kit: removing the package left its files under /usr" >&2
  exit 1
}
echo "test-installed-kit: passed"
