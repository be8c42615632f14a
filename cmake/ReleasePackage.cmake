# The release package of the Windows build: what an install ships (the DLLs
# and README.txt) and SHA256SUMS.txt, the SHA-256 checksum of each, in one
# ZIP named after the project's version (qk_package_release,
# PluginRelease.cmake, which an author's project uses too):
#
#   cmake --build --preset win32 --target package
#     -> build/win32/QK-converters-<version>-win32.zip
#
# The checksum rule comes after every other install rule of the top folder,
# so include this file after them.
set(QK_RELEASE_NAME "QK-converters-${PROJECT_VERSION}-win32")
if(WIN32)
  include(PluginRelease)
  qk_package_release(FILE_NAME ${QK_RELEASE_NAME})
endif()
