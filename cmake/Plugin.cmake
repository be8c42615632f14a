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

# Sets out_var to the libraries to link in place of the given ones, each
# compiled without exceptions: every library of this project among them and
# among what they link gets a twin, <library>_no_exceptions, made once from
# the same sources and settings with -fno-exceptions added. So the layer is
# written once, and whatever its libraries are, a plug-in built without
# exceptions gets all of them compiled its way.
function(_qk_no_exception_variants out_var)
  set(result "")
  foreach(library IN LISTS ARGN)
    _qk_no_exception_variant(variant ${library})
    list(APPEND result ${variant})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The twin of one link item: a library of this project (also inside
# $<LINK_ONLY:...>) maps to its twin, anything else to itself.
function(_qk_no_exception_variant out_var item)
  if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
    _qk_no_exception_variant(inner ${CMAKE_MATCH_1})
    set(${out_var} "$<LINK_ONLY:${inner}>" PARENT_SCOPE)
    return()
  endif()
  set(${out_var} ${item} PARENT_SCOPE)
  if(NOT TARGET ${item})
    return()
  endif()
  get_target_property(imported ${item} IMPORTED)
  get_target_property(type ${item} TYPE)
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY)$")
    return()
  endif()
  set(twin ${item}_no_exceptions)
  set(${out_var} ${twin} PARENT_SCOPE)
  if(TARGET ${twin})
    return()
  endif()

  get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
  set(twin_interface_links "")
  foreach(link IN LISTS interface_links)
    if(link)
      _qk_no_exception_variant(mapped ${link})
      list(APPEND twin_interface_links ${mapped})
    endif()
  endforeach()

  if(type STREQUAL "INTERFACE_LIBRARY")
    add_library(${twin} INTERFACE)
  else()
    # Sources are named relative to the library's own folder (also inside
    # generator expressions such as $<$<BOOL:1>:DllMain.cpp>).
    get_target_property(source_dir ${item} SOURCE_DIR)
    get_target_property(sources ${item} SOURCES)
    set(twin_sources "")
    foreach(source IN LISTS sources)
      if(source MATCHES "^(\\$<.*:)([^:<>$]+)>$" AND NOT IS_ABSOLUTE "${CMAKE_MATCH_2}")
        set(source "${CMAKE_MATCH_1}${source_dir}/${CMAKE_MATCH_2}>")
      elseif(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${source}")
        set(source "${source_dir}/${source}")
      endif()
      list(APPEND twin_sources "${source}")
    endforeach()
    string(REPLACE "_LIBRARY" "" kind ${type})
    add_library(${twin} ${kind} ${twin_sources})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS CXX_VISIBILITY_PRESET)
      get_target_property(value ${item} ${property})
      if(value)
        set_property(TARGET ${twin} PROPERTY ${property} ${value})
      endif()
    endforeach()
    target_compile_options(${twin} PRIVATE -fno-exceptions)
    get_target_property(links ${item} LINK_LIBRARIES)
    set(twin_links "")
    foreach(link IN LISTS links)
      if(link)
        _qk_no_exception_variant(mapped ${link})
        list(APPEND twin_links ${mapped})
      endif()
    endforeach()
    set_property(TARGET ${twin} PROPERTY LINK_LIBRARIES ${twin_links})
  endif()
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_OPTIONS)
    get_target_property(value ${item} ${property})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${property} ${value})
    endif()
  endforeach()
  set_property(TARGET ${twin} PROPERTY INTERFACE_LINK_LIBRARIES ${twin_interface_links})
endfunction()

# The Windows plug-ins and their user README are what an install ships.
function(qk_install_plugins)
  if(WIN32)
    install(TARGETS ${ARGN} RUNTIME DESTINATION . LIBRARY DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/README-plugins.txt DESTINATION . RENAME README.txt)
  endif()
endfunction()
