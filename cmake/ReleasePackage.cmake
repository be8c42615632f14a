# The release package of the Windows build: what an install ships (the DLLs
# and README.txt) and SHA256SUMS.txt, the SHA-256 checksum of each, in one
# ZIP named after the project's version:
#
#   cmake --build --preset win32 --target package
#     -> build/win32/QK-converters-<version>-win32.zip
#
# The checksum rule comes after every other install rule of the top folder,
# so include this file after them.
set(QK_RELEASE_NAME "QK-converters-${PROJECT_VERSION}-win32")
if(NOT WIN32)
  return()
endif()

# Checksums of the installed files, in the format sha256sum -c reads, sorted
# by name so that the same files always give the same text.
install(CODE [[
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(GLOB names RELATIVE "${dir}" "${dir}/*")
  list(REMOVE_ITEM names SHA256SUMS.txt)
  list(SORT names)
  set(sums "")
  foreach(name IN LISTS names)
    file(SHA256 "${dir}/${name}" hash)
    string(APPEND sums "${hash}  ${name}\n")
  endforeach()
  file(WRITE "${dir}/SHA256SUMS.txt" "${sums}")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QK-converters)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${QK_RELEASE_NAME})
# Unpacks into a folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# What a plain install puts in, and nothing of the plug-in kit's component
# (installed only when asked for by name: Kit.cmake).
set(CPACK_MONOLITHIC_INSTALL ON)
include(CPack)
