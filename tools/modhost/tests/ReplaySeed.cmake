# Runs the stress check without a seed on a plug-in that it finds a fault
# in, takes the seed the failure prints, and runs it again with that seed:
# the same operations must fail the same way. Set: COMMAND (emulator and
# modhost), PLUGIN.
execute_process(COMMAND ${COMMAND} validate ${PLUGIN} --include stress
  RESULT_VARIABLE first_exit OUTPUT_VARIABLE first ERROR_VARIABLE first_err)
if(NOT first_exit EQUAL 1 OR NOT first MATCHES "seed ([0-9]+): modhost validate [^\n]* --include stress --seed ([0-9]+) replays it")
  message(FATAL_ERROR "the stress check without a seed did not fail with its seed (exit ${first_exit}):\n${first}${first_err}")
endif()
set(seed ${CMAKE_MATCH_1})
if(NOT CMAKE_MATCH_2 STREQUAL seed)
  message(FATAL_ERROR "the replay command names seed ${CMAKE_MATCH_2}, not ${seed}:\n${first}")
endif()
execute_process(COMMAND ${COMMAND} validate ${PLUGIN} --include stress --seed ${seed}
  RESULT_VARIABLE again_exit OUTPUT_VARIABLE again ERROR_VARIABLE again_err)
if(NOT again_exit EQUAL 1 OR NOT again STREQUAL first)
  message(FATAL_ERROR "seed ${seed} did not replay the failure (exit ${again_exit}); first:\n${first}\nagain:\n${again}${again_err}")
endif()
