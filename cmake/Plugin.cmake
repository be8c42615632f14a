include(NoExceptionVariants)

# qk_add_plugin(NAME [RUNTIME FULL|NO_EXCEPTIONS] source...): a loadable
# plug-in named NAME in <build>/plugins: NAME.dll on Windows, NAME.so on
# Linux. Either way it exports getModuleProperties and makeModule and nothing
# else.
#
# RUNTIME says which C++ runtime the Windows DLL carries:
# - FULL (the default): the whole runtime, exceptions included. Any part of
#   the layer may be used, and its errors (std::bad_alloc, std::out_of_range)
#   caught by the plug-in's code.
# - NO_EXCEPTIONS: the plug-in's code and the layer are compiled without
#   exceptions, and the exception runtime is left out: a smaller DLL that
#   takes no thread-local slot and leaves nothing on the heap when unloaded.
#   Instances are still created with new (std::nothrow), so makeModule
#   answers null when memory runs out; any other failure that would raise a
#   standard exception ends the process.
# The Linux builds always keep exceptions: they link the system's shared C++
# runtime, and their tests catch what the layer raises.
function(qk_add_plugin name)
  cmake_parse_arguments(ARG "" "RUNTIME" "" ${ARGN})
  if(NOT DEFINED ARG_RUNTIME)
    set(ARG_RUNTIME FULL)
  endif()
  if(NOT ARG_RUNTIME MATCHES "^(FULL|NO_EXCEPTIONS)$")
    message(FATAL_ERROR "qk_add_plugin(${name}): RUNTIME is FULL or NO_EXCEPTIONS, not '${ARG_RUNTIME}'")
  endif()
  set(layer plugin_entry converter_module)
  if(WIN32)
    add_library(${name} SHARED ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.def)
    if(ARG_RUNTIME STREQUAL "NO_EXCEPTIONS")
      target_compile_options(${name} PRIVATE -fno-exceptions)
      _qk_no_exception_variants(layer ${layer})
      list(APPEND layer no_exception_runtime)
    endif()
    # Stripped, unused sections dropped; libgcc and libstdc++ come from the
    # toolchain file's static link flags. No time stamp, so that two builds
    # of the same sources give the same bytes.
    target_link_options(${name} PRIVATE -s -Wl,--gc-sections -Wl,--no-insert-timestamp)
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
  target_link_libraries(${name} PRIVATE ${layer})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  qk_set_warnings(${name})
endfunction()

# The Windows plug-ins and their user README are what an install ships.
function(qk_install_plugins)
  if(WIN32)
    install(TARGETS ${ARGN} RUNTIME DESTINATION . LIBRARY DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/README-plugins.txt DESTINATION . RENAME README.txt)
  endif()
endfunction()
