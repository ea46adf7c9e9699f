# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain
# (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The runtime is linked statically, so every program and plug-in library needs
# nothing beside itself but the system DLLs. When Wine is installed, test
# programs run under it, in a Wine prefix inside the build tree.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
# The posix flavour brings std::thread and std::mutex (through winpthreads).
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP /usr/bin/${triple}-objdump CACHE FILEPATH "")

# M_PI and friends, which glibc offers by default, need asking for here.
set(CMAKE_C_FLAGS_INIT "-D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# Libraries and packages come from the MinGW sysroot only (or from prefixes the
# build names explicitly); tools run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Boost is used header-only. Debian's headers are the same on every platform,
# but /usr/include as a whole must stay out of a Windows build: a directory in
# the build tree offers boost/ alone.
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${CMAKE_BINARY_DIR}/boost-include CACHE PATH "")
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT in_try_compile AND NOT EXISTS ${Boost_INCLUDE_DIR}/boost)
  file(MAKE_DIRECTORY ${Boost_INCLUDE_DIR})
  file(CREATE_LINK /usr/include/boost ${Boost_INCLUDE_DIR}/boost SYMBOLIC)
endif()

# libgcc, libstdc++ and winpthreads linked in: no MinGW DLLs to ship.
set(static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${static_runtime}")
# Released plug-ins carry no symbol table (nor the runtime's debug sections).
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine when its loader is there.
find_program(KIV_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(KIV_WINE_LOADER)
  get_filename_component(wine_run ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} ${KIV_WINE_LOADER} ${CMAKE_BINARY_DIR}/wineprefix)
endif()
