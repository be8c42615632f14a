# The checks that run our own host, modhost, on a plug-in's file: validate,
# and its script test where it has one. This tree's modhost tests register
# them for every registered plug-in and every build's file of it
# (tools/modhost/tests); in an author's project qk_add_plugin registers them
# itself, run by the kit's modhost. Each test runs modhost once through the
# runner RunModhost.cmake (in the tree beside modhost's tests, in the kit
# beside this file), from a case file written here.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/KitBuild.cmake)

# qk_add_plugin_check(NAME FILE file KIND so|dll MODHOST word... RUNNER file
#                     [PASSED regex] [BUILT_ELSEWHERE] [ENVIRONMENT var=value...]
#                     [VALIDATE_OPTIONS option...]):
#   modhost.[dll.]validate.NAME  `modhost validate FILE` exits 0 (and prints
#                                something matching PASSED, if given); with
#                                VALIDATE_OPTIONS after the file
#   modhost.[dll.]run.NAME       `modhost run FILE --script SCRIPT` prints
#                                EXPECTED (qk_add_plugin_script_test), if NAME has a script
# MODHOST is the command that runs modhost (an emulator first, if it needs
# one). BUILT_ELSEWHERE: FILE comes from another build, and the test says so
# when that build has not made it.
function(qk_add_plugin_check name)
  cmake_parse_arguments(ARG "BUILT_ELSEWHERE" "FILE;KIND;RUNNER;PASSED" "MODHOST;ENVIRONMENT;VALIDATE_OPTIONS" ${ARGN})
  set(prefix "")
  if(ARG_KIND STREQUAL "dll")
    set(prefix dll.)
  endif()
  set(common "")
  _qk_case_list(common COMMAND ${ARG_MODHOST})
  _qk_case_list(common EXPECT_EXIT 0)
  if(ARG_BUILT_ELSEWHERE)
    _qk_case_list(common WIN32_BUILT_FILE ${ARG_FILE})
  endif()

  set(validate "${common}")
  _qk_case_list(validate ARGS validate ${ARG_FILE} ${ARG_VALIDATE_OPTIONS})
  if(ARG_PASSED)
    _qk_case_list(validate STDOUT_MATCHES ${ARG_PASSED})
  endif()
  _qk_add_modhost_case(${prefix}validate.${name} "${validate}" ${ARG_RUNNER} "${ARG_ENVIRONMENT}")

  get_target_property(script ${name} QK_RUN_SCRIPT)
  get_target_property(expected ${name} QK_RUN_EXPECTED)
  if(script)
    set(run "${common}")
    _qk_case_list(run ARGS run ${ARG_FILE} --script ${script})
    _qk_case_list(run STDOUT_FILE ${expected})
    _qk_add_modhost_case(${prefix}run.${name} "${run}" ${ARG_RUNNER} "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# Appends `set(VARIABLE [==[item]==]...)` to the case text in out_var.
function(_qk_case_list out_var variable)
  set(text "set(${variable}")
  foreach(item IN LISTS ARGN)
    string(APPEND text " [==[${item}]==]")
  endforeach()
  set(${out_var} "${${out_var}}${text})\n" PARENT_SCOPE)
endfunction()

function(_qk_add_modhost_case test case runner environment)
  set(case_file ${CMAKE_CURRENT_BINARY_DIR}/modhost-cases/${test}.cmake)
  file(GENERATE OUTPUT ${case_file} CONTENT "${case}")
  add_test(NAME modhost.${test} COMMAND ${CMAKE_COMMAND} -DCASE=${case_file} -P ${runner})
  if(environment)
    set_tests_properties(modhost.${test} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# What modhost validate is given on an author's plug-in, in its checks and
# before its release: QK, the vendor of the kit's own plug-ins, is not the
# author's (the placeholder-texts check warns of a name that begins with it).
set(QK_AUTHOR_VALIDATE_OPTIONS --reserved-vendor QK)

# An author's plug-in, checked by the kit's modhost (QkPluginKitConfig.cmake
# sets the global properties QK_KIT_MODHOST, the command for this build's
# files, and QK_KIT_RUNNER). Called by qk_add_plugin once the project's top
# folder is read.
function(_qk_add_kit_plugin_checks name)
  get_property(modhost GLOBAL PROPERTY QK_KIT_MODHOST)
  get_property(runner GLOBAL PROPERTY QK_KIT_RUNNER)
  set(kind so)
  if(WIN32)
    set(kind dll)
  endif()
  _qk_sanitizer_preload(modhost ${modhost})
  qk_add_plugin_check(${name} FILE $<TARGET_FILE:${name}> KIND ${kind} MODHOST ${modhost} RUNNER ${runner}
                      VALIDATE_OPTIONS ${QK_AUTHOR_VALIDATE_OPTIONS})
endfunction()

# A plug-in built under AddressSanitizer (QK_SANITIZE, Plugin.cmake) needs
# the sanitizer's runtime loaded before anything else in the process that
# loads it, and the kit's modhost is not built with it: the command that
# runs modhost becomes `cmake -E env LD_PRELOAD=<the compiler's libasan>
# ASAN_OPTIONS=... modhost`, so that only modhost gets it (not CTest, nor the
# runner). Any finding ends modhost with the sanitizer's report; the
# sanitizer's segfault handler is off, so that a crash is reported by modhost
# as in the plain builds.
set(_QK_SANITIZER_OPTIONS ASAN_OPTIONS=detect_leaks=1:handle_segv=0 UBSAN_OPTIONS=print_stacktrace=1)
function(_qk_sanitizer_preload out_var)
  set(command ${ARGN})
  _qk_asan_runtime(runtime)
  if(runtime)
    set(command ${CMAKE_COMMAND} -E env LD_PRELOAD=${runtime} ${_QK_SANITIZER_OPTIONS} ${command})
  endif()
  set(${out_var} ${command} PARENT_SCOPE)
endfunction()

# The compiler's AddressSanitizer runtime when QK_SANITIZE asks for it, else
# nothing.
function(_qk_asan_runtime out_var)
  set(runtime "")
  if("address" IN_LIST QK_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime}" OR NOT EXISTS "${runtime}")
      message(FATAL_ERROR "QK_SANITIZE=${QK_SANITIZE}: ${CMAKE_CXX_COMPILER} names no AddressSanitizer "
                          "runtime to preload into modhost (-print-file-name=libasan.so: '${runtime}')")
    endif()
  endif()
  set(${out_var} ${runtime} PARENT_SCOPE)
endfunction()

# _qk_write_modhost_command(FILE modhost...): FILE, a shell script that runs
# the kit's modhost as this build's checks run it, with the arguments it is
# given: under qemu-i386 for the 32-bit builds, and for a build under
# AddressSanitizer with its runtime preloaded and its options set, so that
# `build/debug/modhost run build/debug/plugins/Gate.so ...` works as typed
# (the kit's modhost is not built with the sanitizer, whose runtime must
# come first in the process).
function(_qk_write_modhost_command file)
  _qk_sanitizer_preload(command ${ARGN})
  set(quoted "")
  foreach(word IN LISTS command)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND quoted " '${word}'")
  endforeach()
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT [=[
#!/bin/sh
# Written by the QK plug-in kit's package at configuration: the kit's modhost
# as this build's checks run it (modhost --help for its commands).
exec@quoted@ "$@"
]=])
  file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                 WORLD_READ WORLD_EXECUTE)
endfunction()

# _qk_write_gdb_script(FILE KIT_PREFIX DEBUG_ROOT): the lines gdb needs to
# debug a plug-in of this build in the kit's modhost
# (`gdb -x FILE --args modhost run ...`): where the layer's sources are (its
# debug information names them under DEBUG_ROOT, the Debian package's
# prefix), and, for a build under AddressSanitizer, its runtime and options
# for modhost alone (no shell started in between).
function(_qk_write_gdb_script file kit_prefix debug_root)
  set(text "# Written by the QK plug-in kit's package: gdb -x ${file} --args ${kit_prefix}/bin/modhost ...\n")
  string(APPEND text "set substitute-path ${debug_root}/share/qk/src ${kit_prefix}/share/qk/src\n")
  string(APPEND text "set substitute-path ${debug_root}/${QK_KIT_INCLUDE_DIR} ${kit_prefix}/${QK_KIT_INCLUDE_DIR}\n")
  _qk_asan_runtime(runtime)
  if(runtime)
    string(APPEND text "set startup-with-shell off\nset environment LD_PRELOAD ${runtime}\n")
    # LeakSanitizer does not work under a debugger (ptrace): leaks are the
    # tests' to find.
    string(APPEND text "set environment ASAN_OPTIONS detect_leaks=0:handle_segv=0\n"
                       "set environment UBSAN_OPTIONS print_stacktrace=1\n")
  endif()
  file(WRITE ${file} "${text}")
endfunction()
