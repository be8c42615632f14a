# Compiles a fixture that must not compile and checks that the compiler's
# message names each pin. Set: COMPILER, FLAGS (a list), SOURCE, CHECK (the
# function the message must name), PIN (one name, or several split by
# commas: a fixture with a case for each, every one of which must stop the
# build on its own).
execute_process(COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not")
endif()
string(REPLACE "," ";" pins "${PIN}")
foreach(pin IN LISTS pins)
  # GCC shows the name as text, clang as its bytes.
  set(bytes "")
  string(LENGTH "${pin}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${pin}" ${i} 1 character)
    string(HEX "${character}" hex)
    math(EXPR code "0x${hex}")
    list(APPEND bytes ${code})
  endforeach()
  list(JOIN bytes ", " bytes)
  if(NOT out MATCHES "${CHECK}[^\n]*(\"${pin}\"|{${bytes}, 0)")
    message(FATAL_ERROR "${SOURCE} failed, but the message does not name ${CHECK} for ${pin}:\n${out}")
  endif()
endforeach()
