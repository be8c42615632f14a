# Builds the plug-in DLLs a second time, in another build folder, and checks
# that each is byte for byte the DLL of the first build. Arguments:
#   SOURCE_DIR      the project
#   SECOND_BUILD    the other build folder (kept, so later runs rebuild only
#                   what changed)
#   CONFIGURE_ARGS  the first build's generator, toolchain and build type
#   DLLS            the first build's DLLs; each target is named after its file
foreach(argument SOURCE_DIR SECOND_BUILD CONFIGURE_ARGS DLLS)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "RebuildAndCompare.cmake needs -D${argument}=...")
  endif()
endforeach()

set(targets "")
foreach(dll IN LISTS DLLS)
  get_filename_component(target ${dll} NAME_WE)
  list(APPEND targets ${target})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SECOND_BUILD} ${CONFIGURE_ARGS}
                        -DBUILD_TESTING=OFF
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring ${SECOND_BUILD} failed:\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SECOND_BUILD} --target ${targets}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building ${targets} in ${SECOND_BUILD} failed:\n${output}${errors}")
endif()

# Two links within one second would give equal bytes even with a time stamp;
# so each DLL's COFF header must carry none (0), whatever the clock did.
function(coff_time_stamp dll out_var)
  file(READ ${dll} pe_offset OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" pe_offset ${pe_offset})
  math(EXPR stamp_offset "0x${pe_offset} + 8")
  file(READ ${dll} stamp OFFSET ${stamp_offset} LIMIT 4 HEX)
  set(${out_var} ${stamp} PARENT_SCOPE)
endfunction()
set(stamped "")
foreach(dll IN LISTS DLLS)
  coff_time_stamp(${dll} stamp)
  if(NOT stamp STREQUAL "00000000")
    get_filename_component(name ${dll} NAME)
    list(APPEND stamped "${name} (0x${stamp}, bytes in file order)")
  endif()
endforeach()
if(stamped)
  message(FATAL_ERROR "DLLs that carry a link time stamp: ${stamped}")
endif()

set(differing "")
foreach(dll IN LISTS DLLS)
  get_filename_component(name ${dll} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dll} ${SECOND_BUILD}/plugins/${name}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "two builds of the same sources give different bytes: ${differing}")
endif()
