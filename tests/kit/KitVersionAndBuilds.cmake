# cmake -DBUILD_DIR=<win32 build> -DVERSION=<version> -DGENERATOR=<generator>
#       -DMAKE_PROGRAM=<its program> -P KitVersionAndBuilds.cmake
#
# What find_package(QkPluginKit <version> CONFIG) makes of an installed kit,
# configure only (a few seconds): the kit's major number, or its version in
# full, is found; the major numbers below and above it are refused, with
# find_package's line naming the version asked for and the kit's; and a kit
# without the libraries of the build being configured stops the
# configuration with the kit's line that names the build, not with CMake's
# check of an imported file or a compile that misses the layer. The kit is
# installed from the win32 build alone (its component kit is the layer: no
# other build is needed), then configured for 32-bit Windows with its own
# toolchain file, and for this machine, whose libraries it lacks (which also
# shows that a kit installed from a 32-bit build serves a 64-bit project);
# last with its win32 libraries removed.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KitSupport.cmake)
scratch_folder(scratch qk-kit-version)
install_kit(${scratch}/kit ${BUILD_DIR})
set(package_dir ${scratch}/kit/lib/cmake/QkPluginKit)
set(windows -DCMAKE_TOOLCHAIN_FILE=${package_dir}/toolchain-mingw-i686.cmake)

file(WRITE ${scratch}/project/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(AsksForTheKit LANGUAGES CXX)
find_package(QkPluginKit ${ASKED} CONFIG REQUIRED)
message(STATUS "QkPluginKit ${QkPluginKit_VERSION} found")
]=])

# configure(ASKED options...): configures the project, asking for the kit's
# version ASKED, into a folder of its own. Sets configure_code and
# configure_out (its output, each run of spaces and line breaks made one
# space: CMake wraps its messages wherever a line grows long).
set(run 0)
function(configure asked)
  math(EXPR run "${run} + 1")
  set(run ${run} PARENT_SCOPE)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${scratch}/project -B ${scratch}/build-${run}
                          -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DASKED=${asked}
                          -DQkPluginKit_DIR=${package_dir} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  set(configure_code ${code} PARENT_SCOPE)
  set(configure_out "${out}" PARENT_SCOPE)
endfunction()

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
math(EXPR below "${major} - 1")
math(EXPR above "${major} + 1")
foreach(asked_answer "${major}|found" "${VERSION}|found" "${below}|refused" "${above}|refused")
  string(REPLACE "|" ";" asked_answer "${asked_answer}")
  list(GET asked_answer 0 asked)
  list(GET asked_answer 1 answer)
  configure(${asked} ${windows})
  if(answer STREQUAL "found")
    if(NOT configure_code EQUAL 0 OR NOT configure_out MATCHES "QkPluginKit ${VERSION} found")
      message(FATAL_ERROR "kit ${VERSION} was not found for find_package(QkPluginKit ${asked}):\n"
                          "${configure_out}")
    endif()
  elseif(configure_code EQUAL 0
         OR NOT configure_out MATCHES "compatible with requested version \"${asked}\""
         OR NOT configure_out MATCHES "QkPluginKitConfig[.]cmake, version: ${VERSION}")
    message(FATAL_ERROR "kit ${VERSION} was not refused, naming both versions, for "
                        "find_package(QkPluginKit ${asked}):\n${configure_out}")
  endif()
endforeach()

foreach(build_options "x86_64-linux|" "i686-windows|${windows}")
  string(REPLACE "|" ";" build_options "${build_options}")
  list(GET build_options 0 build)
  list(SUBLIST build_options 1 -1 options)
  if(build STREQUAL "i686-windows")
    file(REMOVE_RECURSE ${scratch}/kit/lib/qk/i686-windows)
  endif()
  configure(${major} ${options})
  if(configure_code EQUAL 0
     OR NOT configure_out MATCHES "the kit has no libraries for this build [(]${build}[)]")
    message(FATAL_ERROR "a kit without the libraries of ${build} did not say so when a project "
                        "for ${build} was configured:\n${configure_out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
