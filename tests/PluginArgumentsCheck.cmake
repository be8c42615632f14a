# cmake -DPLUGIN_CMAKE=<cmake/Plugin.cmake> -DWORK_DIR=<dir> -P PluginArgumentsCheck.cmake
# A plug-in that leaves out a part of itself stops at configure time, with a
# message naming the missing keyword; so does one that gives a keyword of the
# kit's own tree, which the small project of each case (outside that tree,
# as an author's is) has no use for. Each case configures a small project
# that calls qk_add_plugin with the case's arguments.

# Case name, then the expected message, then qk_add_plugin's arguments after the name.
set(cases
  "no DEFINITION|DEFINITION is missing: name the source that defines its moduleDefinition|RUNTIME NO_EXCEPTIONS DSP Module GUI GuiModule"
  "no DSP|DSP is missing: name its DSP-side class|DEFINITION Probe.cpp GUI GuiModule"
  "no GUI|GUI is missing: name its GUI-side class|DEFINITION Probe.cpp DSP PinTableModule"
  "unknown runtime|RUNTIME is FULL or NO_EXCEPTIONS, not 'SLIM'|RUNTIME SLIM DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "sources without keyword|unexpected arguments: Extra.cpp|Extra.cpp DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "shipped outside the tree|SHIPPED serves the kit's own tree, not a project that uses the kit: leave it out|SHIPPED DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "unregistered outside the tree|UNREGISTERED serves the kit's own tree, not a project that uses the kit: leave it out|DEFINITION Probe.cpp DSP Module GUI GuiModule UNREGISTERED"
  "traits outside the tree|TRAITS serves the kit's own tree, not a project that uses the kit: leave it out|DEFINITION Probe.cpp DSP Module GUI GuiModule TRAITS onoff-converter"
  "empty traits outside the tree|TRAITS serves the kit's own tree|DEFINITION Probe.cpp DSP Module GUI GuiModule TRAITS"
  "no version resource outside the tree|NO_VERSION_RESOURCE serves the kit's own tree, not a project that uses the kit: leave it out|NO_VERSION_RESOURCE DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "no version at all|it has no version: give the project one \\(project\\(Probe VERSION 1.0 ...\\)\\), or qk_add_plugin VERSION 1.0|DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "version not in numbers|the version '1.0-beta' is not one to four numbers joined by dots|VERSION 1.0-beta DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "version of five numbers|the version '1.2.3.4.5' is not one to four numbers|VERSION 1.2.3.4.5 DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "version number too large|the version '1.65536' has a number above 65535|VERSION 1.65536 DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "display name with a quote|the display name 'Say \"hi\"' is not printable ASCII without quotes and backslashes|VERSION 1.0 DISPLAY_NAME [[Say \"hi\"]] DEFINITION Probe.cpp DSP Module GUI GuiModule"
  "display name beyond ASCII|the display name 'Gäte' is not printable ASCII|VERSION 1.0 DISPLAY_NAME Gäte DEFINITION Probe.cpp DSP Module GUI GuiModule"
)

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 what)
  list(GET fields 1 expected)
  list(GET fields 2 arguments)
  string(MAKE_C_IDENTIFIER "${what}" folder)
  set(source_dir ${WORK_DIR}/${folder})
  file(REMOVE_RECURSE ${source_dir})
  file(WRITE ${source_dir}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(Probe NONE)\n"
    "include(${PLUGIN_CMAKE})\n"
    "qk_add_plugin(Probe ${arguments})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${source_dir}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(result EQUAL 0)
    message(SEND_ERROR "${what}: the configuration succeeded")
    math(EXPR failures "${failures} + 1")
  elseif(NOT flat MATCHES "qk_add_plugin\\(Probe\\): ${expected}")
    message(SEND_ERROR "${what}: expected \"${expected}\" in:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases total)
math(EXPR passed "${total} - ${failures}")
message(STATUS "${passed} passed, ${failures} failed")
