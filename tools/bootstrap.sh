#!/usr/bin/env bash
# Installs, with apt, whatever the three builds and their tests need and is
# missing. Idempotent: when everything is present it prints nothing and
# returns at once. Needs root (or sudo) only when something must be installed.
#
#   bash tools/bootstrap.sh                everything
#   bash tools/bootstrap.sh --native-only  all but the 32-bit and Windows
#                                          compilers and qemu: enough for the
#                                          native presets (tools/test.sh builds
#                                          native while the rest installs)
#   bash tools/bootstrap.sh --windows      everything, and then the emulated
#                                          guest that runs Windows programs
#                                          under Wine (tools/windows/)
set -euo pipefail

native_only=no
windows=no
for option in "$@"; do
  case $option in
    --native-only) native_only=yes ;;
    --windows) windows=yes ;;
    *)
      echo "usage: bash tools/bootstrap.sh [--native-only] [--windows]" >&2
      exit 2
      ;;
  esac
done

# The Windows guest has its own bootstrap (it also fills a cache outside the
# clone); it runs after this one so that a failure here stops both.
bootstrap_windows_guest() {
  [[ $windows == yes ]] || return 0
  bash "$(dirname "$0")/windows/bootstrap-guest.sh"
}

# Debian package -> a file whose presence shows the package is usable.
declare -A probes=(
  [cmake]=/usr/bin/cmake
  [ninja-build]=/usr/bin/ninja
  [g++]=/usr/bin/g++
  [g++-multilib]=/usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so
  [g++-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-g++
  [binutils-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-objdump
  [qemu-user]=/usr/bin/qemu-i386
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [libgtest-dev]=/usr/include/gtest/gtest.h
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [libcli11-dev]=/usr/include/CLI/CLI.hpp
  [nlohmann-json3-dev]=/usr/include/nlohmann/json.hpp
  [clang]=/usr/bin/clang++
  [libclang-rt-14-dev]=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
  [libtsan2]=/usr/lib/x86_64-linux-gnu/libtsan.so.2
  [libasan8]=/usr/lib/x86_64-linux-gnu/libasan.so.8
  [valgrind]=/usr/bin/valgrind
  [clang-format]=/usr/bin/clang-format
  [python3]=/usr/bin/python3
  [doxygen]=/usr/bin/doxygen
  [help2man]=/usr/bin/help2man
  [gdb]=/usr/bin/gdb
)

# What only the linux-i386 and win32 presets need, and gdb, which only the
# kit's tests use (they run after those builds): installed in the background
# while native builds.
declare -A cross_only=([g++-multilib]=1 [g++-mingw-w64-i686]=1 [binutils-mingw-w64-i686]=1
                       [qemu-user]=1 [gdb]=1)

missing=()
for package in "${!probes[@]}"; do
  if [[ $native_only == yes && -n ${cross_only[$package]-} ]]; then continue; fi
  [[ -e "${probes[$package]}" ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  bootstrap_windows_guest
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then
  if command -v sudo >/dev/null; then
    sudo_cmd=(sudo)
  else
    echo "bootstrap: cannot install ${missing[*]}: not root and no sudo" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq >/tmp/bootstrap-apt.log 2>&1 ||
  ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" \
    >>/tmp/bootstrap-apt.log 2>&1; then
  echo "bootstrap: apt could not install ${missing[*]}; see /tmp/bootstrap-apt.log:" >&2
  tail -n 20 /tmp/bootstrap-apt.log >&2
  exit 1
fi
for package in "${missing[@]}"; do
  if [[ ! -e "${probes[$package]}" ]]; then
    echo "bootstrap: $package installed but ${probes[$package]} is missing" >&2
    exit 1
  fi
done
echo "bootstrap: done"
bootstrap_windows_guest
