# Test of the API reference's own check (cmake -P): on copies of the public
# headers, an unchanged copy must give a reference without warnings, and a
# copy with one undocumented declaration must fail, naming it.
# Takes DOXYGEN, PYTHON, SOURCE_DIR, WORK_DIR, PROJECT_VERSION and MODHOST.
cmake_minimum_required(VERSION 3.25)

# Copies the headers and the example project the guide quotes into WORK_DIR/<name>/, applies the change
# (in FILE, FROM replaced by TO; FROM empty appends TO; a missing FILE is
# written as TO) and runs the reference's preparation, doxygen and the
# check of what Doxygen does not warn about there.
# Sets <name>_result (0 when both passed) and <name>_output.
function(run_reference name file from to)
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/host_interface/include/qk ${root}/host_interface/binary/include/qk/binary)
  file(GLOB layer ${SOURCE_DIR}/host_interface/include/qk/*.h)
  file(GLOB binary ${SOURCE_DIR}/host_interface/binary/include/qk/binary/*.h)
  file(COPY ${layer} DESTINATION ${root}/host_interface/include/qk)
  file(COPY ${binary} DESTINATION ${root}/host_interface/binary/include/qk/binary)
  file(COPY ${SOURCE_DIR}/examples/counter DESTINATION ${root}/examples)
  # FILE is a layer header (X.h) or a binary interface one (binary/X.h).
  if(file)
    set(path ${root}/host_interface/include/qk/${file})
    if(file MATCHES "^binary/")
      set(path ${root}/host_interface/binary/include/qk/${file})
    endif()
    if(NOT EXISTS ${path})
      file(WRITE ${path} "${to}")
    elseif(from STREQUAL "")
      file(APPEND ${path} "${to}")
    else()
      file(READ ${path} text)
      string(FIND "${text}" "${from}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "case ${name}: ${file} no longer holds the text the case changes")
      endif()
      string(REPLACE "${from}" "${to}" text "${text}")
      file(WRITE ${path} "${text}")
    endif()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DOUTPUT_DIR=${root}/out
            -DPROJECT_VERSION=${PROJECT_VERSION} -DMODHOST=${MODHOST}
            -P ${CMAKE_CURRENT_LIST_DIR}/PrepareApiReference.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    # The warnings and the XML are all the check needs: no HTML, for speed.
    file(APPEND ${root}/out/Doxyfile "GENERATE_HTML = NO\n")
    execute_process(COMMAND ${DOXYGEN} ${root}/out/Doxyfile WORKING_DIRECTORY ${root}/out
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(result EQUAL 0)
    execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_documented.py ${root}/out/xml
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  set(${name}_result ${result} PARENT_SCOPE)
  set(${name}_output "${output}" PARENT_SCOPE)
endfunction()

set(failures "")

run_reference(unchanged "" "" "")
if(NOT unchanged_result EQUAL 0)
  string(APPEND failures "the unchanged headers fail:\n${unchanged_output}\n")
endif()

# A copy changed by one declaration without documentation must fail, and the
# failure must name the declaration (or the header).
function(expect_rejected name file from to named)
  run_reference(${name} "${file}" "${from}" "${to}")
  if(${name}_result EQUAL 0)
    string(APPEND failures "${name}: the reference was made without complaint\n")
  elseif(NOT ${name}_output MATCHES "${named}")
    string(APPEND failures "${name}: failed without naming ${named}:\n${${name}_output}\n")
  else()
    message(STATUS "${name}: rejected, naming ${named}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_rejected(field PinRow.h "struct PinRow {\n" "struct PinRow {\n    int undocumentedField;\n"
                undocumentedField)
expect_rejected(enumerator binary/DspOpcode.h "    Open = 0," "    Undocumented = 99,\n    Open = 0,"
                Undocumented)
expect_rejected(member_function EnumList.h "class EnumList {\npublic:\n"
                "class EnumList {\npublic:\n    void undocumentedCall();\n" undocumentedCall)
expect_rejected(destructor SEPin.h "    /// Releases nothing: the pin owns no memory.\n" "" "~SEPin")
# Protected members are the module bases' interface to module code: as
# public as the public ones.
expect_rejected(protected_member_function PinTableModule.h "protected:\n"
                "protected:\n    void undocumentedProtectedCall();\n" undocumentedProtectedCall)
expect_rejected(protected_destructor PinTableModule.h
                "    /// Releases nothing of its own: the table is not the instance's.\n\
    ~PinTableModule() override = default;\n\nprotected:\n"
                "\nprotected:\n    ~PinTableModule() override = default;\n" "~PinTableModule")
expect_rejected(protected_enumerator PinTableModule.h "protected:\n"
                "protected:\n    /// Documented.\n    enum class Kind { UndocumentedProtectedValue };\n"
                UndocumentedProtectedValue)
expect_rejected(free_function binary/PinDescription.h "" "int undocumentedFreeFunction();\n"
                undocumentedFreeFunction)
expect_rejected(header_without_description binary/Undescribed.h ""
                "#pragma once\n/// Documented, in a header that is not.\nstruct Described {};\n"
                Undescribed.h)

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
