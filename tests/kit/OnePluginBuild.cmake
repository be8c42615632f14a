# cmake -DNINJA=<ninja> -DBUILD_DIR=<build> -DPLUGINS=<names> -P OnePluginBuild.cmake
#
# Building one plug-in (cmake --build --preset native --target NAME) builds
# it and what it links, and nothing else: of all the commands ninja would run
# for NAME from nothing, none makes a test, a tool, a benchmark, a fuzzer or
# another plug-in.
cmake_minimum_required(VERSION 3.25)
set(problems "")
foreach(plugin IN LISTS PLUGINS)
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t commands ${plugin}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE commands ERROR_VARIABLE err)
  if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "ninja -t commands ${plugin} failed:\n${err}")
  endif()
  string(REGEX MATCHALL " -o [^ ]+" outputs "${commands}")
  list(TRANSFORM outputs REPLACE "^ -o " "")
  foreach(output IN LISTS outputs)
    if(output MATCHES "^(tests|tools|bench|fuzz)/" OR
       (output MATCHES "^plugins/" AND NOT output MATCHES "^plugins/${plugin}\\.(so|dll)$"))
      string(APPEND problems "building ${plugin} makes ${output}\n")
    endif()
  endforeach()
  list(LENGTH outputs count)
  message(STATUS "${plugin}: ${count} steps")
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
