# Compiles a fixture that must not compile and checks that the compiler
# stops at each of its lines marked "stops the build", each on its own (a
# line the compiler lets through is missing from its errors), and that its
# message names CHECK. Set: COMPILER, FLAGS (a list), SOURCE, CHECK.
execute_process(COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not")
endif()
if(NOT out MATCHES "${CHECK}")
  message(FATAL_ERROR "${SOURCE} failed, but the message does not name ${CHECK}:\n${out}")
endif()
# Both compilers name the line of the call that is no constant expression as
# FILE:LINE:COLUMN (GCC in its "in 'constexpr' expansion of" line, clang in
# its error).
cmake_path(GET SOURCE FILENAME name)
file(STRINGS ${SOURCE} lines)
set(number 0)
set(marked 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(NOT line MATCHES "// stops the build$")
    continue()
  endif()
  math(EXPR marked "${marked} + 1")
  if(NOT out MATCHES "${name}:${number}:[0-9]+:")
    message(FATAL_ERROR "${name}:${number} compiled, but must not:\n  ${line}\n${out}")
  endif()
endforeach()
if(marked EQUAL 0)
  message(FATAL_ERROR "${SOURCE} marks no line that stops the build")
endif()
