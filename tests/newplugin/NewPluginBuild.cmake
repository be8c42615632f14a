# A plug-in made by tools/new-plugin.sh in a scratch copy of the tree: its
# files are formatted, registered in plugins.cmake, and built without
# exceptions by default; its folder builds against the kit installed from
# this build (the same qk_add_plugin, the kit's imported layer), modhost
# validate passes on it, and its generated script test and validate test
# pass. A second run with the same name is refused; --runtime full asks for
# the whole runtime.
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
foreach(file CMakeLists.txt Gate_2.cpp Gate_2Pins.h Gate_2Gui.h Gate_2Gui.cpp Gate_2.script
             Gate_2.run.txt)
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

file(READ ${SCRATCH_DIR}/gate_2/CMakeLists.txt plugin_lists)
if(NOT plugin_lists MATCHES "qk_add_plugin\\(Gate_2 RUNTIME NO_EXCEPTIONS ")
  message(FATAL_ERROR "Gate_2 is not built without exceptions:\n${plugin_lists}")
endif()
run_new_plugin(${SCRATCH_DIR} full --runtime full Gate_3)
file(READ ${SCRATCH_DIR}/gate_3/CMakeLists.txt plugin_lists)
if(NOT full_exit EQUAL 0 OR NOT plugin_lists MATCHES "qk_add_plugin\\(Gate_3 RUNTIME FULL ")
  message(FATAL_ERROR "--runtime full Gate_3: exit ${full_exit}\n${full_err}\n${plugin_lists}")
endif()

# The kit of this build, and a project that finds it and adds the folder.
set(kit ${SCRATCH_DIR}/kit)
file(REMOVE_RECURSE ${kit})
step("installing the kit" ${CMAKE_COMMAND} --install ${BUILD_DIR} --component kit --prefix ${kit})
set(project ${SCRATCH_DIR}/outside)
file(MAKE_DIRECTORY ${project})
file(WRITE ${project}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(Outside VERSION 1.0 LANGUAGES CXX)\n"
  "find_package(QkPluginKit CONFIG REQUIRED)\n"
  "enable_testing()\n"
  "add_subdirectory(${SCRATCH_DIR}/gate_2 gate_2)\n")
# With warnings as errors, as an author may ask: the template's code has none.
step("configuring against the kit" ${CMAKE_COMMAND} -G Ninja -S ${project} -B ${project}/build
     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH=${kit} -DQK_WERROR=ON)
step("building Gate_2" ${CMAKE_COMMAND} --build ${project}/build)
step("modhost validate" ${kit}/bin/modhost validate ${project}/build/plugins/Gate_2.so)
# The template's texts in angle brackets are for the author to replace:
# validate warns of each one left, which --strict makes a failure.
set(placeholder_warnings [[
WARNING  placeholder-texts
 +aboutText holds "<what it does, in one line>", a placeholder of the plug-in template: write the plug-in's own text there, in its module definition
 +aboutText holds "<your name>", a placeholder of the plug-in template: [^
]+
 +aboutText holds "<your web address>", a placeholder of the plug-in template: [^
]+
]])
if(NOT step_out MATCHES "${placeholder_warnings}")
  message(FATAL_ERROR "modhost validate does not warn of the template's placeholders:\n${step_out}")
endif()
execute_process(COMMAND ${kit}/bin/modhost validate --strict --include placeholder-texts
                        ${project}/build/plugins/Gate_2.so
                RESULT_VARIABLE strict_exit OUTPUT_VARIABLE strict_out)
if(NOT strict_exit EQUAL 1 OR NOT strict_out MATCHES "result: FAILED")
  message(FATAL_ERROR "validate --strict passes the template's placeholders (exit ${strict_exit}):\n${strict_out}")
endif()
# Its own texts in their place, and the version of the project (1.0 above)
# in the about text.
file(READ ${SCRATCH_DIR}/gate_2/Gate_2.cpp definition)
string(REPLACE "<what it does, in one line>" "opens while the level is high" definition "${definition}")
string(REPLACE "<your name>" "Ada Author" definition "${definition}")
string(REPLACE "<your web address>" "https://ada.example/" definition "${definition}")
file(WRITE ${SCRATCH_DIR}/gate_2/Gate_2.cpp "${definition}")
step("building the edited Gate_2" ${CMAKE_COMMAND} --build ${project}/build)
step("modhost validate --strict" ${kit}/bin/modhost validate --strict --include placeholder-texts,description
     ${project}/build/plugins/Gate_2.so)
step("modhost describe" ${kit}/bin/modhost describe ${project}/build/plugins/Gate_2.so)
if(NOT step_out MATCHES "about +Gate_2: opens while the level is high\n +version 1.0\n +by Ada Author\n\n +https://ada.example/\n")
  message(FATAL_ERROR "the edited about text is not as written:\n${step_out}")
endif()
step("its tests" ${CMAKE_CTEST_COMMAND} --test-dir ${project}/build --no-tests=error
     -R "^modhost\\.(validate|run)\\.Gate_2$")
if(NOT step_out MATCHES "0 tests failed out of 2")
  message(FATAL_ERROR "expected its two tests to run and pass:\n${step_out}")
endif()
