#!/usr/bin/env bash
# Packs the plug-in kit with CPack: installs it from the native, linux-i386
# and win32 builds into build/packages/kit (tools/install-kit.sh, which
# builds what is missing), then packs that; build/packages/ gets
#   qk-plugin-kit-<version>-Linux-x86_64.tar.gz  the kit's prefix, in a folder of that name
#   qk-plugin-kit_<version>_amd64.deb            installs under /usr; its dependencies
#                                                bring the compilers, ninja and qemu-user
#   qk-plugin-kit-<version>-windows-x86.zip      for an author on Windows: modhost.exe,
#                                                the headers and the guide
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

# The Windows archive: what an author on Windows validates with and reads,
# taken from the installed kit, in a folder of the archive's name.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=qk-plugin-kit-$version-windows-x86
kit=build/packages/kit
staging=build/packages/windows/$name
rm -rf build/packages/windows "build/packages/$name.zip"
mkdir -p "$staging/doc"
cp "$kit/share/qk/windows/modhost.exe" "$staging/"
cp -r "$kit/include" "$staging/"
cp -r "$kit/share/doc/qk-plugin-kit/api" "$staging/doc/"
cp docs/README-windows.txt "$staging/README.txt"
(cd build/packages/windows && cmake -E tar cf "../$name.zip" --format=zip "$name")
listing=$(cmake -E tar tf "build/packages/$name.zip")
for wanted in "$name/modhost.exe" "$name/README.txt" "$name/include/qk-plugin-kit/qk/PluginAssembly.h" \
  "$name/doc/api/index.html" "$name/doc/api/windows_validation.html"; do
  grep -qxF "$wanted" <<<"$listing" || {
    echo "package-kit: $name.zip lacks $wanted" >&2
    exit 1
  }
done
echo "== build/packages/$name.zip"
