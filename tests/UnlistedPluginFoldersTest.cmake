cmake_minimum_required(VERSION 3.25)
# The configure warning's search: in a tree of its own, the plug-in folders
# (a qk_add_plugin call at the top or under examples/) that are not added.
# Set: MODULE (cmake/UnlistedPluginFolders.cmake), WORK (a scratch folder).
include(${MODULE})
file(REMOVE_RECURSE ${WORK})
foreach(folder_and_text
    "listed|qk_add_plugin(Listed DEFINITION Listed.cpp)"
    "unlisted|  qk_add_plugin (Unlisted DEFINITION Unlisted.cpp)"
    "examples/sample|qk_add_plugin(Sample DEFINITION Sample.cpp)"
    "library|add_library(library STATIC library.cpp)"
    "commented|# qk_add_plugin(Commented DEFINITION Commented.cpp)"
    "script_only|qk_add_plugin_script_test(Other SCRIPT a EXPECTED b)"
    "deep/inside|qk_add_plugin(Deep DEFINITION Deep.cpp)")
  string(REPLACE "|" ";" folder_and_text "${folder_and_text}")
  list(GET folder_and_text 0 folder)
  list(GET folder_and_text 1 text)
  file(WRITE ${WORK}/${folder}/CMakeLists.txt "${text}\n")
endforeach()
qk_unlisted_plugin_folders(unlisted ${WORK} ${WORK}/listed)
if(NOT "${unlisted}" STREQUAL "examples/sample;unlisted")
  message(FATAL_ERROR "unlisted plug-in folders: '${unlisted}', expected 'examples/sample;unlisted'")
endif()
qk_unlisted_plugin_folders(unlisted ${WORK} ${WORK}/listed ${WORK}/unlisted ${WORK}/examples/sample)
if(NOT "${unlisted}" STREQUAL "")
  message(FATAL_ERROR "with every folder added, still unlisted: '${unlisted}'")
endif()
file(REMOVE_RECURSE ${WORK})
