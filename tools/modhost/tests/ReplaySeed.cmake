# Runs the stress check without a seed on a plug-in that it finds a fault
# in, takes the seed the failure prints, and runs the command it prints, as
# a shell reads it: the same operations must fail the same way. The plug-in
# is a copy at a path with spaces and characters a shell treats specially,
# which the printed command must quote. Set: COMMAND (emulator and modhost),
# PLUGIN, WORK_DIR.
set(folder "${WORK_DIR}/a folder; with 'quotes' & \$signs")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE ${PLUGIN} "${folder}/it's a (plug-in).so")
set(plugin "${folder}/it's a (plug-in).so")
execute_process(COMMAND ${COMMAND} validate "${plugin}" --include stress
  RESULT_VARIABLE first_exit OUTPUT_VARIABLE first ERROR_VARIABLE first_err)
if(NOT first_exit EQUAL 1 OR NOT first MATCHES "seed ([0-9]+): modhost (validate [^\n]* --include stress --seed ([0-9]+)) replays it")
  message(FATAL_ERROR "the stress check without a seed did not fail with its seed (exit ${first_exit}):\n${first}${first_err}")
endif()
set(seed ${CMAKE_MATCH_1})
set(replay ${CMAKE_MATCH_2})
if(NOT CMAKE_MATCH_3 STREQUAL seed)
  message(FATAL_ERROR "the replay command names seed ${CMAKE_MATCH_3}, not ${seed}:\n${first}")
endif()
list(JOIN COMMAND " " modhost)
execute_process(COMMAND sh -c "${modhost} ${replay}"
  RESULT_VARIABLE again_exit OUTPUT_VARIABLE again ERROR_VARIABLE again_err)
if(NOT again_exit EQUAL 1 OR NOT again STREQUAL first)
  message(FATAL_ERROR "the printed command 'modhost ${replay}' did not replay the failure (exit ${again_exit}); first:\n${first}\nagain:\n${again}${again_err}")
endif()
