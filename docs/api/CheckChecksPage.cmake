# Test of the API reference's page of the validator's checks (cmake -P):
# every check that `modhost validate --list` names has its section on the
# page, with what a failure means and how to fix it, each said.
# Takes MODHOST and PAGE (the page's HTML).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${MODHOST} validate --list OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
file(READ ${PAGE} page)
string(REGEX MATCHALL "(^|\n)[a-z0-9-]+ " names "${listed}")
if(NOT names)
  message(FATAL_ERROR "modhost validate --list named no check:\n${listed}")
endif()
set(failures "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  string(REPLACE "-" "_" label "check_${name}")
  # Doxygen writes a section as an anchor with its label, its title, then
  # its paragraphs; the two explanations must hold some text.
  string(FIND "${page}" "id=\"${label}\"" at)
  if(at EQUAL -1)
    string(APPEND failures "${name}: no section ${label}\n")
    continue()
  endif()
  # The section runs to the next check's anchor, or to the end of the page.
  string(SUBSTRING "${page}" ${at} -1 section)
  string(LENGTH "id=\"${label}\"" skip)
  string(SUBSTRING "${section}" ${skip} -1 rest)
  string(FIND "${rest}" "id=\"check_" next)
  if(NOT next EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${next} rest)
  endif()
  if(NOT rest MATCHES "^></a>\n${name}</h1>"
     OR NOT rest MATCHES "<b>What a failure means.</b> ([^<]|<a )"
     OR NOT rest MATCHES "<b>How to fix it.</b> ([^<]|<a )")
    string(APPEND failures "${name}: its section lacks its title or an explanation:\n${rest}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${PAGE}:\n${failures}")
endif()
list(LENGTH names count)
message(STATUS "${count} checks, each explained on the page")
