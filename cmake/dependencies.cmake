# The libraries that we call, each as a target.

find_package(Threads REQUIRED)
find_package(CURL 7.87 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(SQLite3 REQUIRED)

# Finds a library that brings no usable CMake package on every system, and names it `target`.
function(import_library target header)
    string(MAKE_C_IDENTIFIER ${target} id)
    find_path(${id}_INCLUDE_DIR ${header} REQUIRED)
    add_library(${target} INTERFACE IMPORTED)
    target_include_directories(${target} INTERFACE ${${id}_INCLUDE_DIR})
    if(ARGN)
        find_library(${id}_LIBRARY NAMES ${ARGN} REQUIRED)
        target_link_libraries(${target} INTERFACE ${${id}_LIBRARY})
    endif()
endfunction()

import_library(date::date date/date.h)
import_library(re2::re2 re2/re2.h re2)
import_library(libzip::zip zip.h zip)

if(NOT WIN32)
    import_library(idn2::idn2 idn2.h idn2)
endif()
if(NOT WIN32 OR BUILD_TESTING)
    find_package(OpenSSL 3 REQUIRED)
endif()
if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
