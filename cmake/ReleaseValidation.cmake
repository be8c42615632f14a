# Run by CPack before it makes a release archive (CPACK_PRE_BUILD_SCRIPTS,
# set by qk_add_release_package in PluginRelease.cmake), once the release's
# files are staged: each plug-in DLL among them must pass
# `modhost validate --strict` (warnings fail), run by the kit's modhost on
# the staged file, and its qk_add_plugin texts must hold no placeholder of
# the template. Otherwise the archive is not made, and the message names the
# plug-in and each check that did not pass, with modhost's report.
#
# From CPack: CPACK_TEMPORARY_DIRECTORY (the staged files),
# CPACK_QK_MODHOST (the command that runs the kit's modhost on a DLL),
# CPACK_QK_VALIDATE_OPTIONS (what validate is given on an author's plug-in),
# CPACK_QK_PLUGIN_FILES (the DLLs' names), CPACK_QK_PLACEHOLDER_TEXTS (a line
# for each text that still holds a placeholder).
set(refusals "")
foreach(text IN LISTS CPACK_QK_PLACEHOLDER_TEXTS)
  string(APPEND refusals "${text}\n")
endforeach()
foreach(file IN LISTS CPACK_QK_PLUGIN_FILES)
  file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*/${file}" "${CPACK_TEMPORARY_DIRECTORY}/${file}")
  if(NOT staged)
    string(APPEND refusals "${file}: not among the staged files in ${CPACK_TEMPORARY_DIRECTORY}\n")
    continue()
  endif()
  list(GET staged 0 staged)
  message(STATUS "modhost validate --strict ${file}")
  execute_process(COMMAND ${CPACK_QK_MODHOST} validate --strict --only-failed ${staged}
                          ${CPACK_QK_VALIDATE_OPTIONS}
                  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  if(result EQUAL 0)
    continue()
  endif()
  # The report's result lines: "WARNING  placeholder-texts", "FAILED  ...".
  string(REGEX MATCHALL "(^|\n)(FAILED|CRASHED|WARNING) +[a-z0-9-]+" lines "${report}")
  set(checks "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE " +" " " line "${line}")
    string(REGEX REPLACE "^([A-Z]+) (.*)$" "\\2 (\\1)" line "${line}")
    list(APPEND checks "${line}")
  endforeach()
  list(JOIN checks ", " checks)
  if(checks STREQUAL "")
    set(checks "modhost ended with ${result}")
  endif()
  string(APPEND refusals "${file}: modhost validate --strict did not pass it: ${checks}\n"
                         "${report}${errors}\n")
endforeach()
# The refusals as written (a message of FATAL_ERROR would wrap their lines),
# then the error that stops CPack.
if(refusals)
  message(NOTICE "${refusals}Fix each of these (`modhost validate --list --markdown` says what each "
                 "check asks), then make the package again.")
  message(FATAL_ERROR "the release archive was not made: a released plug-in must pass modhost "
                      "validate --strict, warnings included, as said above")
endif()
