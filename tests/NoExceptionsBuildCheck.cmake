# cmake -DPLUGIN_CMAKE=<cmake/Plugin.cmake> -DTOOLCHAIN_DIR=<cmake/> -DNINJA=<ninja>
#       -DCOMPILERS=<compiler;...> -DWORK_DIR=<dir> -P NoExceptionsBuildCheck.cmake
#
# A throw, try or catch in a plug-in built without exceptions (qk_add_plugin's
# default runtime) stops its build with a line that names the fix, RUNTIME
# FULL, after the compiler's own message; the same sources compile with
# RUNTIME FULL, and an error of another kind gets no such line. Checked with
# each compiler of COMPILERS (gcc and clang; mingw-w64 is named as
# "mingw", through the toolchain file), in a small project outside the tree
# that builds the plug-ins' units one at a time (the layer is never reached).

# The plug-ins' units, by file name.
set(units Throws.cpp Catches.cpp Broken.cpp Typeid.cpp)
set(unit_Throws.cpp "int answer(int x) {\n    if (x < 0) {\n        throw x;\n    }\n    return x;\n}\n")
set(unit_Catches.cpp "int guarded(int (*f)(int)) {\n    try {\n        return f(1);\n    } catch (...) {\n        return 0;\n    }\n}\n")
set(unit_Broken.cpp "int broken() { return 1 }\n")
set(unit_Typeid.cpp "#include <typeinfo>\nstruct Base {\n    virtual ~Base();\n};\nstruct Derived : Base {};\n"
                    "const std::type_info& typeOf(Base& b) {\n    return typeid(b);\n}\n"
                    "Derived* derived(Base* b) {\n    return dynamic_cast<Derived*>(b);\n}\n")
# Plug-in, unit, then what its build does: "names" (fails with the line that
# names RUNTIME FULL for that unit), "fails" (fails without it) or "compiles";
# "names-rtti" is "names" with the line for typeid and dynamic_cast in the
# Windows build (no RTTI), and "compiles" elsewhere.
set(cases
  "Probe|Throws.cpp|names"
  "Probe|Catches.cpp|names"
  "Probe|Broken.cpp|fails"
  "ProbeFull|Throws.cpp|compiles"
  "ProbeFull|Catches.cpp|compiles"
  "Probe|Typeid.cpp|names-rtti"
  "ProbeFull|Typeid.cpp|compiles")

set(failures 0)
set(total 0)
foreach(compiler IN LISTS COMPILERS)
  string(MAKE_C_IDENTIFIER "${compiler}" folder)
  set(source_dir ${WORK_DIR}/${folder})
  set(build_dir ${source_dir}/build)
  file(REMOVE_RECURSE ${source_dir})
  foreach(unit IN LISTS units)
    file(WRITE ${source_dir}/${unit} "${unit_${unit}}")
  endforeach()
  file(WRITE ${source_dir}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(Probe VERSION 1.0 LANGUAGES CXX)\n"
    "# The layer's names, so that the plug-ins configure; no unit here reaches it.\n"
    "foreach(layer plugin_entry no_exception_runtime)\n"
    "  add_library(QkPluginKit::\${layer} INTERFACE IMPORTED)\n"
    "endforeach()\n"
    "include(${PLUGIN_CMAKE})\n"
    "qk_add_plugin(Probe DEFINITION Throws.cpp DSP PinTableModule GUI Gui SOURCES Catches.cpp Broken.cpp Typeid.cpp)\n"
    "qk_add_plugin(ProbeFull RUNTIME FULL DEFINITION Throws.cpp DSP PinTableModule GUI Gui SOURCES Catches.cpp Typeid.cpp)\n"
    "file(WRITE \${CMAKE_BINARY_DIR}/object-extension.txt \${CMAKE_CXX_OUTPUT_EXTENSION})\n")
  if(compiler STREQUAL "mingw")
    set(chosen -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_DIR}/toolchain-mingw-i686.cmake)
  else()
    set(chosen -DCMAKE_CXX_COMPILER=${compiler})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA} ${chosen}
                          -S ${source_dir} -B ${build_dir}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${compiler}: the probe project does not configure:\n${output}")
  endif()
  file(READ ${build_dir}/object-extension.txt extension)

  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 plugin)
    list(GET fields 1 unit)
    list(GET fields 2 expected)
    math(EXPR total "${total} + 1")
    execute_process(COMMAND ${NINJA} -C ${build_dir} CMakeFiles/${plugin}.dir/${unit}${extension}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(line "${source_dir}/${unit}: ${plugin} is built with RUNTIME NO_EXCEPTIONS; to use exceptions, ")
    if(expected STREQUAL "names-rtti")
      set(expected compiles)
      if(compiler STREQUAL "mingw")
        set(expected names)
        set(line "${source_dir}/${unit}: ${plugin} is built with RUNTIME NO_EXCEPTIONS, without RTTI on Windows; ")
        string(APPEND line "to use typeid or dynamic_cast, ")
      endif()
    endif()
    string(APPEND line "give qk_add_plugin(${plugin} RUNTIME FULL ...)\n")
    string(FIND "${output}" "${line}" at)
    string(FIND "${output}" "RUNTIME FULL" named)
    set(problem "")
    if(expected STREQUAL "compiles" AND NOT result EQUAL 0)
      set(problem "does not compile")
    elseif(NOT expected STREQUAL "compiles" AND result EQUAL 0)
      set(problem "compiles, but must not")
    elseif(expected STREQUAL "names" AND at EQUAL -1)
      set(problem "fails without the line\n  ${line}")
    elseif(NOT expected STREQUAL "names" AND NOT named EQUAL -1)
      set(problem "names RUNTIME FULL, but must not")
    endif()
    if(problem)
      message(SEND_ERROR "${compiler}, ${plugin}, ${unit}: ${problem}\n${output}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
math(EXPR passed "${total} - ${failures}")
message(STATUS "${passed} passed, ${failures} failed (compilers: ${COMPILERS})")
