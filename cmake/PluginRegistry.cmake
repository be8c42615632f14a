# The plug-in registry. Every plug-in that qk_add_plugin builds is registered
# here, in the order the build adds them, so that every check of the project
# (modhost validate on each build's files, the DLL export check, the soak,
# allocation-failure and thread tests, the plug-in fuzzer, the demo) runs on
# every plug-in without naming it. A plug-in marked SHIPPED is also what an
# install ships.
#
# Registered per plug-in target:
#   QK_SHIPPED      TRUE when the install ships it
#   QK_TRAITS       words that opt a plug-in into checks of one behaviour,
#                   e.g. onoff-converter for the ON/OFF conversion rule
#   QK_RUN_SCRIPT   its modhost script (qk_add_plugin_script_test), if any
#   QK_RUN_EXPECTED what modhost run prints for the script

function(qk_register_plugin name)
  cmake_parse_arguments(ARG "SHIPPED" "" "TRAITS" ${ARGN})
  get_property(registered GLOBAL PROPERTY QK_PLUGINS)
  string(TOLOWER "${name}" lower_name)
  foreach(other IN LISTS registered)
    string(TOLOWER "${other}" lower_other)
    # Windows finds DLLs whatever the case of their names.
    if(lower_name STREQUAL lower_other)
      message(FATAL_ERROR "plug-in ${name}: the name ${other} is registered already")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QK_PLUGINS ${name})
  set_target_properties(${name} PROPERTIES QK_SHIPPED "${ARG_SHIPPED}" QK_TRAITS "${ARG_TRAITS}")
endfunction()

# qk_registered_plugins(OUT_VAR [SHIPPED]): the registered plug-ins' names,
# or only the shipped ones.
function(qk_registered_plugins out_var)
  cmake_parse_arguments(ARG "SHIPPED" "" "" ${ARGN})
  get_property(plugins GLOBAL PROPERTY QK_PLUGINS)
  if(ARG_SHIPPED)
    set(shipped "")
    foreach(plugin IN LISTS plugins)
      get_target_property(is_shipped ${plugin} QK_SHIPPED)
      if(is_shipped)
        list(APPEND shipped ${plugin})
      endif()
    endforeach()
    set(plugins ${shipped})
  endif()
  set(${out_var} ${plugins} PARENT_SCOPE)
endfunction()

# Writes what the tests, the fuzzer and the demo read the registry from, once
# every plug-in is registered:
#   <build>/generated/RegisteredPlugins.cpp   registeredPlugins() (tests/support/RegisteredPlugin.h)
#   <build>/plugin-registry.txt               one line a plug-in: NAME shipped|unshipped SCRIPT|-
#                                             EXPECTED|- (its script test's files)
function(qk_write_plugin_registry)
  qk_registered_plugins(plugins)
  if(NOT plugins)
    message(FATAL_ERROR "no plug-in is registered: qk_add_plugin registers each one")
  endif()
  set(rows "")
  set(lines "")
  foreach(plugin IN LISTS plugins)
    get_target_property(shipped ${plugin} QK_SHIPPED)
    get_target_property(traits ${plugin} QK_TRAITS)
    get_target_property(script ${plugin} QK_RUN_SCRIPT)
    get_target_property(expected ${plugin} QK_RUN_EXPECTED)
    if(NOT traits)
      set(traits "")
    endif()
    list(JOIN traits " " traits)
    if(shipped)
      set(cxx_shipped true)
      set(text_shipped shipped)
    else()
      set(cxx_shipped false)
      set(text_shipped unshipped)
    endif()
    if(NOT script)
      set(script -)
      set(expected -)
    endif()
    string(APPEND rows "    {\"${plugin}\", ${cxx_shipped}, \"${traits}\"},\n")
    string(APPEND lines "${plugin} ${text_shipped} ${script} ${expected}\n")
  endforeach()
  list(LENGTH plugins count)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/RegisteredPlugins.cpp CONTENT
"// Written by the build from its plug-in registry; not to be edited.
#include \"RegisteredPlugin.h\"

#include <array>

namespace {

constexpr std::array<RegisteredPlugin, ${count}> kRegisteredPlugins{{
${rows}}};

}  // namespace

std::span<const RegisteredPlugin> registeredPlugins() {
    return kRegisteredPlugins;
}
" @ONLY)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/plugin-registry.txt CONTENT "${lines}")
endfunction()

# The install: the shipped plug-ins' Windows DLLs and the user README that
# names them (tests/install checks that it does).
function(qk_install_shipped_plugins)
  if(WIN32)
    qk_registered_plugins(shipped SHIPPED)
    install(TARGETS ${shipped} RUNTIME DESTINATION . LIBRARY DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/README-plugins.txt DESTINATION . RENAME README.txt)
  endif()
endfunction()
