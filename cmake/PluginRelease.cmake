# The release package of a Windows build's plug-ins, for this tree and for an
# author's project that finds the installed kit (Plugin.cmake includes this
# file): a ZIP of what a plain install puts into its prefix, with
# SHA256SUMS.txt, the SHA-256 checksum of each file in the format
# sha256sum -c reads. `cmake --build --preset win32 --target package` makes
# it; `cmake --install build/win32 --prefix DIR` installs the same files.
include_guard(GLOBAL)

# qk_package_release(FILE_NAME name): the checksums and the ZIP
# <build>/NAME.zip, unpacking into a folder NAME, of everything a plain
# install puts in. Call it in the top folder, after every install rule.
function(qk_package_release)
  cmake_parse_arguments(ARG "" "FILE_NAME" "" ${ARGN})
  if(NOT ARG_FILE_NAME OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qk_package_release takes FILE_NAME name, nothing else")
  endif()
  # Sorted by name, so that the same files always give the same text. Runs
  # after the other install rules, which put the files there.
  install(CODE [[
    set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GLOB names RELATIVE "${dir}" "${dir}/*")
    list(REMOVE_ITEM names SHA256SUMS.txt)
    list(SORT names)
    set(sums "")
    foreach(name IN LISTS names)
      file(SHA256 "${dir}/${name}" hash)
      string(APPEND sums "${hash}  ${name}\n")
    endforeach()
    file(WRITE "${dir}/SHA256SUMS.txt" "${sums}")
  ]])
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${ARG_FILE_NAME})
  # Unpacks into a folder of the package's name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # What a plain install puts in, and no component installed only when asked
  # for by name (the plug-in kit's, in this tree).
  set(CPACK_MONOLITHIC_INSTALL ON)
  include(CPack)
endfunction()

# qk_add_release_package(PLUGIN name... README file): the release of an
# author's plug-ins from the win32 build, named after the project and its
# version:
#
#   cmake --build --preset win32 --target package
#     -> build/win32/<project>-<version>-win32.zip: <project>-<version>-win32/
#        NAME.dll (one for each plug-in named), README.txt and SHA256SUMS.txt
#
# README.txt is made from the README file by configure_file (@ONLY), which
# fills in @PROJECT_NAME@, @PROJECT_VERSION@ and @QK_PLUGIN_FILE@ (the DLLs'
# names, joined by ", "). A plain install (cmake --install build/win32
# --prefix DIR) puts the same files into DIR. In the Linux builds it does
# nothing: what is released is the DLL. The work is done once the top folder
# is read, so the call may come before qk_add_plugin.
#
# The archive is made only from DLLs that pass `modhost validate --strict`,
# run by the kit's modhost on each DLL as staged for the archive (through its
# PE loader), and whose qk_add_plugin texts hold no placeholder of the
# template: a warning stops a release as a failure does, and the package
# target fails naming the plug-in and each check that did not pass
# (ReleaseValidation.cmake).
function(qk_add_release_package)
  cmake_parse_arguments(ARG "" "README" "PLUGIN" ${ARGN})
  if(NOT ARG_PLUGIN OR NOT ARG_README OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qk_add_release_package takes PLUGIN name... and README file, nothing else")
  endif()
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
    message(FATAL_ERROR "qk_add_release_package: call it in the project's top CMakeLists.txt, "
                        "where the package is made")
  endif()
  if(NOT WIN32)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH ARG_README)
  list(JOIN ARG_PLUGIN "]] [[" plugins)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _qk_add_release_package [[${ARG_README}]] [[${plugins}]])")
endfunction()

function(_qk_add_release_package readme)
  set(files "")
  set(placeholder_texts "")
  foreach(plugin IN LISTS ARGN)
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "qk_add_release_package: ${plugin} is no plug-in of this project "
                          "(qk_add_plugin(${plugin} ...))")
    endif()
    list(APPEND files ${plugin}.dll)
    get_target_property(texts ${plugin} QK_PLACEHOLDER_TEXTS)
    foreach(text IN LISTS texts)
      list(APPEND placeholder_texts "${plugin}.dll: qk_add_plugin's ${text}")
    endforeach()
    install(TARGETS ${plugin} RUNTIME DESTINATION . LIBRARY DESTINATION .)
  endforeach()
  list(JOIN files ", " QK_PLUGIN_FILE)
  configure_file(${readme} ${CMAKE_BINARY_DIR}/release/README.txt @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/release/README.txt DESTINATION .)
  # What the validation before the archive needs (CPack passes variables
  # named CPACK_* to its scripts): the kit's modhost for this build's DLLs.
  get_property(modhost GLOBAL PROPERTY QK_KIT_MODHOST)
  if(modhost)
    set(CPACK_QK_MODHOST ${modhost})
    set(CPACK_QK_VALIDATE_OPTIONS ${QK_AUTHOR_VALIDATE_OPTIONS})
    set(CPACK_QK_PLUGIN_FILES ${files})
    set(CPACK_QK_PLACEHOLDER_TEXTS ${placeholder_texts})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ReleaseValidation.cmake)
  endif()
  qk_package_release(FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
endfunction()
