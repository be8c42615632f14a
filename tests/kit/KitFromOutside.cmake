# cmake -DSOURCE_DIR=<tree> -DBUILD_DIRS=<native;linux-i386;win32 builds> -DVERSION=<version>
#       -P KitFromOutside.cmake
#
# The kit as an author uses it, outside this tree: installed from this tree's
# builds into a scratch prefix, which is then moved (nothing installed may
# point back); a project made by the kit's qk-new-plugin in a scratch folder,
# and a copy of the installed example (qk-new-plugin --example counter).
# The project's native, win32 and linux-i386 workflows and the example's
# native one (configure, build, test: modhost validate on the .so, on the DLL
# through the 32-bit modhost's loader, on the 32-bit .so through the 32-bit
# modhost under qemu, and the script test) with nothing but their
# presets to find the kit (qk-new-plugin writes the prefix there), warnings
# not made errors; and no path of this tree or its builds in their CMake
# caches, compile commands or the kit's own files, the debug information of
# its libraries included. (The example's DLL is built and validated through
# the loader in this tree's win32 and linux-i386 builds.) Then the project's
# release the win32 build packs (the DLL with its version resource, within
# 8 KiB and three imports, README.txt, SHA256SUMS.txt that sha256sum -c
# accepts); and its debug preset: its workflow, gdb stopping in the layer's
# installed source, and two faults its tests report.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KitSupport.cmake)
scratch_folder(scratch qk-kit-outside)
install_kit(${scratch}/staged ${BUILD_DIRS})
file(RENAME ${scratch}/staged ${scratch}/kit)
set(prefix ${scratch}/kit)

file(REAL_PATH ${SOURCE_DIR} real_source_dir)
set(tree_paths ${SOURCE_DIR} ${real_source_dir} ${BUILD_DIRS})
file(GLOB_RECURSE kit_texts ${prefix}/lib/cmake/* ${prefix}/share/qk/* ${prefix}/bin/qk-new-plugin)
foreach(file IN LISTS kit_texts)
  expect_no_path_of(${file} ${tree_paths})
endforeach()
# The commands say the kit's version, and their manual pages (help2man) are
# installed.
foreach(program modhost qk-new-plugin)
  must_run("${program} --version" ${scratch} ${prefix}/bin/${program} --version)
  if(NOT step_out STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version printed '${step_out}', not '${program} ${VERSION}'")
  endif()
  file(READ ${prefix}/share/man/man1/${program}.1 page)
  string(TOUPPER ${program} title)
  # help2man read the usage (SYNOPSIS) and the options, and the page points
  # to the other command and to the guide.
  if(NOT page MATCHES "\n[.]TH ${title} \"1\"[^\n]*\"${program} ${VERSION}\"" OR NOT page MATCHES "\n[.]SH SYNOPSIS\n"
     OR NOT page MATCHES "\n[.]SH \"SEE ALSO\"\n[^\n]*(modhost|qk-new-plugin)" OR NOT page MATCHES "share/doc/qk-plugin-kit/api/index[.]html")
    message(FATAL_ERROR "share/man/man1/${program}.1 is not ${program}'s page, version ${VERSION}:\n${page}")
  endif()
endforeach()

file(GLOB_RECURSE kit_libraries ${prefix}/lib/qk/*.a ${prefix}/lib/qk/*.o ${prefix}/lib/qk/*.obj)
foreach(file IN LISTS kit_libraries)
  expect_debug_info_of_kit(${file} ${tree_paths})
endforeach()

# qk-new-plugin refuses what tools/new-plugin.sh refuses (the same checks),
# and a folder that holds something, with exit code 2 and nothing written.
file(WRITE ${scratch}/taken/file.txt "")
foreach(words "1Gate" "Ga__te" "Test" "G1234567890123456789012345678901234567890"
              "--runtime;slim;Gate" "Gate;${scratch}/taken" ""
              "--example;nosuch" "--example;../kit" "--example;" "--example;counter;${scratch}/taken"
              "--vendor;A\"B;Gate" "--vendor;<your vendor>;Gate" "--vendor; Acme;Gate" "--vendor;;Gate"
              "--vendor;AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA;Gate" "--vendor")
  execute_process(COMMAND ${prefix}/bin/qk-new-plugin ${words} WORKING_DIRECTORY ${scratch}
                  RESULT_VARIABLE exit_code OUTPUT_QUIET ERROR_VARIABLE err)
  file(GLOB entries RELATIVE ${scratch} ${scratch}/* ${scratch}/.*)
  if(NOT exit_code EQUAL 2 OR NOT err MATCHES "^qk-new-plugin: [^\n]+\n$" OR NOT entries STREQUAL "kit;taken")
    message(FATAL_ERROR "qk-new-plugin '${words}': exit ${exit_code}, ${err}, left: ${entries}")
  endif()
endforeach()

# The vendor goes into the identifier, display name, company and copyright;
# the characters sed would read as special stay as they are.
set(vendor "A&B|C/D")
must_run("qk-new-plugin --vendor" ${scratch} ${prefix}/bin/qk-new-plugin --vendor ${vendor} Gate ${scratch}/gate)
file(READ ${scratch}/gate/Gate.cpp definition)
file(READ ${scratch}/gate/CMakeLists.txt lists)
string(FIND "${definition}" "\"${vendor} Gate 1.0\"" identifier_at)
string(FIND "${lists}" "DISPLAY_NAME \"${vendor} Gate\"" display_name_at)
string(FIND "${lists}" "COMPANY \"${vendor}\"" company_at)
if(identifier_at EQUAL -1 OR display_name_at EQUAL -1 OR company_at EQUAL -1 OR lists MATCHES "<your vendor>")
  message(FATAL_ERROR "qk-new-plugin --vendor '${vendor}' did not write the vendor into the texts:\n"
                      "${definition}\n${lists}")
endif()
# The installed example, copied with presets that name the moved kit: the
# guide's road from the package to a validated example.
must_run("qk-new-plugin --example" ${scratch} ${prefix}/bin/qk-new-plugin --example counter)
foreach(project_preset_and_tests "gate|native|modhost.validate.Gate;modhost.run.Gate"
                                 "gate|win32|modhost.dll.validate.Gate;modhost.dll.run.Gate"
                                 "gate|linux-i386|modhost.validate.Gate;modhost.run.Gate"
                                 "counter|native|modhost.validate.Counter;modhost.run.Counter")
  string(REPLACE "|" ";" preset_and_tests "${project_preset_and_tests}")
  list(POP_FRONT preset_and_tests folder preset)
  set(project ${scratch}/${folder})
  string(TIMESTAMP started "%s")
  must_run("the ${preset} workflow" ${project} ${CMAKE_COMMAND} --workflow --preset ${preset})
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "the ${preset} workflow of ${folder} took ${seconds} s")
  foreach(test IN LISTS preset_and_tests)
    if(NOT step_out MATCHES "Test +#[0-9]+: ${test} [.]+ +Passed")
      message(FATAL_ERROR "the ${preset} workflow did not pass ${test}:\n${step_out}")
    endif()
  endforeach()
  foreach(file CMakeCache.txt compile_commands.json)
    expect_no_path_of(${project}/build/${preset}/${file} ${tree_paths})
  endforeach()
  # An author's warnings stay warnings unless QK_WERROR=ON asks otherwise: a
  # newer compiler's new warning must not stop the build.
  file(READ ${project}/build/${preset}/compile_commands.json commands)
  if(commands MATCHES "-Werror")
    message(FATAL_ERROR "the ${preset} build makes warnings errors without QK_WERROR=ON")
  endif()
endforeach()
set(project ${scratch}/gate)
foreach(file Gate.dll Gate.dll.debug)
  if(NOT EXISTS ${project}/build/win32/plugins/${file})
    message(FATAL_ERROR "the win32 workflow made no build/win32/plugins/${file}")
  endif()
endforeach()

# The debug preset: the untouched template passes its tests there (modhost
# loads the plug-in built under ASan and UBSan with their runtime preloaded).
must_run("the debug workflow" ${project} ${CMAKE_COMMAND} --workflow --preset debug)
if(NOT step_out MATCHES "100% tests passed, 0 tests failed out of 2")
  message(FATAL_ERROR "the debug workflow did not pass its two tests:\n${step_out}")
endif()

# Its version resource holds the project's version and the display name;
# with it, the template's DLL of the small runtime fits in 8 KiB and imports
# malloc, free and abort alone.
find_program(PYTHON3 python3 REQUIRED)
must_run("the DLL's version resource and size" ${project} ${PYTHON3} ${SOURCE_DIR}/tools/check_plugin_pe.py
         --small-runtime --max-bytes 8192 --version-resource "${vendor} Gate" 1.0 ${project}/build/win32/plugins/Gate.dll)

# The vendor is the company and the copyright holder of the version resource.
# (The script's lines are apart: a semicolon would split the argument.)
must_run("the DLL's version strings" ${project} ${PYTHON3} -c [[
import sys
sys.path.insert(0, sys.argv[1])
import check_plugin_pe as pe
strings = pe.PeImage(open(sys.argv[2], 'rb').read()).version_resource()['strings']
print(strings.get('CompanyName'))
print(strings.get('LegalCopyright'))
]] ${SOURCE_DIR}/tools ${project}/build/win32/plugins/Gate.dll)
if(NOT step_out MATCHES "^A&B\\|C/D\nCopyright [0-9][0-9][0-9][0-9] A&B\\|C/D\n$")
  message(FATAL_ERROR "the DLL's CompanyName and LegalCopyright are not the vendor's:\n${step_out}")
endif()

# The release is refused while the about text holds the template's
# placeholders, naming the check, and no archive is left.
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset win32 --target package WORKING_DIRECTORY ${project}
                RESULT_VARIABLE refused OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(refused EQUAL 0 OR NOT "${out}${err}" MATCHES "Gate.dll: modhost validate --strict did not pass it: placeholder-texts \\(WARNING\\)"
   OR EXISTS ${project}/build/win32/Gate-1.0-win32.zip)
  message(FATAL_ERROR "the release of the template's about text as it stands was not refused "
                      "naming placeholder-texts (exit ${refused}):\n${out}${err}")
endif()
file(READ ${project}/Gate.cpp definition)
string(REPLACE "<what it does, in one line>" "passes In to Out" definition "${definition}")
string(REPLACE "<your name>" "A&B|C/D" definition "${definition}")
string(REPLACE "<your web address>" "https://example.org/gate" definition "${definition}")
file(WRITE ${project}/Gate.cpp "${definition}")

# The release: the DLL, README.txt and SHA256SUMS.txt in a ZIP named after
# the project and its version, whose checksums sha256sum -c accepts.
must_run("the package target" ${project} ${CMAKE_COMMAND} --build --preset win32 --target package)
set(release Gate-1.0-win32)
must_run("listing the release" ${project} ${CMAKE_COMMAND} -E tar tf build/win32/${release}.zip)
string(REGEX REPLACE "\n$" "" listed "${step_out}")
string(REPLACE "\n" ";" listed "${listed}")
list(FILTER listed EXCLUDE REGEX "/$")
list(SORT listed)
set(wanted ${release}/Gate.dll ${release}/README.txt ${release}/SHA256SUMS.txt)
if(NOT listed STREQUAL wanted)
  message(FATAL_ERROR "the release holds [${listed}], not [${wanted}]")
endif()
file(MAKE_DIRECTORY ${scratch}/unpacked)
must_run("unpacking the release" ${scratch}/unpacked ${CMAKE_COMMAND} -E tar xf ${project}/build/win32/${release}.zip)
must_run("sha256sum -c" ${scratch}/unpacked/${release} sha256sum -c SHA256SUMS.txt)
file(READ ${scratch}/unpacked/${release}/README.txt readme)
if(NOT readme MATCHES "^Gate 1.0\n" OR NOT readme MATCHES "copy Gate.dll into")
  message(FATAL_ERROR "the release's README.txt does not name Gate 1.0 and how to install it:\n${readme}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${project}/build/win32/plugins/Gate.dll
                        ${scratch}/unpacked/${release}/Gate.dll RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the release's Gate.dll is not the one the build made")
endif()

# gdb stops in the layer, at its line in the source the kit installed, with
# the lines the debug build wrote (qk-kit.gdb: the kit's prefix was moved since
# it was installed). The gdb lines are printed for the log.
find_program(GDB gdb REQUIRED)
must_run("gdb" ${project} ${GDB} -batch -nx -x build/debug/qk-kit.gdb -ex "set breakpoint pending on"
         -ex "break qk::SEGUI_base::dispatch" -ex run -ex "info source"
         --args ${prefix}/bin/modhost run build/debug/plugins/Gate.so --script Gate.script)
message(STATUS "gdb on modhost run of the debug build:\n${step_out}")
set(source ${prefix}/share/qk/src/host_interface/SEGUI_base.cpp)
if(NOT step_out MATCHES "Breakpoint 1, qk::SEGUI_base::dispatch [^\n]* at /usr/share/qk/src/host_interface/SEGUI_base.cpp:([0-9]+)\n([0-9]+)\t"
   OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 OR NOT step_out MATCHES "Located in ${source}\n")
  message(FATAL_ERROR "gdb did not stop in the layer at a line of ${source}:\n${step_out}")
endif()

# Faults the debug preset finds: the handler's tests fail, naming each.
file(READ ${project}/GateGui.cpp handler)
set(fault_nested_pinAt "pinAt(0).writeInt(pinAt(1).readInt());")
set(report_nested_pinAt "Assertion [^\n]*pinAt: the shared accessor was bound again")
set(fault_heap_overflow "int* cells = new int[1](); cells[1] = 1; delete[] cells;")
set(report_heap_overflow "AddressSanitizer: heap-buffer-overflow")
foreach(fault nested_pinAt heap_overflow)
  string(REPLACE "if (out.readInt() != wanted)" "${fault_${fault}}\n    if (out.readInt() != wanted)"
         faulty "${handler}")
  file(WRITE ${project}/GateGui.cpp "${faulty}")
  execute_process(COMMAND ${CMAKE_COMMAND} --workflow --preset debug WORKING_DIRECTORY ${project}
                  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(exit_code EQUAL 0 OR NOT out MATCHES "modhost[.]validate[.]Gate [.]+[*]+Failed"
     OR NOT out MATCHES "${report_${fault}}")
    message(FATAL_ERROR "the debug workflow did not report the fault ${fault}:\n${out}\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
