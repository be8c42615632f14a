# cmake -DSOURCE_DIR=<tree> -DBUILD_DIRS=<native;linux-i386;win32 builds> -P KitFromOutside.cmake
#
# The kit as an author uses it, outside this tree: installed from this tree's
# builds into a scratch prefix, which is then moved (nothing installed may
# point back); a project made by the kit's qk-new-plugin in a scratch folder;
# its native and win32 workflows (configure, build, test: modhost validate on
# the .so, on the DLL through the 32-bit modhost's loader, and the script
# test) with nothing but its presets to find the kit (qk-new-plugin writes
# the prefix there), warnings not made errors; and no path of
# this tree or its builds in the project's CMake caches, compile commands or
# the kit's own files; and the release the win32 build packs (the DLL with
# its version resource, README.txt, SHA256SUMS.txt that sha256sum -c
# accepts).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KitSupport.cmake)
scratch_folder(scratch qk-kit-outside)
install_kit(${scratch}/staged ${BUILD_DIRS})
file(RENAME ${scratch}/staged ${scratch}/kit)
set(prefix ${scratch}/kit)

file(REAL_PATH ${SOURCE_DIR} real_source_dir)
set(tree_paths ${SOURCE_DIR} ${real_source_dir} ${BUILD_DIRS})
file(GLOB_RECURSE kit_texts ${prefix}/lib/cmake/* ${prefix}/share/qk/* ${prefix}/bin/qk-new-plugin)
foreach(file IN LISTS kit_texts)
  expect_no_path_of(${file} ${tree_paths})
endforeach()

# qk-new-plugin refuses what tools/new-plugin.sh refuses (the same checks),
# and a folder that holds something, with exit code 2 and nothing written.
file(WRITE ${scratch}/taken/file.txt "")
foreach(words "1Gate" "Ga__te" "Test" "--runtime;slim;Gate" "Gate;${scratch}/taken" "")
  execute_process(COMMAND ${prefix}/bin/qk-new-plugin ${words} WORKING_DIRECTORY ${scratch}
                  RESULT_VARIABLE exit_code OUTPUT_QUIET ERROR_VARIABLE err)
  file(GLOB entries RELATIVE ${scratch} ${scratch}/* ${scratch}/.*)
  if(NOT exit_code EQUAL 2 OR NOT err MATCHES "^qk-new-plugin: [^\n]+\n$" OR NOT entries STREQUAL "kit;taken")
    message(FATAL_ERROR "qk-new-plugin '${words}': exit ${exit_code}, ${err}, left: ${entries}")
  endif()
endforeach()

must_run("qk-new-plugin" ${scratch} ${prefix}/bin/qk-new-plugin Gate ${scratch}/gate)
set(project ${scratch}/gate)
foreach(preset_and_tests "native|modhost.validate.Gate;modhost.run.Gate"
                         "win32|modhost.dll.validate.Gate;modhost.dll.run.Gate")
  string(REPLACE "|" ";" preset_and_tests "${preset_and_tests}")
  list(POP_FRONT preset_and_tests preset)
  string(TIMESTAMP started "%s")
  must_run("the ${preset} workflow" ${project} ${CMAKE_COMMAND} --workflow --preset ${preset})
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "the ${preset} workflow took ${seconds} s")
  foreach(test IN LISTS preset_and_tests)
    if(NOT step_out MATCHES "Test +#[0-9]+: ${test} [.]+ +Passed")
      message(FATAL_ERROR "the ${preset} workflow did not pass ${test}:\n${step_out}")
    endif()
  endforeach()
  foreach(file CMakeCache.txt compile_commands.json)
    expect_no_path_of(${project}/build/${preset}/${file} ${tree_paths})
  endforeach()
  # An author's warnings stay warnings unless QK_WERROR=ON asks otherwise: a
  # newer compiler's new warning must not stop the build.
  file(READ ${project}/build/${preset}/compile_commands.json commands)
  if(commands MATCHES "-Werror")
    message(FATAL_ERROR "the ${preset} build makes warnings errors without QK_WERROR=ON")
  endif()
endforeach()
if(NOT EXISTS ${project}/build/win32/plugins/Gate.dll)
  message(FATAL_ERROR "the win32 workflow made no build/win32/plugins/Gate.dll")
endif()
# Its version resource holds the project's version and the display name.
find_program(PYTHON3 python3 REQUIRED)
must_run("the DLL's version resource" ${project} ${PYTHON3} ${SOURCE_DIR}/tools/check_plugin_pe.py
         --version-resource "QK Gate" 1.0 ${project}/build/win32/plugins/Gate.dll)

# The release: the DLL, README.txt and SHA256SUMS.txt in a ZIP named after
# the project and its version, whose checksums sha256sum -c accepts.
must_run("the package target" ${project} ${CMAKE_COMMAND} --build --preset win32 --target package)
set(release Gate-1.0-win32)
must_run("listing the release" ${project} ${CMAKE_COMMAND} -E tar tf build/win32/${release}.zip)
string(REGEX REPLACE "\n$" "" listed "${step_out}")
string(REPLACE "\n" ";" listed "${listed}")
list(FILTER listed EXCLUDE REGEX "/$")
list(SORT listed)
set(wanted ${release}/Gate.dll ${release}/README.txt ${release}/SHA256SUMS.txt)
if(NOT listed STREQUAL wanted)
  message(FATAL_ERROR "the release holds [${listed}], not [${wanted}]")
endif()
file(MAKE_DIRECTORY ${scratch}/unpacked)
must_run("unpacking the release" ${scratch}/unpacked ${CMAKE_COMMAND} -E tar xf ${project}/build/win32/${release}.zip)
must_run("sha256sum -c" ${scratch}/unpacked/${release} sha256sum -c SHA256SUMS.txt)
file(READ ${scratch}/unpacked/${release}/README.txt readme)
if(NOT readme MATCHES "^Gate 1.0\n" OR NOT readme MATCHES "copy Gate.dll into")
  message(FATAL_ERROR "the release's README.txt does not name Gate 1.0 and how to install it:\n${readme}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${project}/build/win32/plugins/Gate.dll
                        ${scratch}/unpacked/${release}/Gate.dll RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the release's Gate.dll is not the one the build made")
endif()
file(REMOVE_RECURSE ${scratch})
