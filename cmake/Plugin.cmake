include(${CMAKE_CURRENT_LIST_DIR}/PluginRegistry.cmake)

# qk_add_plugin(NAME [SHIPPED] [SLIM_RUNTIME] DEFINITION source DSP class
#               GUI class [SOURCES source...] [LIBS library...] [TRAITS word...]):
# a loadable plug-in named NAME in <build>/plugins: NAME.dll on Windows,
# NAME.so on Linux. Either way it exports getModuleProperties and makeModule
# and nothing else. A plug-in names everything it is made of, and nothing is
# linked in by default:
# - DEFINITION: the source that defines its moduleDefinition() (strings and
#   pin table, ModuleDefinition.h);
# - DSP, GUI: its two instance classes, each declared in the header named
#   after it (PinTableModule for a DSP side that only declares its pins);
# - SOURCES: further sources; LIBS: libraries the classes come from.
# Leaving one of the three out stops the configuration with a message that
# names it. SLIM_RUNTIME links the smaller C++ runtime pieces of
# host_interface/SlimRuntime.cpp into the Windows DLL.
# The plug-in is registered (PluginRegistry.cmake), so every check of the
# project runs on it; SHIPPED puts it into the install, TRAITS opts it into
# the checks of a behaviour (onoff-converter: the ON/OFF conversion rule).
function(qk_add_plugin name)
  cmake_parse_arguments(ARG "SHIPPED;SLIM_RUNTIME" "DEFINITION;DSP;GUI" "SOURCES;LIBS;TRAITS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qk_add_plugin(${name}): unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(what_DEFINITION "the source that defines its moduleDefinition()")
  set(what_DSP "its DSP-side class")
  set(what_GUI "its GUI-side class")
  foreach(keyword DEFINITION DSP GUI)
    if(NOT ARG_${keyword})
      message(FATAL_ERROR "qk_add_plugin(${name}): ${keyword} is missing: name ${what_${keyword}}")
    endif()
  endforeach()
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/${name}Assembly.cpp)
  qk_write_plugin_assembly(${assembly} ${name} ${ARG_DSP} ${ARG_GUI})
  set(sources ${ARG_DEFINITION} ${ARG_SOURCES} ${assembly})
  if(WIN32)
    add_library(${name} SHARED ${sources} ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.def)
    if(ARG_SLIM_RUNTIME)
      target_link_libraries(${name} PRIVATE slim_runtime)
    endif()
    # Stripped, unused sections dropped; libgcc and libstdc++ come from the
    # toolchain file's static link flags.
    target_link_options(${name} PRIVATE -s -Wl,--gc-sections)
  else()
    add_library(${name} MODULE ${sources})
    # In the sanitized builds the sanitizer runtime comes with the
    # executable that loads the plug-in (clang links it there alone), so its
    # symbols stay undefined here.
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map
      $<$<NOT:$<OR:$<BOOL:${QK_FUZZ}>,$<BOOL:${QK_SANITIZE}>>>:-Wl,--no-undefined>)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE plugin_entry ${ARG_LIBS})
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

# Writes the unit that defines a plug-in's pluginModule() from its two
# classes; the header of each is named after its class (without namespaces).
function(qk_write_plugin_assembly file name dsp_class gui_class)
  string(REGEX REPLACE "^.*::" "" dsp_header ${dsp_class})
  string(REGEX REPLACE "^.*::" "" gui_header ${gui_class})
  file(CONFIGURE OUTPUT ${file} CONTENT [=[
// ${name}'s module, as its qk_add_plugin names it: DSP side ${dsp_class},
// GUI side ${gui_class}, strings from its moduleDefinition().
#include "${dsp_header}.h"
#include "${gui_header}.h"
#include "PluginAssembly.h"

PluginModule pluginModule() {
    return assemblePluginModule<${dsp_class}, ${gui_class}>();
}
]=])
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
