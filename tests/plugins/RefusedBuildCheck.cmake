# cmake -DBUILD_DIR=<build> -DTARGET=<plug-in> -DDLL=<its DLL> -DEXPECTED=<text;...>
#       -P RefusedBuildCheck.cmake
#
# A plug-in whose DLL the small runtime's check refuses stops the build after
# the link with a message holding each text of EXPECTED, and leaves neither
# the DLL nor its .dll.debug behind; so a second build links it again and
# fails the same way, rather than taking the refused DLL as up to date.
set(failures 0)
foreach(round first second)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(result EQUAL 0)
    message(SEND_ERROR "${TARGET}, ${round} build: succeeded, though its DLL should be refused:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
  foreach(text IN LISTS EXPECTED)
    string(FIND "${flat}" "${text}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${TARGET}, ${round} build: expected \"${text}\" in:\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  foreach(left ${DLL} ${DLL}.debug)
    if(EXISTS ${left})
      message(SEND_ERROR "${TARGET}, ${round} build: ${left} is left behind")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failed")
endif()
message(STATUS "${TARGET}: refused at both builds, nothing left behind")
