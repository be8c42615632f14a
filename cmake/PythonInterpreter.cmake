# qk_find_python(): Python3_EXECUTABLE and Python3::Interpreter, for the PE
# check that a DLL's link runs and for the tests' scripts. A version
# manager's launcher on PATH (a pyenv shim: a shell script that looks up
# which interpreter to start) takes ten times the interpreter's own start,
# and a build and its tests start Python hundreds of times; so the first
# configure asks the interpreter found for its own path, and the cache keeps
# that path. A Python3_EXECUTABLE given on the command line is kept as given.
include_guard(GLOBAL)

macro(qk_find_python)
  if(NOT DEFINED CACHE{Python3_EXECUTABLE})
    find_program(QK_PYTHON_LAUNCHER NAMES python3 DOC "The python3 found on PATH")
    if(QK_PYTHON_LAUNCHER)
      execute_process(COMMAND ${QK_PYTHON_LAUNCHER} -c "import sys; print(sys.executable)"
                      OUTPUT_VARIABLE _qk_python_itself OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE _qk_python_result ERROR_QUIET)
      if(_qk_python_result EQUAL 0 AND IS_ABSOLUTE "${_qk_python_itself}"
         AND EXISTS "${_qk_python_itself}")
        set(Python3_EXECUTABLE ${_qk_python_itself}
            CACHE FILEPATH "The Python 3 interpreter itself, behind any launcher on PATH")
      endif()
    endif()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endmacro()
