# The plug-in kit, for authors who keep a plug-in in a project of their own:
# `bash tools/install-kit.sh PREFIX` installs the component `kit` of the
# native, linux-i386, win32 and windows-host builds into one prefix, and
# `bash tools/package-kit.sh` packs it (CPack: .tar.gz and .deb). Every rule
# here is EXCLUDE_FROM_ALL, so that a plain install of the win32 build (the
# musician's DLLs) and the release zip stay as they are.
#
# The installed layout, the same from every build (so the three installs fit
# into one prefix), with nothing pointing back at this tree:
#   include/qk-plugin-kit/qk/          the C++ layer's public headers, as in
#                                      host_interface/include/qk/ (a folder of
#                                      their own: KitBuild.cmake says why)
#   include/qk-plugin-kit/qk/binary/   the binary interface's headers
#   lib/qk/<build>/                    the layer's static library, and the plug-in
#                                      entry objects (objects/), for the build
#                                      x86_64-linux, i386-linux or i686-windows
#                                      (KitBuild.cmake); i686-windows also has the
#                                      twins without exceptions
#   lib/cmake/QkPluginKit/             the package (find_package(QkPluginKit
#                                      CONFIG)), its imported targets per build,
#                                      qk_add_plugin and its helpers (with the
#                                      compiler launcher of its NO_EXCEPTIONS
#                                      plug-ins), the export lists, the toolchain
#                                      files, modhost's runner
#   bin/modhost                        modhost, x86-64
#   bin/modhost-i386                   modhost, 32-bit, with the PE loader (runs
#                                      under qemu-i386; loads the DLLs)
#   bin/qk-new-plugin                  makes a plug-in project from the template
#   share/qk/windows/modhost.exe       modhost for Windows (the windows-host
#                                      build), for authors who validate on
#                                      Windows; also in the kit's Windows archive
#   share/man/man1/                    modhost.1 and qk-new-plugin.1 (help2man)
#   share/qk/template/                 the template (tools/template/)
#   share/qk/src/host_interface/       the layer's sources, which its libraries'
#                                      debug information names
#   share/qk/examples/<name>/          the example projects (examples/counter/),
#                                      copied by qk-new-plugin --example
#   share/doc/qk-plugin-kit/api/       the API reference, where the build makes it
#   share/doc/qk-plugin-kit/README     where to start: the guide, the commands
include(CMakePackageConfigHelpers)
include(KitBuild)
# The windows-host build gives the kit modhost.exe alone: its layer is
# built with another thread model than the win32 build's, whose libraries
# the kit holds.
if(QK_WINDOWS_HOST)
  install(PROGRAMS $<TARGET_FILE:modhost> DESTINATION share/qk/windows COMPONENT kit EXCLUDE_FROM_ALL)
  add_custom_target(qk_kit DEPENDS modhost)
  return()
endif()
qk_kit_build(QK_KIT_BUILD)
if(NOT QK_KIT_BUILD OR QK_FUZZ OR QK_SANITIZE)
  return()  # no kit from this build
endif()

set(kit_cmake_dir lib/cmake/QkPluginKit)
set(kit_lib_dir lib/qk/${QK_KIT_BUILD})
set(kit COMPONENT kit EXCLUDE_FROM_ALL)

# The layer (host_interface/CMakeLists.txt names its targets), under the
# names QkPluginKit::<target>.
install(TARGETS ${QK_LAYER_TARGETS} EXPORT QkPluginKit
  ARCHIVE DESTINATION ${kit_lib_dir} ${kit}
  OBJECTS DESTINATION ${kit_lib_dir}/objects ${kit})
install(EXPORT QkPluginKit NAMESPACE QkPluginKit:: DESTINATION ${kit_cmake_dir}
        FILE QkPluginKit-${QK_KIT_BUILD}.cmake ${kit})
# The public headers only: the layer's own (host_interface/src/) stay here.
install(DIRECTORY host_interface/include/ host_interface/binary/include/ DESTINATION ${QK_KIT_INCLUDE_DIR} ${kit}
        FILES_MATCHING PATTERN "*.h")

# The package: any build of the kit's version with the same major number
# serves, whatever the pointer size of the project that finds it.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QkPluginKitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  cmake/kit/QkPluginKitConfig.cmake
  ${CMAKE_BINARY_DIR}/QkPluginKitConfigVersion.cmake
  cmake/KitBuild.cmake
  cmake/Plugin.cmake
  cmake/PluginChecks.cmake
  cmake/PluginRegistry.cmake
  cmake/PluginRelease.cmake
  cmake/ReleaseValidation.cmake
  cmake/PythonInterpreter.cmake
  cmake/NoExceptionVariants.cmake
  cmake/Warnings.cmake
  cmake/no-exceptions-compile.sh
  cmake/split-debug-link.sh
  tools/check_plugin_pe.py
  cmake/plugin-exports.def
  cmake/plugin-exports.map
  cmake/toolchain-linux-i386.cmake
  cmake/toolchain-mingw-i686.cmake
  tools/modhost/tests/RunModhost.cmake
  DESTINATION ${kit_cmake_dir} ${kit})

# The template, and the command that makes a project from it.
install(DIRECTORY tools/template/plugin tools/template/project DESTINATION share/qk/template ${kit})
install(FILES tools/template/plugin-template.sh DESTINATION share/qk/template ${kit})
install(FILES .clang-format DESTINATION share/qk/template RENAME clang-format ${kit})
# qk-new-plugin --version prints the kit's version, written in here.
configure_file(tools/template/qk-new-plugin ${CMAKE_BINARY_DIR}/kit/qk-new-plugin @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/kit/qk-new-plugin DESTINATION bin ${kit})
# The example projects, as they stand here (a build folder made in one left out).
install(DIRECTORY examples/counter DESTINATION share/qk/examples ${kit} PATTERN build EXCLUDE)

# modhost: the native one as it is, the 32-bit one (with the PE loader)
# beside it under its own name.
set(kit_programs "")
set(installed_programs "")
if(TARGET modhost AND QK_KIT_BUILD STREQUAL "x86_64-linux")
  install(PROGRAMS $<TARGET_FILE:modhost> DESTINATION bin ${kit})
  set(kit_programs modhost)
  set(installed_programs bin/modhost)
elseif(TARGET modhost AND TARGET peloader)
  install(PROGRAMS $<TARGET_FILE:modhost> DESTINATION bin RENAME modhost-i386 ${kit})
  set(kit_programs modhost)
  set(installed_programs bin/modhost-i386)
endif()

# The layer's libraries keep their debug information, which names the
# installed files (host_interface/CMakeLists.txt maps the paths), with the
# layer's sources beside the kit so that a debugger steps into them. modhost
# is installed without it: it would name this tree's files, and triple its
# size. (Runs after the rules above, which put the files there.)
install(DIRECTORY host_interface/src/ DESTINATION share/qk/src/host_interface ${kit})
install(CODE "set(QK_STRIP [[${CMAKE_STRIP}]])
set(QK_KIT_PROGRAMS [[${installed_programs}]])" ${kit})
install(CODE [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(program IN LISTS QK_KIT_PROGRAMS)
    execute_process(COMMAND ${QK_STRIP} ${prefix}/${program} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
]] ${kit})

# `cmake --build --preset <preset> --target qk_kit` builds what the kit
# installs from this build, and nothing else.
set(kit_built "")
foreach(target IN LISTS QK_LAYER_TARGETS kit_programs)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND kit_built ${target})
  endif()
endforeach()
add_custom_target(qk_kit DEPENDS ${kit_built})

# The manual pages of modhost and qk-new-plugin (share/man/man1), made from
# their --help and --version by help2man (which is why each --help is laid
# out in the GNU way: Usage, Options, Exit status), in the native build, whose modhost
# runs here: part of its every build (a second or two), since each install
# of the kit from it needs them.
if(QK_KIT_BUILD STREQUAL "x86_64-linux")
  find_program(QK_HELP2MAN help2man REQUIRED)
  set(man_dir ${CMAKE_BINARY_DIR}/kit/man)
  set(pages "")
  foreach(program_and_name "modhost|host and validator of QK plug-ins"
                           "qk-new-plugin|make the project of a new QK plug-in")
    string(REPLACE "|" ";" program_and_name "${program_and_name}")
    list(GET program_and_name 0 program)
    list(GET program_and_name 1 description)
    if(program STREQUAL "modhost")
      set(executable $<TARGET_FILE:modhost>)
    else()
      set(executable ${CMAKE_BINARY_DIR}/kit/qk-new-plugin)
    endif()
    # docs/man/<program>.h2m adds what --help does not say: SEE ALSO.
    set(include_file ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
    add_custom_command(OUTPUT ${man_dir}/${program}.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${QK_HELP2MAN} --no-info --no-discard-stderr --name=${description}
              --include=${include_file} --output=${man_dir}/${program}.1 ${executable}
      DEPENDS ${executable} ${include_file} VERBATIM)
    list(APPEND pages ${man_dir}/${program}.1)
  endforeach()
  add_custom_target(qk_man_pages ALL DEPENDS ${pages})
  add_dependencies(qk_kit qk_man_pages)
  install(FILES ${pages} DESTINATION share/man/man1 ${kit})
  # Where a user of the package looks first, the Debian way: the package's
  # own folder under share/doc, beside the guide.
  install(FILES docs/README-kit.txt DESTINATION share/doc/qk-plugin-kit RENAME README ${kit})
endif()

# The API reference, where this build makes it (the target api_reference,
# docs/api/, which also installs it into the kit): the kit waits for it.
# Looked for once the whole tree is read.
function(_qk_kit_needs_api_reference)
  if(TARGET api_reference)
    add_dependencies(qk_kit api_reference)
  endif()
endfunction()
cmake_language(DEFER CALL _qk_kit_needs_api_reference)

# The packages of the kit (tools/package-kit.sh), from the native build: a
# CPack configuration of its own, apart from the release zip's, that packs
# the kit of the three builds as tools/install-kit.sh installs it into
# build/packages/kit.
if(QK_KIT_BUILD STREQUAL "x86_64-linux")
  cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH builds_dir)
  set(kit_packages_dir ${builds_dir}/packages)
  set(kit_staging_dir ${kit_packages_dir}/kit)
  configure_file(cmake/kit/CPackKitConfig.cmake.in ${CMAKE_BINARY_DIR}/CPackKitConfig.cmake @ONLY)
endif()
