# Compiles a fixture that must not compile and checks that the compiler's
# message names the pin. Set: COMPILER, FLAGS (a list), SOURCE, CHECK (the
# function the message must name), PIN.
execute_process(COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
# GCC shows the name as text, clang as its bytes.
set(bytes "")
string(LENGTH "${PIN}" length)
math(EXPR last "${length} - 1")
foreach(i RANGE ${last})
  string(SUBSTRING "${PIN}" ${i} 1 character)
  string(HEX "${character}" hex)
  math(EXPR code "0x${hex}")
  list(APPEND bytes ${code})
endforeach()
list(JOIN bytes ", " bytes)
if(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not")
endif()
if(NOT out MATCHES "${CHECK}[^\n]*(\"${PIN}\"|{${bytes}, 0)")
  message(FATAL_ERROR "${SOURCE} failed, but the message does not name ${CHECK} for ${PIN}:\n${out}")
endif()
