# A plug-in folder that no plugins.cmake line adds is never built: its stale
# .so from an earlier build still validates, and `ctest -R Name` finds no test.
# Configure warns of every such folder.

# qk_unlisted_plugin_folders(OUT ROOT ADDED...): the folders at ROOT's top
# level or under ROOT/examples whose CMakeLists.txt calls qk_add_plugin and
# that are not among ADDED (absolute source folders), relative to ROOT.
function(qk_unlisted_plugin_folders out root)
  set(added ${ARGN})
  file(GLOB candidates LIST_DIRECTORIES false
       ${root}/*/CMakeLists.txt ${root}/examples/*/CMakeLists.txt)
  set(unlisted "")
  foreach(candidate IN LISTS candidates)
    file(STRINGS ${candidate} calls REGEX "^[ \t]*qk_add_plugin[ \t]*\\(")
    cmake_path(GET candidate PARENT_PATH folder)
    if(calls AND NOT folder IN_LIST added)
      cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${root})
      list(APPEND unlisted ${folder})
    endif()
  endforeach()
  list(SORT unlisted)
  set(${out} "${unlisted}" PARENT_SCOPE)
endfunction()

# Warns of the plug-in folders of this source tree that plugins.cmake does not add.
function(qk_warn_unlisted_plugin_folders)
  get_property(added DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  qk_unlisted_plugin_folders(unlisted ${CMAKE_SOURCE_DIR} ${added})
  foreach(folder IN LISTS unlisted)
    message(WARNING "${folder}/CMakeLists.txt adds a plug-in, but no line of plugins.cmake "
                    "adds the folder, so it is neither built nor tested: add "
                    "add_subdirectory(${folder}) to plugins.cmake, or remove the folder")
  endforeach()
endfunction()
