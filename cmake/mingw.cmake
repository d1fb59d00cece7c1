# Cross-compiles for 64-bit Windows with MinGW-w64. scripts/lib/windows.sh builds the libraries and
# names their folder in the environment variable WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Only the posix flavour has std::thread and std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Kept in the cache, so that a build tree can configure itself again without the variable.
if(DEFINED ENV{WINDOWS_PREFIX})
    set(WINDOWS_PREFIX "$ENV{WINDOWS_PREFIX}" CACHE PATH "The libraries built for Windows" FORCE)
elseif(NOT WINDOWS_PREFIX)
    message(FATAL_ERROR "WINDOWS_PREFIX is not set: build with `scripts/build windows`")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# So that the imported targets bring the system libraries that a static OpenSSL needs.
set(OPENSSL_USE_STATIC_LIBS ON)

# moc, rcc and uic are those of this machine's Qt, which has the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
