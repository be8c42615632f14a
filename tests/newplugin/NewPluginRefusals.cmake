# Each bad or taken name gets exit code 2, one line on standard error that
# says why, and leaves the tree exactly as it was; --help answers 0, and a
# name of 40 characters, the longest, is taken.
include(${CMAKE_CURRENT_LIST_DIR}/CopyTree.cmake)
copy_source_tree(${SOURCE_DIR} ${SCRATCH_DIR})

function(snapshot tree out_var)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  file(SHA256 ${tree}/plugins.cmake list_hash)
  set(${out_var} "${files};${list_hash}" PARENT_SCOPE)
endfunction()
snapshot(${SCRATCH_DIR} before)

set(problems "")
# name|what the line says. The empty name and a name with a space are
# written with placeholders (EMPTY, SPACE, NEWLINE, SEMICOLON) and put back below.
set(cases
  "EMPTY|give one NAME"
  "1Gate|is not a valid name"
  "_Gate|is not a valid name"
  "Gate_|is not a valid name"
  "Ga__te|is not a valid name"
  "Ga-te|is not a valid name"
  "GaSPACEte|is not a valid name"
  "Gäte|is not a valid name"
  "GateSEMICOLONrm|is not a valid name"
  "G1234567890123456789012345678901234567890|is too long"
  "Tarvolane|is taken: the project has tarvolane at its root"
  "MORVESSA|is taken: the project has morvessa at its root"
  "Threshold|is taken: the build has a target Threshold"
  "Tests|is taken: the project has tests at its root"
  "Host_Interface|is taken: the project has host_interface at its root"
  "modhost|is taken: the build has a target modhost"
  "Plugin_Fuzzer|is taken: the build has a target plugin_fuzzer"
  "Test|is taken: CMake keeps the target name test"
  "LineNEWLINEBreak|is not a valid name")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 reason)
  string(REPLACE "EMPTY" "" name "${name}")
  string(REPLACE "SPACE" " " name "${name}")
  string(REPLACE "NEWLINE" "\n" name "${name}")
  string(REPLACE "SEMICOLON" "\\;" name "${name}")
  run_new_plugin(${SCRATCH_DIR} result "${name}")
  string(REGEX MATCHALL "\n" line_ends "${result_err}")
  list(LENGTH line_ends lines)
  if(NOT result_exit EQUAL 2 OR NOT lines EQUAL 1 OR NOT result_err MATCHES "^new-plugin: .*${reason}")
    string(APPEND problems "'${name}': exit ${result_exit}, standard error:\n${result_err}"
                           "expected exit 2 and one line with: ${reason}\n")
  endif()
  snapshot(${SCRATCH_DIR} after)
  if(NOT after STREQUAL before)
    string(APPEND problems "'${name}': the tree changed\n")
    copy_source_tree(${SOURCE_DIR} ${SCRATCH_DIR})
  endif()
endforeach()

# Wrong words around a good name: exit 2, and the tree as it was.
foreach(words "Two;Names" "--runtime;slim;Gate" "--runtime" "--runtime;full")
  run_new_plugin(${SCRATCH_DIR} result ${words})
  snapshot(${SCRATCH_DIR} after)
  if(NOT result_exit EQUAL 2 OR NOT after STREQUAL before)
    string(APPEND problems "'${words}': exit ${result_exit}, expected 2 and no change\n")
  endif()
endforeach()
run_new_plugin(${SCRATCH_DIR} result --help)
if(NOT result_exit EQUAL 0 OR NOT result_out MATCHES "^usage: bash tools/new-plugin.sh \\[--runtime no-exceptions\\|full\\] NAME")
  string(APPEND problems "--help: exit ${result_exit}, standard output:\n${result_out}\n")
endif()

# The longest name taken, 40 characters, is the last case: it changes the tree.
set(longest G123456789012345678901234567890123456789)
run_new_plugin(${SCRATCH_DIR} result ${longest})
string(TOLOWER ${longest} folder)
if(NOT result_exit EQUAL 0 OR NOT EXISTS ${SCRATCH_DIR}/${folder}/${longest}.cpp)
  string(APPEND problems "'${longest}' (40 characters): exit ${result_exit}, expected 0 and its folder\n"
                         "${result_err}")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
