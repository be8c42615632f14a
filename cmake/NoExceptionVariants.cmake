# Twins of the layer's libraries compiled for the small runtime, for Windows
# plug-ins built with qk_add_plugin(... RUNTIME NO_EXCEPTIONS).

# Sets out_var to the compile options of the small runtime, for the
# plug-in's own sources and the layer's twins alike: no exceptions, no RTTI
# (typeid, dynamic_cast), no unwind tables, no guards around function-local
# statics (their first use is not locked: the guard code would bring the
# library's thread support), each function and object in a section of its
# own, so that the link drops what nothing uses, and static data aligned as
# its type asks (-malign-data=abi) rather than an array of 32 bytes or more
# on a 32-byte boundary, gcc's default for vector loads: up to 31 bytes of
# padding before each such array (a pin table, an about text) in a DLL that
# is counted in 512-byte blocks.
function(_qk_small_runtime_compile_options out_var)
  set(${out_var} -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics
                 -ffunction-sections -fdata-sections -malign-data=abi PARENT_SCOPE)
endfunction()

# Sets out_var to the options the layer's own code adds in a small-runtime
# DLL (its twins, its runtime pieces), after the build type's: the smallest
# code gcc makes (-Oz: fewer bytes even where that takes more instructions),
# and each switch as compares instead of a table of addresses (a table costs
# four bytes an entry in the read-only data, more than the compares of the
# layer's dispatchers). The layer's code runs once a host call, not once a
# sample; the plug-in's own sources keep the build type's options.
function(_qk_small_runtime_layer_options out_var)
  set(${out_var} -Oz -fno-jump-tables PARENT_SCOPE)
endfunction()

# Sets out_var to the link options of the small runtime: no start files (the
# layer's SmallRuntimeStartup.cpp is the start-up) and, where the linker's
# own script allows it, that script with fewer sections: the read-only data
# (.rdata) in the code section, the writable data (.data) in the import
# section, which the loader writes too. Each section of a DLL takes whole
# 512-byte blocks of the file, so a plug-in of a few kilobytes saves two
# blocks: what keeps a DLL with its version resource within 8 KiB. Every
# table the loader finds by its section's name (exports, imports, resources,
# relocations) keeps its section and stays where it starts. The script is
# written once into the build folder from the linker's default (ld
# --verbose), so it follows the toolchain; where that has another form, the
# default is kept.
function(_qk_small_runtime_link_options out_var)
  set(options -nostartfiles)
  set(script ${CMAKE_BINARY_DIR}/qk-small-runtime.ld)
  get_property(written GLOBAL PROPERTY QK_SMALL_RUNTIME_SCRIPT_WRITTEN)
  if(NOT written AND CMAKE_LINKER)
    set_property(GLOBAL PROPERTY QK_SMALL_RUNTIME_SCRIPT_WRITTEN TRUE)
    set(rdata_moved FALSE)
    set(data_moved FALSE)
    execute_process(COMMAND ${CMAKE_LINKER} -shared --verbose OUTPUT_VARIABLE verbose RESULT_VARIABLE result)
    set(rule "==================================================\n")
    string(FIND "${verbose}" "${rule}" start)
    string(FIND "${verbose}" "\n${rule}" end REVERSE)
    if(result EQUAL 0 AND start GREATER -1 AND end GREATER start)
      string(LENGTH "${rule}" rule_length)
      math(EXPR start "${start} + ${rule_length}")
      math(EXPR length "${end} - ${start} + 1")
      string(SUBSTRING "${verbose}" ${start} ${length} merged)
      _qk_move_script_lines(merged "*(.rdata)" "*(SORT(.rdata$*))" "KEEP (*(.gcc_except_table))" rdata_moved)
      _qk_move_script_lines(merged "__data_start__ = . ;" "*(.data_cygwin_nocopy)" "KEEP (SORT(*)(.idata$7))"
                            data_moved)
      if(rdata_moved AND data_moved)
        # Written only when it changes, so that a new configuration relinks nothing.
        file(CONFIGURE OUTPUT ${script} @ONLY
             CONTENT "/* ld's default script, .rdata in .text and .data in .idata: the small runtime */\n${merged}")
      endif()
    endif()
    if(NOT rdata_moved OR NOT data_moved)
      file(REMOVE ${script})
    endif()
  endif()
  if(EXISTS ${script})
    list(APPEND options -Wl,-T,${script})
  endif()
  set(${out_var} ${options} PARENT_SCOPE)
endfunction()

# In the linker script held by script_var, moves the lines from the one
# holding first through the one holding last to after the line holding
# after; sets out_var to whether it found them.
function(_qk_move_script_lines script_var first last after out_var)
  set(text "${${script_var}}")
  set(${out_var} FALSE PARENT_SCOPE)
  string(FIND "${text}" "${first}" first_at)
  string(FIND "${text}" "${last}" last_at)
  if(first_at EQUAL -1 OR last_at LESS first_at)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${first_at} before)
  string(FIND "${before}" "\n" block_start REVERSE)
  math(EXPR block_start "${block_start} + 1")
  string(SUBSTRING "${text}" ${last_at} -1 rest)
  string(FIND "${rest}" "\n" line_end)
  math(EXPR block_end "${last_at} + ${line_end} + 1")
  math(EXPR block_length "${block_end} - ${block_start}")
  string(SUBSTRING "${text}" ${block_start} ${block_length} block)
  string(SUBSTRING "${text}" 0 ${block_start} head)
  string(SUBSTRING "${text}" ${block_end} -1 tail)
  set(text "${head}${tail}")
  string(FIND "${text}" "${after}" after_at)
  if(after_at EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${text}" ${after_at} -1 rest)
  string(FIND "${rest}" "\n" line_end)
  math(EXPR insert_at "${after_at} + ${line_end} + 1")
  string(SUBSTRING "${text}" 0 ${insert_at} head)
  string(SUBSTRING "${text}" ${insert_at} -1 tail)
  set(${script_var} "${head}${block}${tail}" PARENT_SCOPE)
  set(${out_var} TRUE PARENT_SCOPE)
endfunction()

# Sets out_var to the libraries to link in place of the given ones, each
# compiled for the small runtime: every library of this project among them
# and among what they link gets a twin, <library>_no_exceptions, made once
# from the same sources and settings with the small runtime's options added.
# So the layer is written once, and whatever its libraries are, a plug-in
# built without exceptions gets all of them compiled its way. Empty and -NOTFOUND items, as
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
    _qk_small_runtime_compile_options(small_runtime_options)
    _qk_small_runtime_layer_options(layer_options)
    target_compile_options(${twin} PRIVATE ${small_runtime_options} ${layer_options})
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
