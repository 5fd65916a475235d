# Cross-building for 64-bit Windows with Debian's mingw-w64 toolchain (the POSIX thread model, for
# std::thread and std::mutex). CORVANE_WINDOWS_PREFIX is the folder the libraries built for
# Windows were installed to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CORVANE_WINDOWS_PREFIX "" CACHE PATH "Folder of the libraries built for Windows")
set(CORVANE_WINDOWS_QT "" CACHE PATH "Folder of Qt built for Windows (the editor's build only)")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVANE_WINDOWS_PREFIX} ${CORVANE_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
if(CORVANE_WINDOWS_PREFIX)
  # Only the .pc files of the Windows libraries, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${CORVANE_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# The core's programs and tests are linked statically, so that they need no DLLs; Qt and the
# editor share the toolchain's runtime DLLs instead, one C++ runtime for all of them.
option(CORVANE_WINDOWS_STATIC "Link the programs statically" ON)
if(CORVANE_WINDOWS_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()
# Tests run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
