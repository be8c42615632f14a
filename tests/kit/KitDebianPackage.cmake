# cmake -DDEB=<.deb> -DVERSION=<version> -DNATIVE_LIBRARY=<native build's layer library>
#       -P KitDebianPackage.cmake
#
# The kit's Debian package (tools/package-kit.sh), unpacked with dpkg-deb
# into a scratch root: its control fields (name, version, architecture, the
# dependencies that bring the toolchains), the kit under usr/ as built (its
# x86-64 layer library holds the native build's objects), and a project made by
# its qk-new-plugin that configures against that root (native and win32) and
# passes its native workflow.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KitSupport.cmake)
if(NOT EXISTS ${DEB})
  message(FATAL_ERROR "${DEB} is missing: bash tools/package-kit.sh makes it")
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)

set(problems "")
foreach(field_and_value "Package|qk-plugin-kit" "Version|${VERSION}" "Architecture|amd64")
  string(REPLACE "|" ";" field_and_value "${field_and_value}")
  list(GET field_and_value 0 field)
  list(GET field_and_value 1 expected)
  must_run("dpkg-deb -f ${field}" ${CMAKE_CURRENT_LIST_DIR} ${DPKG_DEB} -f ${DEB} ${field})
  string(STRIP "${step_out}" value)
  if(NOT value STREQUAL expected)
    string(APPEND problems "${field}: '${value}', expected '${expected}'\n")
  endif()
endforeach()
must_run("dpkg-deb -f Depends" ${CMAKE_CURRENT_LIST_DIR} ${DPKG_DEB} -f ${DEB} Depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" depends "${step_out}")
string(REGEX REPLACE "[ \n]" "" depends "${depends}")
string(REPLACE "," ";" depends "${depends}")
foreach(package cmake ninja-build g++ g++-multilib g++-mingw-w64-i686 qemu-user python3)
  if(NOT package IN_LIST depends)
    string(APPEND problems "Depends lacks ${package}: ${step_out}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${DEB}:\n${problems}")
endif()

scratch_folder(scratch qk-kit-deb)
must_run("dpkg-deb -x" ${scratch} ${DPKG_DEB} -x ${DEB} ${scratch}/root)
set(prefix ${scratch}/root/usr)
foreach(file lib/cmake/QkPluginKit/QkPluginKitConfig.cmake lib/qk/i386-linux/libhost_interface.a
             lib/qk/i686-windows/libhost_interface_no_exceptions.a bin/modhost bin/modhost-i386
             share/qk/examples/counter/CMakeLists.txt share/doc/qk-plugin-kit/api/index.html
             share/doc/qk-plugin-kit/api/validator_checks.html share/doc/qk-plugin-kit/README)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the package has no usr/${file}")
  endif()
endforeach()
# The kit's libraries are installed as built, with their debug information:
# the x86-64 layer library holds the native build's objects and names the
# kit's copy of the sources. Not its bytes: those change with every rebuild
# of the layer, the package only when tools/package-kit.sh runs again.
set(packaged_library ${prefix}/lib/qk/x86_64-linux/libhost_interface.a)
expect_debug_info_of_kit(${packaged_library})
find_program(AR ar REQUIRED)
must_run("ar t of the package's layer library" ${scratch} ${AR} t ${packaged_library})
set(packaged_members "${step_out}")
must_run("ar t of the native build's layer library" ${scratch} ${AR} t ${NATIVE_LIBRARY})
if(NOT packaged_members STREQUAL step_out)
  message(FATAL_ERROR "the package's x86-64 layer library holds other objects than the native "
                      "build's (bash tools/package-kit.sh makes the package again):\n"
                      "${packaged_members}\nthe build's:\n${step_out}")
endif()

must_run("qk-new-plugin" ${scratch} ${prefix}/bin/qk-new-plugin Gate ${scratch}/gate)
set(environment ${CMAKE_COMMAND} -E env CMAKE_PREFIX_PATH=${prefix})
must_run("configuring win32" ${scratch}/gate ${environment} ${CMAKE_COMMAND} --preset win32)
must_run("the native workflow" ${scratch}/gate ${environment} ${CMAKE_COMMAND} --workflow --preset native)
if(NOT step_out MATCHES "100% tests passed, 0 tests failed out of 2")
  message(FATAL_ERROR "the native workflow did not pass its two tests:\n${step_out}")
endif()
file(REMOVE_RECURSE ${scratch})
