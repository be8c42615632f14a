# Checks that the API reference shows what a reader copies as it is typed
# (cmake -P): no option whose double hyphen Doxygen turned into a dash
# ("–seed" for --seed) and no entity shown as its own text ("&lt;" on the
# page, where "<" was meant). Takes HTML_DIR; fails naming each page and
# what it shows.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED HTML_DIR)
  message(FATAL_ERROR "CheckShownAsTyped.cmake needs -DHTML_DIR=...")
endif()
file(GLOB pages ${HTML_DIR}/*.html)
# The pages' semicolons stand in as another character while they are read:
# CMake's lists are separated by semicolons.
string(ASCII 31 semicolon)
set(problems "")
foreach(page IN LISTS pages)
  file(READ ${page} html)
  string(REPLACE ";" "${semicolon}" html "${html}")
  get_filename_component(name ${page} NAME)
  # An en dash right before a letter is a mangled option; a dash in prose
  # stands between spaces.
  string(REGEX MATCHALL "(&ndash${semicolon}|–)[A-Za-z][A-Za-z-]*" dashed "${html}")
  string(REGEX MATCHALL "&amp${semicolon}(lt|gt|amp|quot)${semicolon}" entities "${html}")
  foreach(found IN LISTS dashed entities)
    string(REPLACE "&ndash${semicolon}" "--" shown "${found}")
    string(REPLACE "–" "--" shown "${shown}")
    string(REPLACE "&amp${semicolon}" "&" shown "${shown}")
    list(APPEND problems "${name}: shows ${found} where ${shown} was written")
  endforeach()
endforeach()
if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " problems)
  string(REPLACE "${semicolon}" ";" problems "${problems}")
  message(FATAL_ERROR "API reference: text not shown as typed (write options in `code`, "
                      "escape -- as \\--):\n  ${problems}")
endif()
