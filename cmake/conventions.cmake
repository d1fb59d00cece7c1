# How everything here is compiled, and the functions that declare a folder's target.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

set(SANITIZERS "" CACHE STRING "Sanitizers to build with, such as address,undefined")

if(MSVC)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:/W4;/utf-8;/permissive-;/Zc:preprocessor;/bigobj>")
else()
    # g++ 12 sees overlaps and uninitialised values in optimised standard-library code where there are none.
    set(warnings -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
                 -Wno-missing-field-initializers)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${warnings}>"
                        "$<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wshadow=local;-Wno-restrict;-Wno-maybe-uninitialized>")
endif()

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wa,-mbig-obj>)

    # Every executable gets the manifest, because only that makes UTF-8 the code page of the libraries too.
    enable_language(RC)
    add_library(manifest OBJECT ${CMAKE_CURRENT_LIST_DIR}/manifest.rc)
    target_include_directories(manifest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    link_libraries($<TARGET_OBJECTS:manifest>)
    add_link_options($<$<CXX_COMPILER_ID:MSVC>:/MANIFEST:NO>)
endif()

if(MINGW)
    # Without a futex, libstdc++ 12's own semaphore loses wake-ups, and the end of a std::stop_callback hangs for good.
    add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
endif()

if(SANITIZERS)
    add_compile_options(-fsanitize=${SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${SANITIZERS})
endif()

# The sources of the current folder: every .cpp, except those for the other system (name_posix.cpp, name_win32.cpp).
function(folder_sources result)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX "_posix(_test)?\\.(cpp|h)$")
    else()
        list(FILTER sources EXCLUDE REGEX "_win32(_test)?\\.(cpp|h)$")
    endif()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# add_folder_library(name [PUBLIC libraries...] [PRIVATE libraries...]): the current folder as one static library.
# Its headers are included from the folder above, as "folder/name.h".
function(add_folder_library name)
    cmake_parse_arguments(arg "" "" "PUBLIC;PRIVATE" ${ARGN})
    folder_sources(sources)
    add_library(${name} STATIC ${sources})
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH parent)
    target_include_directories(${name} PUBLIC ${parent})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

add_custom_target(programs)
add_custom_target(program_tests)

# add_program(name TITLE text VERSION x.y.z ICON file.ico SOURCES files... LIBRARIES libraries...): what a user starts.
function(add_program name)
    cmake_parse_arguments(arg "" "TITLE;VERSION;ICON" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} WIN32 ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    add_dependencies(programs ${name})
    if(WIN32)
        cmake_path(ABSOLUTE_PATH arg_ICON)
        string(REPLACE . , version_numbers ${arg_VERSION})
        configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.rc.in ${name}.rc @ONLY)
        target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    endif()
    if(MSVC)
        add_custom_command(TARGET ${name} POST_BUILD COMMAND Qt6::windeployqt $<TARGET_FILE:${name}>)
    endif()
endfunction()

# add_test_program(name [PROGRAM] SOURCES files... [LIBRARIES libraries...] [NEEDS executables...]): each of its tests
# runs in a process of its own, as "name/Suite.Test". PROGRAM marks tests that drive a built program from outside;
# they run against the release build, and all others under the sanitizers.
function(add_test_program name)
    cmake_parse_arguments(arg "PROGRAM" "" "SOURCES;LIBRARIES;NEEDS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} test_support)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-O0>)  # They compile three times as fast.
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
    set(properties LABELS unit TIMEOUT 300)
    if(arg_PROGRAM)
        set(properties LABELS program TIMEOUT 900)
        add_dependencies(program_tests ${name})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX ${name}/ DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES ${properties})
endfunction()

# add_fuzz_targets(libraries...): each .cpp of the current folder as a libFuzzer program. Other builds only compile
# them, so that they keep up with the code.
function(add_fuzz_targets)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    foreach(source IN LISTS sources)
        cmake_path(GET source STEM name)
        if(SANITIZERS MATCHES fuzzer)
            add_executable(fuzz_${name} ${source})
            target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        else()
            add_library(fuzz_${name} OBJECT ${source})
        endif()
        target_link_libraries(fuzz_${name} PRIVATE platform ${ARGN})
    endforeach()
endfunction()
