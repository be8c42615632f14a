# Project-wide warning policy. QK_WERROR turns every warning into an error.
# It is on by default in the kit's own tree (QK_SOURCE_TREE, set by its top
# CMakeLists.txt), and so in its CI; in an author's project that found the
# installed kit it is off by default, so that a newer compiler's new warning
# does not stop the author's build: -DQK_WERROR=ON turns it on there.
get_property(_qk_in_source_tree GLOBAL PROPERTY QK_SOURCE_TREE)
if(_qk_in_source_tree)
  option(QK_WERROR "Treat warnings as errors" ON)
else()
  option(QK_WERROR "Treat warnings as errors" OFF)
endif()
unset(_qk_in_source_tree)

function(qk_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                           -Wno-sign-conversion -Wshadow)
  if(QK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
