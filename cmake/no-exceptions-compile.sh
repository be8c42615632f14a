#!/bin/sh
# sh no-exceptions-compile.sh PLUGIN COMPILE-COMMAND...
#
# The compiler launcher of a plug-in built with RUNTIME NO_EXCEPTIONS
# (qk_add_plugin, Plugin.cmake, installed beside it with the kit). It runs
# the compile command, passes its output on and exits with its exit code.
# The plug-in's sources are compiled with -fno-exceptions, so a throw, try or
# catch in them stops the compiler, whose message points at -fexceptions
# (gcc, mingw-w64) or only says that exceptions are off (clang). A plug-in
# gets exceptions from its runtime choice instead, so after the compiler's
# messages a line for each file they name says so:
#   FILE: PLUGIN is built with RUNTIME NO_EXCEPTIONS; to use exceptions, give
#   qk_add_plugin(PLUGIN RUNTIME FULL ...)
# and likewise for a typeid or dynamic_cast that the Windows build refuses
# (no RTTI there).
plugin=$1
shift

# The compiler's standard error is kept to be read (and then passed on); its
# standard output passes straight through.
{ errors=$("$@" 2>&1 >&3 3>&-); } 3>&1
status=$?
if [ -n "$errors" ]; then
  printf '%s\n' "$errors" >&2
fi
if [ "$status" -eq 0 ]; then
  exit 0
fi

# The files named by the messages of a throw, try or catch without
# exceptions, each once, in their order; colours (-fdiagnostics-color) are
# taken out first.
escape=$(printf '\033')
printf '%s\n' "$errors" |
  sed -e "s/${escape}\\[[0-9;]*[mK]//g" |
  sed -n -E "s/^(.+):[0-9]+:[0-9]+: error: (exception handling disabled|cannot use '(throw|try)' with exceptions disabled).*/\\1/p" |
  awk '!seen[$0]++' |
  while IFS= read -r file; do
    printf '%s: %s is built with RUNTIME NO_EXCEPTIONS; to use exceptions, give qk_add_plugin(%s RUNTIME FULL ...)\n' \
      "$file" "$plugin" "$plugin" >&2
  done
# The same for typeid and dynamic_cast, which the Windows build of such a
# plug-in refuses: it is compiled without RTTI (-fno-rtti).
printf '%s\n' "$errors" |
  sed -e "s/${escape}\\[[0-9;]*[mK]//g" |
  sed -n -E "s/^(.+):[0-9]+:[0-9]+: error: (cannot use .{1,3}typeid.{1,3} with|.{1,3}dynamic_cast.{1,3} not permitted with).*/\\1/p" |
  awk '!seen[$0]++' |
  while IFS= read -r file; do
    printf '%s: %s is built with RUNTIME NO_EXCEPTIONS, without RTTI on Windows; to use typeid or dynamic_cast, give qk_add_plugin(%s RUNTIME FULL ...)\n' \
      "$file" "$plugin" "$plugin" >&2
  done
exit "$status"
