# Prepares a Doxygen run of the API reference (cmake -P), before doxygen reads
# OUTPUT_DIR/Doxyfile:
# - checks that every public header carries a `/// \file` description:
#   Doxygen checks the declarations of a header only when the header itself
#   is documented, so a header without one would escape the reference;
# - writes OUTPUT_DIR/checks.md, the page of the validator's checks, from
#   what MODHOST prints (`modhost validate --list --markdown`): the page and
#   the program read one table, so they cannot differ;
# - writes OUTPUT_DIR/Doxyfile from Doxyfile.in.
# Takes SOURCE_DIR (the project root), OUTPUT_DIR, PROJECT_VERSION and
# MODHOST (the program).
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR OUTPUT_DIR PROJECT_VERSION MODHOST)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PrepareApiReference.cmake needs -D${variable}=...")
  endif()
endforeach()
set(API_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(API_SOURCE_DIR ${SOURCE_DIR})
set(API_OUTPUT_DIR ${OUTPUT_DIR})
set(API_CHECKS_PAGE ${OUTPUT_DIR}/checks.md)

file(GLOB headers ${SOURCE_DIR}/host_interface/include/qk/*.h ${SOURCE_DIR}/host_interface/binary/include/qk/binary/*.h)
set(undescribed "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} file_commands REGEX "^/// \\\\file$")
  if(NOT file_commands)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${header})
    list(APPEND undescribed ${name})
  endif()
endforeach()
if(undescribed)
  list(JOIN undescribed "\n  " undescribed)
  message(FATAL_ERROR "API reference: these public headers have no `/// \\file` description, so "
                      "their declarations would not be checked:\n  ${undescribed}")
endif()

execute_process(COMMAND ${MODHOST} validate --list --markdown RESULT_VARIABLE result
                OUTPUT_VARIABLE checks ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "API reference: ${MODHOST} validate --list --markdown failed (${result}): ${error}")
endif()
file(WRITE ${API_CHECKS_PAGE} [[
The validator's checks {#validator_checks}
======================

`modhost validate PLUGIN` runs these checks, in this order, each in a
process of its own with a timeout (5 s, `--timeout`); `--include` and
`--exclude` choose among them by name or wildcard (`dsp-*`). Each gives
PASSED, WARNING (legal, but it looks like an authoring mistake; `--strict`
makes it fail the run), FAILED, CRASHED (the process running it died: a
crash of the plug-in) or SKIPPED (it does not apply, or the plug-in lacks
an export it needs). A failure's lines name what went wrong: the operation,
the pin, the value, the calls before it. An exception the plug-in's layer
stopped fails every check it happened in.

This page is what `modhost validate --list --markdown` prints, made from
the program at the kit's build: `modhost validate --list` gives the same
checks a line each.

]] "${checks}")
configure_file(${API_PAGE_DIR}/Doxyfile.in ${OUTPUT_DIR}/Doxyfile @ONLY)
