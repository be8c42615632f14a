# Test of CheckShownAsTyped.cmake (cmake -P) on pages written here: a page
# with an option Doxygen turned into a dash, or an entity shown as its
# text, must fail naming the page and what it shows; a page with options in
# code, a dash between words and "<" shown as "&lt;" must pass.
# Takes WORK_DIR and CHECK.
cmake_minimum_required(VERSION 3.25)
set(failures "")

function(check_page name html expect_failure named)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/page.html "${html}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DHTML_DIR=${dir} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_failure AND result EQUAL 0)
    string(APPEND failures "${name}: passed\n")
  elseif(expect_failure AND NOT output MATCHES "${named}")
    string(APPEND failures "${name}: failed without naming ${named}:\n${output}\n")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    string(APPEND failures "${name}: failed:\n${output}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_page(dashed_option "<p>Run it with &ndash;seed N.</p>" TRUE "page.html: shows &ndash;seed where --seed")
check_page(dashed_option_as_character "<p>Run it with –in-process.</p>" TRUE "--in-process")
check_page(entity_shown "<p>by &amp;lt;your name&amp;gt;</p>" TRUE "&lt;")
check_page(as_typed
           "<p>Run it with <code>--seed N</code> &ndash; or --strict &ndash; by &lt;your name&gt;.</p>"
           FALSE "")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
