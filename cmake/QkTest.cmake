# Test helpers shared by every folder that has GoogleTest tests (tests/,
# tools/modhost/tests/). Included once, from the top level, when the Linux
# builds have testing on; it brings GoogleTest in first.
include(QkGoogleTest)

# qk_add_test(NAME source... [LIBS lib...] [DEPENDS target...]): one
# GoogleTest executable whose cases CTest runs (qk_add_gtest_cases). LIBS
# are linked privately, DEPENDS are built first (plug-ins the test loads at
# run time, never links). Every case sees QK_PLUGIN_DIR, the directory the
# build puts the plug-ins in, and QK_TEST_ENVIRONMENT.
function(qk_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${QK_TEST_PROGRAM_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM qk_test_headers)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  qk_set_warnings(${name})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(environment QK_PLUGIN_DIR=${CMAKE_BINARY_DIR}/plugins ${QK_TEST_ENVIRONMENT})
  qk_add_gtest_cases(${name} "${environment}")
endfunction()

# qk_add_gtest_cases(NAME ENVIRONMENT): CTest runs the GoogleTest executable
# NAME's cases, each with ENVIRONMENT. Natively each case is a test of its
# own, run in a process of its own, so that `ctest -R` picks one. Under an
# emulator (qemu-i386 in the 32-bit build) starting a process costs more than
# most cases take, so the program runs once, every case in that one process,
# as test NAME (`NAME --gtest_filter=...` under qemu-i386 runs some).
function(qk_add_gtest_cases name environment)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  # The cases exist only once CTest has listed them, and a list of several
  # variables does not pass through gtest_discover_tests' PROPERTIES: a file
  # that CTest includes after the listing gives each case its environment
  # (QK_TEST_ENVIRONMENT: the sanitizer options of the sanitized builds).
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_file}
       "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
