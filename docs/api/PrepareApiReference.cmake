# Prepares a Doxygen run of the API reference (cmake -P), before doxygen reads
# OUTPUT_DIR/Doxyfile:
# - checks that every public header carries a `/// \file` description:
#   Doxygen checks the declarations of a header only when the header itself
#   is documented, so a header without one would escape the reference;
# - writes OUTPUT_DIR/mainpage.md: this folder's mainpage.md with the
#   README's "Writing a plug-in" section put in place of its marker line, so
#   that the README stays the one text of that section;
# - writes OUTPUT_DIR/Doxyfile from Doxyfile.in.
# Takes SOURCE_DIR (the project root), OUTPUT_DIR and PROJECT_VERSION.
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR OUTPUT_DIR PROJECT_VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PrepareApiReference.cmake needs -D${variable}=...")
  endif()
endforeach()
set(API_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(API_SOURCE_DIR ${SOURCE_DIR})
set(API_OUTPUT_DIR ${OUTPUT_DIR})
set(API_MAIN_PAGE ${OUTPUT_DIR}/mainpage.md)
set(API_LAYOUT_PAGE ${API_PAGE_DIR}/layouts.md)

file(GLOB headers ${SOURCE_DIR}/host_interface/include/qk/*.h ${SOURCE_DIR}/host_interface/binary/include/qk/binary/*.h)
set(undescribed "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} file_commands REGEX "^/// \\\\file$")
  if(NOT file_commands)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${header})
    list(APPEND undescribed ${name})
  endif()
endforeach()
if(undescribed)
  list(JOIN undescribed "\n  " undescribed)
  message(FATAL_ERROR "API reference: these public headers have no `/// \\file` description, so "
                      "their declarations would not be checked:\n  ${undescribed}")
endif()

set(marker "<!-- README: Writing a plug-in -->")
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Writing a plug-in\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "API reference: README.md has no section \"## Writing a plug-in\"")
endif()
math(EXPR begin "${begin} + 1")
string(SUBSTRING "${readme}" ${begin} -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
file(READ ${API_PAGE_DIR}/mainpage.md main_page)
string(FIND "${main_page}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "API reference: mainpage.md has no line ${marker}")
endif()
string(REPLACE "${marker}\n" "${section}" main_page "${main_page}")
file(WRITE ${API_MAIN_PAGE} "${main_page}")
configure_file(${API_PAGE_DIR}/Doxyfile.in ${OUTPUT_DIR}/Doxyfile @ONLY)
