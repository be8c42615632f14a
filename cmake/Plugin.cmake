include(PluginRegistry)

# qk_add_plugin(NAME [SHIPPED] [SLIM_RUNTIME] [TRAITS word...] source...): a
# loadable plug-in named NAME in <build>/plugins: NAME.dll on Windows, NAME.so
# on Linux. Either way it exports getModuleProperties and makeModule and
# nothing else. The plug-in is registered (PluginRegistry.cmake), so every
# check of the project runs on it; SHIPPED puts it into the install, TRAITS
# opts it into the checks of a behaviour. SLIM_RUNTIME links the smaller C++
# runtime pieces of host_interface/SlimRuntime.cpp into the Windows DLL.
function(qk_add_plugin name)
  cmake_parse_arguments(ARG "SHIPPED;SLIM_RUNTIME" "" "TRAITS" ${ARGN})
  if(WIN32)
    add_library(${name} SHARED ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.def)
    if(ARG_SLIM_RUNTIME)
      target_link_libraries(${name} PRIVATE slim_runtime)
    endif()
    # Stripped, unused sections dropped; libgcc and libstdc++ come from the
    # toolchain file's static link flags.
    target_link_options(${name} PRIVATE -s -Wl,--gc-sections)
  else()
    add_library(${name} MODULE ${ARG_UNPARSED_ARGUMENTS})
    # In the sanitized builds the sanitizer runtime comes with the
    # executable that loads the plug-in (clang links it there alone), so its
    # symbols stay undefined here.
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map
      $<$<NOT:$<OR:$<BOOL:${QK_FUZZ}>,$<BOOL:${QK_SANITIZE}>>>:-Wl,--no-undefined>)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
  endif()
  target_link_libraries(${name} PRIVATE plugin_entry converter_module)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  qk_set_warnings(${name})
  set(shipped "")
  if(ARG_SHIPPED)
    set(shipped SHIPPED)
  endif()
  qk_register_plugin(${name} ${shipped} TRAITS ${ARG_TRAITS})
endfunction()

# qk_add_plugin_script_test(NAME SCRIPT file EXPECTED file): the plug-in's
# behaviour as modhost shows it. modhost's tests run `modhost run NAME
# --script SCRIPT` on each build's file of the plug-in (its DLL too, in the
# 32-bit build) and compare the output with EXPECTED; the demo runs the script.
function(qk_add_plugin_script_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;EXPECTED" "" ${ARGN})
  if(NOT ARG_SCRIPT OR NOT ARG_EXPECTED)
    message(FATAL_ERROR "qk_add_plugin_script_test(${name}) needs SCRIPT and EXPECTED")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_SCRIPT)
  cmake_path(ABSOLUTE_PATH ARG_EXPECTED)
  set_target_properties(${name} PROPERTIES QK_RUN_SCRIPT ${ARG_SCRIPT} QK_RUN_EXPECTED ${ARG_EXPECTED})
endfunction()
