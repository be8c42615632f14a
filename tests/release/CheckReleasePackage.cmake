# Unpacks the release ZIP of the win32 build and checks it as a musician
# would receive it: exactly the shipped files and their checksum list, every
# checksum right, the DLLs the ones the build made, and each DLL passing
# modhost validate. Arguments:
#   PACKAGE       the ZIP
#   EXPECTED      the files it must hold besides SHA256SUMS.txt
#   BUILT_DLLS    the win32 build's DLLs, which the packaged ones must equal
#   MODHOST       the emulator, if any, and modhost (a list)
#   WORK_DIR      where to unpack
foreach(argument PACKAGE EXPECTED BUILT_DLLS MODHOST WORK_DIR)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "CheckReleasePackage.cmake needs -D${argument}=...")
  endif()
endforeach()
if(NOT EXISTS ${PACKAGE})
  message(FATAL_ERROR "${PACKAGE} is missing: make it with "
                      "cmake --build --preset win32 --target package")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE} WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${PACKAGE}")
endif()
get_filename_component(top ${PACKAGE} NAME_WLE)
set(unpacked ${WORK_DIR}/${top})

set(problems "")
file(GLOB_RECURSE found RELATIVE ${unpacked} ${WORK_DIR}/*)
set(wanted ${EXPECTED} SHA256SUMS.txt)
list(SORT found)
list(SORT wanted)
if(NOT found STREQUAL wanted)
  string(APPEND problems "the package holds [${found}], not [${wanted}] in ${top}/\n")
endif()

# Every line "checksum  name" right, and every file named once.
file(STRINGS ${unpacked}/SHA256SUMS.txt lines)
set(listed "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    string(APPEND problems "SHA256SUMS.txt: not a checksum line: ${line}\n")
    continue()
  endif()
  set(name ${CMAKE_MATCH_2})
  set(sum ${CMAKE_MATCH_1})
  list(APPEND listed ${name})
  if(NOT EXISTS ${unpacked}/${name})
    string(APPEND problems "SHA256SUMS.txt names a missing file: ${name}\n")
    continue()
  endif()
  file(SHA256 ${unpacked}/${name} actual)
  if(NOT actual STREQUAL sum)
    string(APPEND problems "checksum of ${name} is ${actual}, listed as ${sum}\n")
  endif()
endforeach()
list(SORT listed)
set(expected_listed ${EXPECTED})
list(SORT expected_listed)
if(NOT listed STREQUAL expected_listed)
  string(APPEND problems "SHA256SUMS.txt lists [${listed}], not [${expected_listed}]\n")
endif()

foreach(built IN LISTS BUILT_DLLS)
  get_filename_component(name ${built} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${built} ${unpacked}/${name}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND problems "${name} in the package is not the built one: make the package again\n")
  endif()
  execute_process(COMMAND ${MODHOST} validate ${unpacked}/${name}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND problems "modhost validate ${name} answered ${result}:\n${output}${errors}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
