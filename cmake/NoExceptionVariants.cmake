# Twins of the layer's libraries compiled without exceptions, for Windows
# plug-ins built with qk_add_plugin(... RUNTIME NO_EXCEPTIONS).

# Sets out_var to the libraries to link in place of the given ones, each
# compiled without exceptions: every library of this project among them and
# among what they link gets a twin, <library>_no_exceptions, made once from
# the same sources and settings with -fno-exceptions added. So the layer is
# written once, and whatever its libraries are, a plug-in built without
# exceptions gets all of them compiled its way. Empty and -NOTFOUND items, as
# get_target_property answers for a property never set, are dropped.
function(_qk_no_exception_variants out_var)
  set(result "")
  foreach(library IN LISTS ARGN)
    if(library)
      _qk_no_exception_variant(variant ${library})
      list(APPEND result ${variant})
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The twin of one link item: a library of this project (also inside
# $<LINK_ONLY:...>) maps to its twin, one that has a twin already (the
# layer's, also under their QkPluginKit:: names, in the tree and in the
# installed kit) to that, anything else to itself.
function(_qk_no_exception_variant out_var item)
  if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
    _qk_no_exception_variant(inner ${CMAKE_MATCH_1})
    set(${out_var} "$<LINK_ONLY:${inner}>" PARENT_SCOPE)
    return()
  endif()
  if(TARGET ${item}_no_exceptions)
    set(${out_var} ${item}_no_exceptions PARENT_SCOPE)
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
  _qk_no_exception_variants(twin_interface_links ${interface_links})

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
    _qk_no_exception_variants(twin_links ${links})
    set_property(TARGET ${twin} PROPERTY LINK_LIBRARIES ${twin_links})
  endif()
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES)
    get_target_property(value ${item} ${property})
    if(value)
      set_property(TARGET ${twin} PROPERTY ${property} ${value})
    endif()
  endforeach()
  set_property(TARGET ${twin} PROPERTY INTERFACE_LINK_LIBRARIES ${twin_interface_links})
endfunction()
