# modhost.exe: modhost built for Windows (32-bit x86, mingw-w64), in the
# windows-host preset, for a plug-in author on Windows and for the tests
# that run every DLL under a Windows loader we did not write. It has
# describe, run and validate; the plug-in is loaded with LoadLibrary
# (loading/LoadLibraryPlugin.cpp), its heap counted through its import
# table (loading/ImportTableHeap.cpp), and each check runs in a process of
# its own, modhost.exe started again (validation/ChildProcessWindows.cpp).
# Included by CMakeLists.txt, whose source lists it takes.
#
# It is compiled with mingw's POSIX-thread variant (the preset's toolchain,
# cmake/toolchain-mingw-i686-posix.cmake): modhost's host session guards its
# plug-in calls with std::mutex, which gcc 12's Win32-thread variant lacks,
# and the validator's checks run on std::thread. winpthreads is linked in
# statically, so modhost.exe needs nothing beside it but Windows' own DLLs.

# CLI11 and nlohmann's JSON are header-only: their folders, from this
# machine's packages, are given through folders of links of their own, so
# that the compile never reads the machine's /usr/include (whose C library
# headers are not mingw's).
set(third_party ${CMAKE_CURRENT_BINARY_DIR}/third_party)
foreach(header_and_folder "CLI/CLI.hpp|CLI" "nlohmann/json.hpp|nlohmann")
  string(REPLACE "|" ";" header_and_folder "${header_and_folder}")
  list(GET header_and_folder 0 header)
  list(GET header_and_folder 1 folder)
  find_path(QK_HEADERS_OF_${folder} ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QK_HEADERS_OF_${folder})
    message(FATAL_ERROR "modhost.exe needs ${header} (CLI11 and nlohmann-json3-dev: bash tools/bootstrap.sh)")
  endif()
  file(MAKE_DIRECTORY ${third_party})
  file(CREATE_LINK ${QK_HEADERS_OF_${folder}}/${folder} ${third_party}/${folder} SYMBOLIC)
endforeach()

add_library(modhost_core STATIC
  ${modhost_session_sources}
  ${modhost_validation_sources}
  loading/LoadLibraryPlugin.cpp
  loading/ImportTableHeap.cpp
  loading/HeapInterposerUnavailable.cpp
  validation/ChildProcessWindows.cpp
  validation/FreshRunsWindows.cpp
)
target_include_directories(modhost_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(modhost_core SYSTEM PUBLIC ${third_party})
target_link_libraries(modhost_core PUBLIC host_interface PRIVATE heap_counter)
qk_set_warnings(modhost_core)

add_executable(modhost
  ${modhost_command_sources}
  command_line/ChildJobCommand.cpp
  command_line/CommandTableWindows.cpp
  command_line/PlatformProcessWindows.cpp
)
# The library whole: nothing refers to a check's file but the registration inside it.
target_link_libraries(modhost PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,modhost_core>")
# One file to copy: the C++ runtime and winpthreads inside it, stripped.
target_link_options(modhost PRIVATE -static -s)
modhost_program_settings()
