# A plug-in made by tools/new-plugin.sh in a scratch copy of the tree: its
# files are formatted, the copy configures and builds with it, modhost validate passes on it, and its
# generated script test and validate test pass. A second run with the same
# name is refused.
include(${CMAKE_CURRENT_LIST_DIR}/CopyTree.cmake)
copy_source_tree(${SOURCE_DIR} ${SCRATCH_DIR})

function(step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SCRATCH_DIR}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${exit_code}):\n${out}\n${err}")
  endif()
  set(step_out "${out}" PARENT_SCOPE)
endfunction()

run_new_plugin(${SCRATCH_DIR} created Gate_2)
if(NOT created_exit EQUAL 0 OR NOT created_err STREQUAL "")
  message(FATAL_ERROR "new-plugin.sh Gate_2: exit ${created_exit}\n${created_err}")
endif()
foreach(file CMakeLists.txt Gate_2.cpp Gate_2Gui.h Gate_2Gui.cpp Gate_2.script Gate_2.run.txt)
  if(NOT EXISTS ${SCRATCH_DIR}/gate_2/${file})
    message(FATAL_ERROR "gate_2/${file} was not created")
  endif()
endforeach()
file(STRINGS ${SCRATCH_DIR}/plugins.cmake last_lines REGEX "gate_2")
if(NOT last_lines STREQUAL "add_subdirectory(gate_2)")
  message(FATAL_ERROR "plugins.cmake does not add gate_2: ${last_lines}")
endif()

# The new files are in the project's format, so they pass its format check.
find_program(CLANG_FORMAT clang-format REQUIRED)
file(GLOB sources ${SCRATCH_DIR}/gate_2/*.cpp ${SCRATCH_DIR}/gate_2/*.h)
step("the format check" ${CLANG_FORMAT} --dry-run --Werror ${sources})

run_new_plugin(${SCRATCH_DIR} again gate_2)
if(NOT again_exit EQUAL 2)
  message(FATAL_ERROR "a second gate_2 was not refused (exit ${again_exit})")
endif()

step("configuring the copy" ${CMAKE_COMMAND} --preset native)
step("building Gate_2 and modhost" ${CMAKE_COMMAND} --build build/native --target Gate_2 modhost)
step("modhost validate" build/native/bin/modhost validate build/native/plugins/Gate_2.so)
step("its tests" ${CMAKE_CTEST_COMMAND} --test-dir build/native --no-tests=error
     -R "^modhost\\.(validate|run)\\.Gate_2$")
if(NOT step_out MATCHES "0 tests failed out of 2")
  message(FATAL_ERROR "expected its two tests to run and pass:\n${step_out}")
endif()
