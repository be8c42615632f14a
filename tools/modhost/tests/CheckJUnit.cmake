# Writes JUnit reports of modhost validate over test plug-ins of every
# outcome, with and without --strict, and has check_junit.py check them.
# Set: COMMAND (emulator and modhost), PLUGINS, OUT_DIR, PYTHON, CHECKER.
foreach(mode plain strict)
  set(report ${OUT_DIR}/junit-${mode}.xml)
  set(extra "")
  if(mode STREQUAL strict)
    set(extra --strict)
  endif()
  file(REMOVE ${report})
  execute_process(COMMAND ${COMMAND} validate ${PLUGINS} ${extra} --junit ${report} --seed 1
    RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # A file among the plug-ins that is not one makes the run's exit code 2.
  if(NOT exit_code EQUAL 2 OR NOT EXISTS ${report})
    message(FATAL_ERROR "modhost validate --junit ${mode}: exit ${exit_code}\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${PYTHON} ${CHECKER} ${OUT_DIR}/junit-plain.xml ${OUT_DIR}/junit-strict.xml
  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "the JUnit report does not hold:\n${out}${err}")
endif()
