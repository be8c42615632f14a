# The test programs' own code is compiled unoptimized (-O0), whatever the
# build type: the code under test (the layer, the plug-ins, modhost's
# library) keeps the build type's flags and the sanitizers, while optimizing
# GoogleTest's expanded assertions took most of the tests' compile time and
# bought nothing for suites that run in seconds.
set(QK_TEST_PROGRAM_OPTIONS -O0)

# GoogleTest for the Linux builds. The 32-bit build compiles it from the
# Debian source package with the same -m32 flags, as test program code; the
# native build uses the packaged libraries.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build defines the GTest:: aliases.
  foreach(library IN ITEMS gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE ${QK_TEST_PROGRAM_OPTIONS})
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The headers every test unit starts with, GoogleTest's above all, compiled
# once a build into a precompiled header that every test program reuses
# (qk_add_test): parsing them again in every unit took a good part of the
# tests' compile time.
add_library(qk_test_headers OBJECT ${CMAKE_CURRENT_LIST_DIR}/QkTestHeaders.cpp)
target_link_libraries(qk_test_headers PRIVATE GTest::gtest GTest::gmock)
target_precompile_headers(qk_test_headers PRIVATE
  <gmock/gmock.h> <gtest/gtest.h> <algorithm> <array> <cstdint> <cstring> <filesystem>
  <functional> <memory> <optional> <string> <string_view> <vector>)
qk_set_warnings(qk_test_headers)
# Compiled as the test programs are, position-independent for an executable
# (-fPIE, not a library's -fPIC): a header made otherwise is refused.
set_target_properties(qk_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(qk_test_headers PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE}
                                               ${QK_TEST_PROGRAM_OPTIONS})
