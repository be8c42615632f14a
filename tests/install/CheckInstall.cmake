cmake_minimum_required(VERSION 3.25)
# Installs BUILD_DIR into INSTALL_DIR (emptied first) and checks it: exactly
# the DLLs of the SHIPPED plug-ins, and a README.txt that names each shipped
# plug-in's DLL and no DLL of the other REGISTERED plug-ins.
file(REMOVE_RECURSE ${INSTALL_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${INSTALL_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result})")
endif()

set(problems "")
file(GLOB installed_dlls RELATIVE ${INSTALL_DIR} ${INSTALL_DIR}/*.dll)
list(TRANSFORM SHIPPED APPEND .dll OUTPUT_VARIABLE expected_dlls)
list(SORT installed_dlls)
list(SORT expected_dlls)
if(NOT installed_dlls STREQUAL expected_dlls)
  string(APPEND problems "installed DLLs: ${installed_dlls}; shipped: ${expected_dlls}\n")
endif()

set(readme ${INSTALL_DIR}/README.txt)
if(NOT EXISTS ${readme})
  string(APPEND problems "no README.txt installed\n")
else()
  file(READ ${readme} text)
  foreach(plugin IN LISTS REGISTERED)
    string(FIND "${text}" "${plugin}.dll" at)
    if(plugin IN_LIST SHIPPED AND at EQUAL -1)
      string(APPEND problems "README.txt does not name the shipped ${plugin}.dll\n")
    elseif(NOT plugin IN_LIST SHIPPED AND NOT at EQUAL -1)
      string(APPEND problems "README.txt names ${plugin}.dll, which the install does not ship\n")
    endif()
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
