# Helpers of the kit's tests, which run outside this tree: a scratch folder
# under the system's temporary folder, commands that must succeed, and the
# kit installed there from this tree's builds.

# scratch_folder(OUT_VAR NAME): a new, empty folder outside the source tree.
function(scratch_folder out_var name)
  set(base $ENV{TMPDIR})
  if(NOT base)
    set(base /tmp)
  endif()
  string(RANDOM LENGTH 8 suffix)
  set(folder ${base}/${name}-${suffix})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  set(${out_var} ${folder} PARENT_SCOPE)
endfunction()

# must_run(WHAT DIR command...): runs the command in DIR; fails the test with
# its output unless it succeeds. Sets step_out to its standard output.
function(must_run what dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "${what} failed (${exit_code}):\n${out}\n${err}")
  endif()
  set(step_out "${out}" PARENT_SCOPE)
endfunction()

# install_kit(PREFIX build_dir...): the component kit of each build, installed
# into PREFIX as tools/install-kit.sh does.
function(install_kit prefix)
  foreach(build_dir IN LISTS ARGN)
    if(NOT EXISTS ${build_dir}/cmake_install.cmake)
      cmake_path(GET build_dir FILENAME preset)
      message(FATAL_ERROR "${build_dir} is not built: build the ${preset} preset first "
                          "(bash tools/build-presets.sh native linux-i386 win32)")
    endif()
    must_run("installing the kit of ${build_dir}" ${build_dir}
             ${CMAKE_COMMAND} --install ${build_dir} --component kit --prefix ${prefix})
  endforeach()
endfunction()

# _expect_text_names_no_path(FILE TEXT path...): TEXT, read from FILE, names
# none of the paths.
function(_expect_text_names_no_path file text)
  foreach(path IN LISTS ARGN)
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${path}, a path of the kit's own tree")
    endif()
  endforeach()
endfunction()

# expect_no_path_of(FILE path...): FILE names none of the paths.
function(expect_no_path_of file)
  file(READ ${file} text)
  _expect_text_names_no_path(${file} "${text}" ${ARGN})
endfunction()

# expect_debug_info_of_kit(FILE path...): FILE (a library or object of the
# kit) carries debug information that names the layer's sources where the
# Debian package installs them, and names none of the paths.
function(expect_debug_info_of_kit file)
  file(STRINGS ${file} strings)
  list(JOIN strings "\n" text)
  if(NOT text MATCHES "/usr/share/qk/src/host_interface/[A-Za-z]+[.]cpp")
    message(FATAL_ERROR "${file} has no debug information naming /usr/share/qk/src/host_interface/")
  endif()
  _expect_text_names_no_path(${file} "${text}" ${ARGN})
endfunction()
