# cmake -DSOURCE_DIR=<tree> -DBUILD_DIRS=<native;linux-i386;win32 builds> -P KitFromOutside.cmake
#
# The kit as an author uses it, outside this tree: installed from this tree's
# builds into a scratch prefix, which is then moved (nothing installed may
# point back); a project made by the kit's qk-new-plugin in a scratch folder,
# and a copy of the installed example (qk-new-plugin --example counter).
# The project's native and win32 workflows and the example's native one
# (configure, build, test: modhost validate on the .so, on the DLL through
# the 32-bit modhost's loader, and the script test) with nothing but their
# presets to find the kit (qk-new-plugin writes the prefix there), warnings
# not made errors; and no path of this tree or its builds in their CMake
# caches, compile commands or the kit's own files. (The example's DLL is
# built and validated through the loader in this tree's win32 and
# linux-i386 builds.)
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
foreach(words "1Gate" "Ga__te" "Test" "--runtime;slim;Gate" "Gate;${scratch}/taken" ""
              "--example;nosuch" "--example;../kit" "--example;" "--example;counter;${scratch}/taken")
  execute_process(COMMAND ${prefix}/bin/qk-new-plugin ${words} WORKING_DIRECTORY ${scratch}
                  RESULT_VARIABLE exit_code OUTPUT_QUIET ERROR_VARIABLE err)
  file(GLOB entries RELATIVE ${scratch} ${scratch}/* ${scratch}/.*)
  if(NOT exit_code EQUAL 2 OR NOT err MATCHES "^qk-new-plugin: [^\n]+\n$" OR NOT entries STREQUAL "kit;taken")
    message(FATAL_ERROR "qk-new-plugin '${words}': exit ${exit_code}, ${err}, left: ${entries}")
  endif()
endforeach()

must_run("qk-new-plugin" ${scratch} ${prefix}/bin/qk-new-plugin Gate ${scratch}/gate)
# The installed example, copied with presets that name the moved kit: the
# guide's road from the package to a validated example.
must_run("qk-new-plugin --example" ${scratch} ${prefix}/bin/qk-new-plugin --example counter)
foreach(project_preset_and_tests "gate|native|modhost.validate.Gate;modhost.run.Gate"
                                 "gate|win32|modhost.dll.validate.Gate;modhost.dll.run.Gate"
                                 "counter|native|modhost.validate.Counter;modhost.run.Counter")
  string(REPLACE "|" ";" preset_and_tests "${project_preset_and_tests}")
  list(POP_FRONT preset_and_tests folder preset)
  set(project ${scratch}/${folder})
  string(TIMESTAMP started "%s")
  must_run("the ${preset} workflow" ${project} ${CMAKE_COMMAND} --workflow --preset ${preset})
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "the ${preset} workflow of ${folder} took ${seconds} s")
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
if(NOT EXISTS ${scratch}/gate/build/win32/plugins/Gate.dll)
  message(FATAL_ERROR "the win32 workflow made no build/win32/plugins/Gate.dll")
endif()
file(REMOVE_RECURSE ${scratch})
