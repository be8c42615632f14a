#!/usr/bin/env bash
# Packs the plug-in kit with CPack: installs it from the native, linux-i386
# and win32 builds into build/packages/kit (tools/install-kit.sh, which
# builds what is missing), then packs that; build/packages/ gets
#   qk-plugin-kit-<version>-Linux-x86_64.tar.gz  the kit's prefix, in a folder of that name
#   qk-plugin-kit_<version>_amd64.deb            installs under /usr; its dependencies
#                                                bring the compilers, ninja and qemu-user
# The musician's release zip (cmake --build --preset win32 --target package)
# is another package, made apart from these.
#
#   bash tools/package-kit.sh [-j N] [--no-bootstrap]
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf build/packages/kit
bash tools/install-kit.sh "$@" build/packages/kit
echo "== package the kit"
cpack --config build/native/CPackKitConfig.cmake -B build/packages
