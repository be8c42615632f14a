# copy_source_tree(FROM TO): TO becomes a copy of the source tree FROM
# without its builds and version control.
function(copy_source_tree from to)
  file(REMOVE_RECURSE ${to})
  file(MAKE_DIRECTORY ${to})
  file(GLOB entries LIST_DIRECTORIES true ${from}/* ${from}/.clang-format)
  foreach(entry IN LISTS entries)
    cmake_path(GET entry FILENAME entry_name)
    if(NOT entry_name MATCHES "^(build|out|\\.git|\\.new-plugin\\..*)$")
      file(COPY ${entry} DESTINATION ${to})
    endif()
  endforeach()
endfunction()

# run_new_plugin(TREE OUT_PREFIX word...): runs TREE's tools/new-plugin.sh
# with the words; sets OUT_PREFIX_exit, OUT_PREFIX_out and OUT_PREFIX_err.
function(run_new_plugin tree prefix)
  execute_process(COMMAND bash ${tree}/tools/new-plugin.sh ${ARGN}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_exit ${exit_code} PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()
