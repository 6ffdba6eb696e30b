# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain:
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix-thread compilers are named in full: the win32-thread ones lack std::mutex,
# which JUCE needs. zlib is Debian's libz-mingw-w64-dev; libpng and libjpeg are static
# builds made by scripts/install-windows-deps into PLINKWELL_WINDOWS_DEPS (default:
# <build folder>/deps).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLINKWELL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLINKWELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLINKWELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PLINKWELL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${PLINKWELL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${PLINKWELL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

if(NOT DEFINED PLINKWELL_WINDOWS_DEPS)
    set(PLINKWELL_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH
        "Prefix holding the MinGW builds of libpng and libjpeg")
endif()

set(CMAKE_FIND_ROOT_PATH "${PLINKWELL_WINDOWS_DEPS}" /usr/${PLINKWELL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's JUCE lives in the host's multiarch folder, which a Windows target does not search.
# Its juceaide is a Linux program and runs as it is during the cross build.
if(NOT DEFINED JUCE_DIR)
    set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")
endif()
