# The QK plug-in kit, found with find_package(QkPluginKit CONFIG): the host
# interface layer built for the build that finds it, qk_add_plugin (the same
# function as in the kit's own tree) and the kit's modhost, which checks
# each plug-in as a CTest test of the project.
#
# Imported targets (the build's own libraries; qk_add_plugin links them):
#   QkPluginKit::host_binary_interface  the binary interface's headers
#   QkPluginKit::host_interface         the C++ layer
#   QkPluginKit::plugin_entry           the two exports (and DllMain on Windows)
#   QkPluginKit::*_no_exceptions, QkPluginKit::no_exception_runtime
#                                       Windows: the same without exceptions
# Functions (Plugin.cmake): qk_add_plugin, qk_add_plugin_script_test, and
# qk_add_release_package, the release ZIP of a win32 build (PluginRelease.cmake).
# Variables:
#   QkPluginKit_TOOLCHAIN_DIR  toolchain-linux-i386.cmake, toolchain-mingw-i686.cmake
#   QK_MODHOST, QK_MODHOST_I386  the kit's modhost programs (the second runs under qemu-i386)
#
# Everything is found relative to this file, so the kit's prefix can move.
include(${CMAKE_CURRENT_LIST_DIR}/KitBuild.cmake)
get_filename_component(_qk_prefix ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
qk_kit_build(_qk_build)
if(NOT _qk_build)
  set(QkPluginKit_FOUND FALSE)
  string(CONCAT QkPluginKit_NOT_FOUND_MESSAGE
         "the kit has no libraries for this build (${CMAKE_SYSTEM_NAME}, ${CMAKE_SIZEOF_VOID_P}-byte "
         "pointers, ${CMAKE_CXX_COMPILER_ID}): it serves x86-64 Linux, 32-bit Linux and 32-bit Windows "
         "(mingw-w64); the toolchain files in ${CMAKE_CURRENT_LIST_DIR} configure the last two")
  unset(_qk_build)
  unset(_qk_prefix)
  return()
endif()
# A kit installed from some of the builds only (install-kit.sh installs all
# three), or one whose libraries of this build were removed: said here, by
# the build's name, rather than by CMake's check of each imported file or,
# later, by a compile that misses the layer.
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/QkPluginKit-${_qk_build}.cmake
   OR NOT EXISTS ${_qk_prefix}/lib/qk/${_qk_build}/libhost_interface.a)
  set(QkPluginKit_FOUND FALSE)
  string(CONCAT QkPluginKit_NOT_FOUND_MESSAGE
         "the kit has no libraries for this build (${_qk_build}): ${_qk_prefix}/lib/qk/${_qk_build}/ or "
         "${CMAKE_CURRENT_LIST_DIR}/QkPluginKit-${_qk_build}.cmake is missing; the kit installed from "
         "every build (x86_64-linux, i386-linux and i686-windows) has them")
  unset(_qk_build)
  unset(_qk_prefix)
  return()
endif()
if(NOT TARGET QkPluginKit::host_interface)
  include(${CMAKE_CURRENT_LIST_DIR}/QkPluginKit-${_qk_build}.cmake)
endif()

set(QkPluginKit_TOOLCHAIN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QK_MODHOST ${_qk_prefix}/bin/modhost)
set(QK_MODHOST_I386 ${_qk_prefix}/bin/modhost-i386)

# What runs modhost on this build's plug-in files: the native modhost on an
# x86-64 .so; the 32-bit one, under qemu-i386, on a 32-bit .so and on a DLL
# (through its PE loader).
if(_qk_build STREQUAL "x86_64-linux")
  set(_qk_modhost ${QK_MODHOST})
else()
  find_program(QK_QEMU_I386 qemu-i386)
  if(NOT QK_QEMU_I386)
    set(QkPluginKit_FOUND FALSE)
    set(QkPluginKit_NOT_FOUND_MESSAGE "qemu-i386 is missing; it runs the kit's 32-bit modhost (Debian: qemu-user)")
    return()
  endif()
  set(_qk_modhost ${QK_QEMU_I386} ${QK_MODHOST_I386})
endif()
set_property(GLOBAL PROPERTY QK_KIT_MODHOST ${_qk_modhost})
set_property(GLOBAL PROPERTY QK_KIT_RUNNER ${CMAKE_CURRENT_LIST_DIR}/RunModhost.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Plugin.cmake)
# The debugger's lines for this build: build/<preset>/qk-kit.gdb. The
# layer's debug information names its files under /usr, the Debian package's
# prefix (host_interface/CMakeLists.txt in the kit's sources).
_qk_write_gdb_script(${CMAKE_BINARY_DIR}/qk-kit.gdb ${_qk_prefix} /usr)
# build/<preset>/modhost: the kit's modhost as this build's checks run it
# (under qemu-i386, or with the sanitizer's runtime preloaded), for the
# author's own runs.
_qk_write_modhost_command(${CMAKE_BINARY_DIR}/modhost ${_qk_modhost})
unset(_qk_build)
unset(_qk_prefix)
unset(_qk_modhost)
