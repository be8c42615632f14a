# One definition of qk_add_plugin for this tree and for an author's project
# that finds the installed kit (find_package(QkPluginKit), which installs this
# file with the ones it includes). Either way the layer is reached by the
# names QkPluginKit::plugin_entry & co: aliases of the tree's targets here,
# imported targets of the build the kit found there.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PythonInterpreter.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/NoExceptionVariants.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PluginRegistry.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PluginChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PluginRelease.cmake)

# A Windows plug-in carries a version resource, compiled by the toolchain's
# windres (CMAKE_RC_COMPILER). The language is enabled here, at the top of the
# project that includes this file (directly, or through find_package), as
# CMake asks.
if(WIN32)
  enable_language(RC)
  # The PE check that the link of a small-runtime DLL runs (check_plugin_pe.py:
  # beside this file in the kit, in tools/ in the tree).
  qk_find_python()
  set(_qk_pe_checker ${CMAKE_CURRENT_LIST_DIR}/check_plugin_pe.py)
  if(NOT EXISTS ${_qk_pe_checker})
    set(_qk_pe_checker ${CMAKE_CURRENT_LIST_DIR}/../tools/check_plugin_pe.py)
  endif()
  set_property(GLOBAL PROPERTY QK_PE_CHECKER ${_qk_pe_checker})
endif()

# qk_add_plugin(NAME DEFINITION source DSP class GUI class [SOURCES source...]
#               [LIBS library...] [RUNTIME NO_EXCEPTIONS|FULL]
#               [VERSION version] [DISPLAY_NAME text] [COMPANY text] [COPYRIGHT text]
#               [SHIPPED|UNREGISTERED] [TRAITS word...] [NO_VERSION_RESOURCE]):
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
# names it.
#
# VERSION (default: the project's, project(NAME VERSION 1.2)) and
# DISPLAY_NAME (default: NAME) are written once, here: the plug-in's sources
# read them from the header PluginVersion.h that this function generates in
# the build folder (qk::plugin::kVersion, kVersionNumbers, kDisplayName; the
# definition builds its about text from them with qk::aboutText,
# ModuleText.h), and the DLL's version resource takes them too (FileVersion
# and ProductVersion, FileDescription and ProductName, OriginalFilename
# NAME.dll). A version is one to four numbers from 0 to 65535 joined by dots,
# as the resource holds them; a display name printable ASCII without quotes
# or backslashes, as both the C++ and the resource text take it as written.
# COMPANY and COPYRIGHT (the same kind of text; none by default) go into the
# version resource alone, as CompanyName and LegalCopyright: Windows shows
# them in the DLL's properties. A text that still holds a placeholder of the
# plug-in template (in angle brackets, "<your vendor>") gets a warning here,
# and the project's release package refuses the plug-in
# (PluginRelease.cmake).
#
# RUNTIME says whether the plug-in's code uses C++ exceptions:
# - NO_EXCEPTIONS (the default): its own sources are compiled without
#   exceptions (-fno-exceptions) in every build, so that they build the same
#   way for the DLL and the .so; a throw, try or catch in them stops the
#   build, and a line after the compiler's message names the fix, RUNTIME
#   FULL (no-exceptions-compile.sh, the compiler launcher of such a plug-in).
#   On Windows the DLL has the small runtime: its sources and the layer's
#   twins are compiled without exceptions, RTTI, unwind tables or guards
#   around function-local statics (NoExceptionVariants.cmake), the exception
#   runtime and mingw's start-up are left out (the layer's own start-up runs
#   the static constructors and destructors), and the link is checked for
#   what that start-up does not do (check_plugin_pe.py --small-runtime): a
#   DLL that imports functions of msvcrt.dll and kernel32.dll alone (the
#   math, string and memory functions, ...; the layer's own imports are
#   malloc, free and abort), none of the C runtime's data or its start-up
#   and exit functions, takes no thread-local slot (no thread_local) and
#   leaves nothing on the heap when unloaded; a refused DLL is removed, with
#   a message naming the function that pulled the import in and what to use
#   instead. snprintf and the rest of stdio read the C runtime's locale data:
#   qk::TextWriter (TextWriter.h) formats numbers instead.
#   Instances are still created with new (std::nothrow), so makeModule
#   answers null when memory runs out; the list utility and the wide-text
#   read have forms that answer their failures (ListWalk.h,
#   GuiPin::readWideText(std::nothrow)); in the DLL any failure that would
#   raise a standard exception ends the process. On Linux the layer's
#   libraries keep exceptions (they link the system's shared C++ runtime):
#   there what their throwing forms raise passes the plug-in's frames,
#   without their clean-ups, and stops at the layer's entries.
# - FULL: the whole runtime, exceptions included, for a plug-in whose code
#   throws or catches. Any part of the layer may be used, and its errors
#   (std::bad_alloc, std::out_of_range) caught by the plug-in's code; what it
#   does not catch stops at the layer's entries (ExceptionBarrier.h),
#   reported through the DLL's one further import, OutputDebugStringA.
#
# The plug-in is registered (PluginRegistry.cmake), so every check of the
# project runs on it. In an author's project (the installed kit) the checks
# are CTest tests of that project: modhost validate on the plug-in's file,
# and its script test (PluginChecks.cmake). Three keywords serve the kit's
# own tree alone (the global property QK_SOURCE_TREE, which its top
# CMakeLists.txt sets), and stop the configuration elsewhere with a message:
# SHIPPED puts the plug-in into the tree's install; TRAITS opts it into the
# tree's checks of a behaviour (onoff-converter: the ON/OFF conversion rule);
# UNREGISTERED is for a plug-in that one test of the tree builds for its own
# purpose: the general checks do not run on it. A fourth, NO_VERSION_RESOURCE,
# leaves the version resource out of the DLL: the resource takes a section
# of its own, one or two 512-byte blocks of the file more.
function(qk_add_plugin name)
  cmake_parse_arguments(ARG "SHIPPED;UNREGISTERED;NO_VERSION_RESOURCE" "DEFINITION;DSP;GUI;RUNTIME;VERSION;DISPLAY_NAME;COMPANY;COPYRIGHT"
                        "SOURCES;LIBS;TRAITS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qk_add_plugin(${name}): unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  # The tree's own keywords would do nothing for an author (there is no
  # release, registry or behaviour check of the tree to join): refused, not
  # ignored.
  get_property(in_source_tree GLOBAL PROPERTY QK_SOURCE_TREE)
  if(NOT in_source_tree)
    set(why_SHIPPED "it puts a plug-in of the kit's tree into the tree's release; install(TARGETS ${name} ...) installs yours")
    set(why_UNREGISTERED "it keeps a test plug-in of the kit's tree from the tree's checks; modhost validate checks every plug-in of a project")
    set(why_TRAITS "it opts a plug-in of the kit's tree into the tree's checks of a behaviour")
    set(why_NO_VERSION_RESOURCE "it keeps the shipped DLLs of the kit's tree at their size; every other DLL carries its version")
    foreach(keyword SHIPPED UNREGISTERED TRAITS NO_VERSION_RESOURCE)
      if(ARG_${keyword} OR keyword IN_LIST ARG_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "qk_add_plugin(${name}): ${keyword} serves the kit's own tree, not a project "
                            "that uses the kit: leave it out (${why_${keyword}})")
      endif()
    endforeach()
  endif()
  set(what_DEFINITION "the source that defines its moduleDefinition()")
  set(what_DSP "its DSP-side class")
  set(what_GUI "its GUI-side class")
  foreach(keyword DEFINITION DSP GUI)
    if(NOT ARG_${keyword})
      message(FATAL_ERROR "qk_add_plugin(${name}): ${keyword} is missing: name ${what_${keyword}}")
    endif()
  endforeach()
  if(NOT DEFINED ARG_RUNTIME)
    set(ARG_RUNTIME NO_EXCEPTIONS)
  endif()
  if(NOT ARG_RUNTIME MATCHES "^(FULL|NO_EXCEPTIONS)$")
    message(FATAL_ERROR "qk_add_plugin(${name}): RUNTIME is FULL or NO_EXCEPTIONS, not '${ARG_RUNTIME}'")
  endif()
  if(NOT DEFINED ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  if(ARG_VERSION STREQUAL "")
    message(FATAL_ERROR "qk_add_plugin(${name}): it has no version: give the project one "
                        "(project(${PROJECT_NAME} VERSION 1.0 ...)), or qk_add_plugin VERSION 1.0")
  endif()
  if(NOT DEFINED ARG_DISPLAY_NAME)
    set(ARG_DISPLAY_NAME ${name})
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_generated)
  _qk_check_plugin_texts(${name} placeholder_texts DISPLAY_NAME "${ARG_DISPLAY_NAME}" COMPANY "${ARG_COMPANY}"
                         COPYRIGHT "${ARG_COPYRIGHT}")
  _qk_write_plugin_version(${name} "${ARG_VERSION}" "${ARG_DISPLAY_NAME}" "${ARG_COMPANY}" "${ARG_COPYRIGHT}"
                           ${generated})
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/${name}Assembly.cpp)
  qk_write_plugin_assembly(${assembly} ${name} ${ARG_DSP} ${ARG_GUI})
  set(sources ${ARG_DEFINITION} ${ARG_SOURCES} ${assembly})
  if(WIN32 AND NOT ARG_NO_VERSION_RESOURCE)
    list(APPEND sources ${generated}/${name}.rc)
  endif()
  set(layer QkPluginKit::plugin_entry ${ARG_LIBS})
  # The export lists sit beside this file, in the tree and in the kit.
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin-exports)
  if(WIN32)
    add_library(${name} SHARED ${sources} ${exports}.def)
    if(ARG_RUNTIME STREQUAL "NO_EXCEPTIONS")
      # The small runtime: the layer's twins, its runtime pieces and its own
      # start-up in place of mingw's (SmallRuntimeStartup.cpp).
      _qk_no_exception_variants(layer ${layer})
      list(APPEND layer QkPluginKit::no_exception_runtime)
      _qk_small_runtime_compile_options(small_runtime_options)
      target_compile_options(${name} PRIVATE ${small_runtime_options})
      _qk_small_runtime_link_options(small_runtime_link_options)
      target_link_options(${name} PRIVATE ${small_runtime_link_options})
      if(small_runtime_link_options MATCHES "-Wl,-T,([^;]+)")
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_MATCH_1})
      endif()
      # What that start-up does not do (a TLS directory, .CRT initializers,
      # pseudo-relocations, the C runtime's data and its start-up and exit
      # functions, thread-local slots, other DLLs) fails the build here, each
      # named with its cause, the plug-in's function that pulled it in and
      # what to do instead, rather than the DLL on Windows. The link writes
      # its map beside the plug-in's build files (not into plugins/), from
      # which the check walks back from an import to the plug-in's object
      # file, whose code objdump shows. A refused DLL is removed, so that
      # the next build links it again.
      set(link_map ${CMAKE_CURRENT_BINARY_DIR}/${name}.dll.map)
      target_link_options(${name} PRIVATE -Wl,-Map=${link_map})
      _qk_small_runtime_check_options(check_options)
      # The map names the objects relative to the folder the link ran in:
      # the build's top with Ninja, the plug-in's own with Makefiles.
      set(link_dir ${CMAKE_CURRENT_BINARY_DIR})
      if(CMAKE_GENERATOR MATCHES "Ninja")
        set(link_dir ${CMAKE_BINARY_DIR})
      endif()
      get_property(checker GLOBAL PROPERTY QK_PE_CHECKER)
      add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${checker} --small-runtime ${check_options} --map ${link_map}
                --remove-on-failure $<TARGET_FILE:${name}>
        WORKING_DIRECTORY ${link_dir}
        COMMENT "Checking ${name}.dll against the small runtime"
        VERBATIM)
    endif()
    # Stripped, unused sections dropped; libgcc and libstdc++ come from the
    # toolchain file's static link flags. No time stamp, so that two builds
    # of the same sources give the same bytes.
    target_link_options(${name} PRIVATE -s -Wl,--gc-sections -Wl,--no-insert-timestamp)
    # The debug information goes into NAME.dll.debug beside the DLL, which
    # stays as it is (split-debug-link.sh): so the plug-in's code is compiled
    # with it in every build type (-g changes no instruction, and -s drops it
    # from the DLL).
    target_compile_options(${name} PRIVATE -g)
    set_target_properties(${name} PROPERTIES CXX_LINKER_LAUNCHER
      "bash;${CMAKE_CURRENT_FUNCTION_LIST_DIR}/split-debug-link.sh;${CMAKE_OBJCOPY};${CMAKE_OBJDUMP}")
  else()
    add_library(${name} MODULE ${sources})
    # In the sanitized builds the sanitizer runtime comes with the
    # executable that loads the plug-in (clang links it there alone), so its
    # symbols stay undefined here.
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${exports}.map
      $<$<NOT:$<OR:$<BOOL:${QK_FUZZ}>,$<BOOL:${QK_SANITIZE}>>>:-Wl,--no-undefined>)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports}.map)
  endif()
  if(ARG_RUNTIME STREQUAL "NO_EXCEPTIONS")
    target_compile_options(${name} PRIVATE -fno-exceptions)
    # The compiler's message for a throw, try or catch then points at
    # -fexceptions; the launcher adds a line naming the plug-in's own fix,
    # RUNTIME FULL. A launcher the project gives (CMAKE_CXX_COMPILER_LAUNCHER,
    # such as ccache) runs inside it.
    set(launcher sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/no-exceptions-compile.sh ${name})
    get_target_property(project_launcher ${name} CXX_COMPILER_LAUNCHER)
    if(project_launcher)
      list(APPEND launcher ${project_launcher})
    endif()
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
  # In an author's project QK_SANITIZE (the template's debug preset:
  # address;undefined) builds the plug-in under those sanitizers, any finding
  # fatal; the kit's modhost, which is not, gets their runtime preloaded by
  # the plug-in's checks (PluginChecks.cmake). This tree sanitizes every
  # target in its own sanitized presets (the top CMakeLists.txt).
  if(QK_SANITIZE AND NOT in_source_tree)
    list(JOIN QK_SANITIZE "," sanitizers)
    target_compile_options(${name} PRIVATE -fsanitize=${sanitizers} -fno-sanitize-recover=all
                                           -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=${sanitizers})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${generated})
  target_link_libraries(${name} PRIVATE ${layer})
  # The layer's language and visibility, whatever the project around it sets:
  # nothing leaves the plug-in but its two exports.
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  qk_set_warnings(${name})
  set_target_properties(${name} PROPERTIES QK_RUNTIME ${ARG_RUNTIME} QK_PLACEHOLDER_TEXTS "${placeholder_texts}")
  if(ARG_UNREGISTERED)
    return()
  endif()
  set(shipped "")
  if(ARG_SHIPPED)
    set(shipped SHIPPED)
  endif()
  qk_register_plugin(${name} ${shipped} TRAITS ${ARG_TRAITS})
  # What the DLL's version resource holds; none for NO_VERSION_RESOURCE
  # (the PE checks compare: tests/pe).
  if(NOT ARG_NO_VERSION_RESOURCE)
    set_target_properties(${name} PROPERTIES QK_VERSION "${ARG_VERSION}" QK_DISPLAY_NAME "${ARG_DISPLAY_NAME}")
  endif()
  # Outside the tree its checks are registered once the project's top folder
  # is read, so that its script test, named after this call, is in.
  get_property(kit_modhost GLOBAL PROPERTY QK_KIT_MODHOST)
  if(kit_modhost)
    # (A deferred call reads its arguments when it runs: the name goes in now.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _qk_add_kit_plugin_checks [[${name}]])")
  endif()
endfunction()

# Checks the texts qk_add_plugin writes into the plug-in (KEYWORD text
# pairs; an empty text is one not given): each printable ASCII without
# quotes and backslashes, as both the C++ and the resource text take it as
# written. Sets out_var to a line for each that still holds a placeholder of
# the plug-in template (a text in angle brackets), with a warning for it.
function(_qk_check_plugin_texts name out_var)
  set(placeholders "")
  while(ARGN)
    list(POP_FRONT ARGN keyword text)
    if(text STREQUAL "")
      continue()
    endif()
    if(NOT text MATCHES "^[ -~]+$" OR text MATCHES "[\"\\\\]")
      string(TOLOWER "${keyword}" what)
      string(REPLACE "_" " " what "${what}")
      message(FATAL_ERROR "qk_add_plugin(${name}): the ${what} '${text}' is not printable "
                          "ASCII without quotes and backslashes")
    endif()
    if(text MATCHES "<[^<>]+>")
      set(line "${keyword} \"${text}\" holds \"${CMAKE_MATCH_0}\", a placeholder of the plug-in template")
      message(WARNING "qk_add_plugin(${name}): ${line}: write the plug-in's own text in CMakeLists.txt; "
                      "its release package refuses it as it stands")
      list(APPEND placeholders "${line}")
    endif()
  endwhile()
  set(${out_var} "${placeholders}" PARENT_SCOPE)
endfunction()

# Sets out_var to the small-runtime check's options that come from the
# toolchain (check_plugin_pe.py): its C runtime's libraries, from which the
# check reads which exports of msvcrt.dll are data (libmsvcrt.a's import
# members, and the code libmingwex.a and libmingw32.a put in place of some of
# them), and the objdump that names the plug-in's function behind a refused
# import. Asked of the compiler once a configuration.
function(_qk_small_runtime_check_options out_var)
  get_property(options GLOBAL PROPERTY QK_SMALL_RUNTIME_CHECK_OPTIONS)
  if(NOT options)
    set(options "")
    foreach(library libmsvcrt.a libmingwex.a libmingw32.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
      if(result EQUAL 0 AND IS_ABSOLUTE "${found}" AND EXISTS "${found}")
        cmake_path(NORMAL_PATH found)
        list(APPEND options --runtime-library ${found})
      endif()
    endforeach()
    if(CMAKE_OBJDUMP)
      list(APPEND options --objdump ${CMAKE_OBJDUMP})
    endif()
    set_property(GLOBAL PROPERTY QK_SMALL_RUNTIME_CHECK_OPTIONS "${options}")
  endif()
  set(${out_var} ${options} PARENT_SCOPE)
endfunction()

# Writes DIR/PluginVersion.h, the plug-in's version and display name for its
# sources, and DIR/NAME.rc, its DLL's version resource (with CompanyName and
# LegalCopyright where given); both only when their text changes, so that a
# new configuration rebuilds nothing.
function(_qk_write_plugin_version name version display_name company copyright dir)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "qk_add_plugin(${name}): the version '${version}' is not one to four numbers "
                        "joined by dots, such as 1.0 or 2.1.3")
  endif()
  string(REPLACE "." ";" numbers "${version}")
  foreach(number IN LISTS numbers)
    if(number GREATER 65535)
      message(FATAL_ERROR "qk_add_plugin(${name}): the version '${version}' has a number above 65535, "
                          "more than the DLL's version resource holds")
    endif()
  endforeach()
  # Four numbers, as the resource and kVersionNumbers hold them: 1.2 is 1.2.0.0.
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers ", " number_list)
  list(JOIN numbers "," resource_numbers)
  # The texts' sizes, terminators included.
  string(LENGTH "${version}" version_size)
  math(EXPR version_size "${version_size} + 1")
  string(LENGTH "${display_name}" display_name_size)
  math(EXPR display_name_size "${display_name_size} + 1")
  file(CONFIGURE OUTPUT ${dir}/PluginVersion.h @ONLY CONTENT [=[
// @name@'s version and display name, written by qk_add_plugin from its
// VERSION (by default the project's, project(... VERSION ...)) and its
// DISPLAY_NAME, which the DLL's version resource holds too: change them in
// CMakeLists.txt. This file is written anew at every configuration.
#pragma once

#include <array>

#include <qk/ModuleText.h>

// Each source that includes this has its own copy of what it uses (constexpr
// at namespace level: internal linkage), so the definition's texts sit with
// its other constants in its read-only data. (With their sizes written out:
// gcc puts a StaticText whose size it deduces into writable data once a
// pointer to it is taken.)
namespace qk::plugin {

/// The version, as written: "@version@".
constexpr StaticText<@version_size@> kVersion = "@version@";
/// Its numbers, major first, 0 where it has fewer than four.
constexpr std::array<unsigned, 4> kVersionNumbers{@number_list@};
/// The name the host shows.
constexpr StaticText<@display_name_size@> kDisplayName = "@display_name@";

}  // namespace qk::plugin
]=])
  set(owner_values "")
  if(NOT company STREQUAL "")
    string(APPEND owner_values "      VALUE \"CompanyName\", \"${company}\"\n")
  endif()
  if(NOT copyright STREQUAL "")
    string(APPEND owner_values "      VALUE \"LegalCopyright\", \"${copyright}\"\n")
  endif()
  # Language-neutral strings (block 000004B0, Unicode), the only ones; no
  # time stamp anywhere, so that two builds give the same bytes. The numbers
  # stand for VS_FF_* (no flags), VOS_NT_WINDOWS32 and VFT_DLL.
  file(CONFIGURE OUTPUT ${dir}/${name}.rc @ONLY CONTENT [=[
1 VERSIONINFO
FILEVERSION @resource_numbers@
PRODUCTVERSION @resource_numbers@
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS 0x40004
FILETYPE 0x2
FILESUBTYPE 0x0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "000004B0"
    BEGIN
@owner_values@      VALUE "FileDescription", "@display_name@"
      VALUE "FileVersion", "@version@"
      VALUE "OriginalFilename", "@name@.dll"
      VALUE "ProductName", "@display_name@"
      VALUE "ProductVersion", "@version@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0000, 0x04B0
  END
END
]=])
endfunction()

# Writes the unit that defines a plug-in's pluginModule() from its two
# classes; the header of each is named after its class (without namespaces),
# and the kit's own bases (qk::PinTableModule, qk::SEModule_base,
# qk::SEGUI_base, also written without qk::) come from <qk/...>.
function(qk_write_plugin_assembly file name dsp_class gui_class)
  foreach(side dsp gui)
    set(class ${${side}_class})
    if(class MATCHES "^(qk::)?(PinTableModule|SEModule_base|SEGUI_base)$")
      set(${side}_class qk::${CMAKE_MATCH_2})
      set(${side}_include "<qk/${CMAKE_MATCH_2}.h>")
    else()
      string(REGEX REPLACE "^.*::" "" header ${class})
      set(${side}_include "\"${header}.h\"")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT [=[
// ${name}'s module, as its qk_add_plugin names it: DSP side ${dsp_class},
// GUI side ${gui_class}, strings from its moduleDefinition().
#include ${dsp_include}
#include ${gui_include}
#include <qk/PluginAssembly.h>

qk::PluginModule qk::pluginModule() {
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
