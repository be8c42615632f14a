# 32-bit Windows programs with mingw-w64's POSIX-thread variant of gcc
# (std::thread and std::mutex on winpthreads), for modhost.exe (the
# windows-host preset). The plug-in DLLs keep the Win32-thread variant of
# toolchain-mingw-i686.cmake, whose output they are checked against.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
