# The kit's name for the build CMake is configured for, which names the
# folder of the layer's libraries in the installed kit (lib/qk/<build>/) and
# the file of its imported targets. Used by this tree's install and by
# QkPluginKitConfig.cmake, so the two always agree.
include_guard(GLOBAL)

# Where the kit installs its public headers, under its prefix: a folder that
# holds nothing but qk/, so that the include folder the imported targets give
# (-isystem <prefix>/include/qk-plugin-kit) never brings the build machine's
# own headers along. With <prefix>/include itself, a kit under /usr would put
# glibc's headers in front of mingw's in every Windows compile.
set(QK_KIT_INCLUDE_DIR include/qk-plugin-kit)

# Sets out_var to x86_64-linux, i386-linux or i686-windows (mingw-w64), or to
# the empty string for a build the kit has no libraries for.
function(qk_kit_build out_var)
  set(build "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(build x86_64-linux)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(build i386-linux)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND MINGW)
    set(build i686-windows)
  endif()
  set(${out_var} ${build} PARENT_SCOPE)
endfunction()
