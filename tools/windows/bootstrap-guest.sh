#!/usr/bin/env bash
# Installs what tools/windows/guest.sh needs to run Windows programs under
# 32-bit Wine inside an emulated amd64 guest, and unpacks Debian's amd64
# kernel into a cache folder outside the clone (so every clone on this
# machine shares it). Idempotent: when everything is present it prints
# nothing and returns at once. Needs root (or sudo) only to install packages
# or to create a cache folder the caller cannot write.
#
#   bash tools/windows/bootstrap-guest.sh
#
# The cache folder is ${QK_WINDOWS_CACHE:-/var/cache/qk-windows}. The kernel
# lands in its kernel/ folder, with kernel/current naming the unpacked one.
set -euo pipefail

cache=${QK_WINDOWS_CACHE:-/var/cache/qk-windows}
log=/tmp/bootstrap-guest-apt.log

# Debian package -> a file whose presence shows the package is usable.
# busybox-static and busybox both ship /bin/busybox; only the static one works
# inside an initramfs without a C library, so it is probed by its own docs.
declare -A probes=(
  [qemu-system-x86]=/usr/bin/qemu-system-x86_64
  [busybox-static]=/usr/share/doc/busybox-static/copyright
  [wine]=/usr/bin/wine-stable
  [wine32:i386]=/usr/lib/wine/wine
)

sudo_cmd=()

say() { echo "bootstrap-guest: $*" >&2; }

fail() {
  say "$*"
  exit 1
}

# Fills sudo_cmd so that privileged steps work for root and sudoers alike.
require_root_for() {
  ((EUID == 0)) && return 0
  command -v sudo >/dev/null || fail "cannot $1: not root and no sudo"
  sudo_cmd=(sudo)
}

# apt and dpkg are shared with other users of this machine: wait for their
# locks instead of failing when someone else's install is running.
run_apt() {
  local attempts=0
  while ((attempts++ < 10)); do
    if "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 "$@" >>"$log" 2>&1; then
      return 0
    fi
    grep -q 'Could not get lock' <(tail -n 5 "$log") || return 1
    sleep 15
  done
  return 1
}

apt_lists_fresh=no
update_apt_lists() {
  [[ $apt_lists_fresh == yes ]] && return 0
  require_root_for "update apt's package lists"
  run_apt update -qq || fail "apt-get update failed; see $log"
  apt_lists_fresh=yes
}

missing_packages() {
  local package
  for package in "${!probes[@]}"; do
    [[ -e ${probes[$package]} ]] || echo "$package"
  done
}

# wine32 is an i386 package: dpkg must know the architecture before apt can
# find it.
enable_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  require_root_for "add the i386 architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  apt_lists_fresh=no
}

install_packages() {
  local packages=("$@")
  say "installing ${packages[*]}"
  enable_i386
  update_apt_lists
  require_root_for "install ${packages[*]}"
  if ! run_apt install -y -qq --no-install-recommends "${packages[@]}"; then
    say "apt could not install ${packages[*]}; see $log:"
    tail -n 20 "$log" >&2
    exit 1
  fi
  local package
  for package in "${packages[@]}"; do
    [[ -e ${probes[$package]} ]] || fail "$package installed but ${probes[$package]} is missing"
  done
}

kernel_present() {
  local current=$cache/kernel/current
  [[ -L $current && -e $current/vmlinuz && -d $current/modules ]]
}

# The versioned package that linux-image-amd64 points at, e.g.
# linux-image-6.1.0-28-amd64.
kernel_package_name() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

ensure_cache_writable() {
  [[ -d $cache && -w $cache ]] && return 0
  if mkdir -p "$cache" 2>/dev/null && [[ -w $cache ]]; then return 0; fi
  require_root_for "create $cache"
  "${sudo_cmd[@]}" mkdir -p "$cache"
  "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"
}

# Unpacks the kernel package instead of installing it: installing runs
# update-initramfs for minutes, and the guest brings its own initramfs.
unpack_kernel() {
  local package
  package=$(kernel_package_name)
  if [[ -z $package ]]; then
    update_apt_lists
    package=$(kernel_package_name)
  fi
  [[ -n $package ]] || fail "apt knows no linux-image-amd64 kernel package"
  say "unpacking $package into $cache/kernel"
  ensure_cache_writable
  mkdir -p "$cache/kernel"
  local work
  work=$(mktemp -d "$cache/kernel/.unpack.XXXXXX")
  # apt-get download writes into the current folder.
  if ! (cd "$work" && apt-get download -qq "$package" >>"$log" 2>&1); then
    rm -rf "$work"
    fail "apt-get download $package failed; see $log"
  fi
  dpkg-deb -x "$work"/"$package"_*.deb "$work/root"
  local version release
  version=$(dpkg-deb -f "$work"/"$package"_*.deb Version)
  release=${package#linux-image-}
  local target=$cache/kernel/${package}_$version
  rm -rf "$target"
  mkdir -p "$target"
  mv "$work/root/boot/vmlinuz-$release" "$target/vmlinuz"
  mv "$work/root/lib/modules/$release" "$target/modules"
  echo "$release $version" >"$target/release"
  rm -rf "$work"
  ln -sfn "$(basename "$target")" "$cache/kernel/current"
}

main() {
  (($# == 0)) || {
    echo "usage: bash tools/windows/bootstrap-guest.sh" >&2
    exit 2
  }
  local missing
  mapfile -t missing < <(missing_packages)
  if ((${#missing[@]} == 0)) && kernel_present; then exit 0; fi
  : >"$log"
  ((${#missing[@]} == 0)) || install_packages "${missing[@]}"
  kernel_present || unpack_kernel
  say "done"
}

main "$@"
