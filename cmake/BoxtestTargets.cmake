# What every target of the project gets: includes from the source root, so that each names its
# folder ("link/exchange.h"), and the warnings, as errors when BOXTEST_WERROR is on (CI).
#
# Warnings as errors come from a response file that every compile reads, not from the compile
# commands: switching them on or off builds nothing again, and holds for whatever is compiled
# from then on (CI builds afresh, so there it holds for every file).
option(BOXTEST_WERROR "Treat compiler warnings as errors" OFF)
set(BOXTEST_WERROR_FILE ${PROJECT_BINARY_DIR}/werror.rsp)
if(BOXTEST_WERROR)
    file(CONFIGURE OUTPUT ${BOXTEST_WERROR_FILE} CONTENT "-Werror\n")
else()
    file(CONFIGURE OUTPUT ${BOXTEST_WERROR_FILE} CONTENT "\n")
endif()

function(boxtest_target name)
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        return()
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(BOXTEST_SANITIZE AND type STREQUAL "EXECUTABLE")
        target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/generated/lsan_default_suppressions.cpp)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic "@${BOXTEST_WERROR_FILE}")
    endif()
endfunction()

# The tests' own code (test programs and their support) is compiled to build quickly, not to run
# quickly: it mostly waits on what it tests, and the code under test keeps the build's own
# optimisation. Line tables stay, so that a backtrace or a sanitizer's report names the line.
# Half the compile time of a test at -O2 -g goes to optimising and describing code nobody ships.
set(BOXTEST_TEST_CODE_OPTIONS "-O0;-g1" CACHE STRING
    "Compile options for the tests' own code (empty: the build type's)")
function(boxtest_test_code name)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${name} PRIVATE ${BOXTEST_TEST_CODE_OPTIONS})
    endif()
endfunction()

# The layers below the window, the check program and their tests use Qt Core (and Serial Port)
# only: no widget, no GUI. boxtest_core_only(name) marks a target so; once every target is
# defined, boxtest_check_core_only() fails the configuration when a marked target reaches a GUI
# library through anything it links, however indirectly.
function(boxtest_core_only name)
    set_property(GLOBAL APPEND PROPERTY BOXTEST_CORE_ONLY ${name})
endfunction()

function(boxtest_check_core_only)
    get_property(marked GLOBAL PROPERTY BOXTEST_CORE_ONLY)
    foreach(name IN LISTS marked)
        set(seen "")
        set(queue ${name})
        set(path_${name} ${name})
        while(queue)
            list(POP_FRONT queue current)
            if(current IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${current})
            if(current MATCHES "^Qt[0-9]*::(Gui|Widgets|OpenGL|OpenGLWidgets|Quick|Qml|Svg|PrintSupport)")
                message(FATAL_ERROR "${name} must use Qt Core only, but reaches ${current}: "
                                    "${path_${current}}")
            endif()
            if(NOT TARGET ${current})
                continue()
            endif()
            get_target_property(aliased ${current} ALIASED_TARGET)
            set(links "")
            if(aliased)
                list(APPEND links ${aliased})
            endif()
            foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
                get_target_property(more ${current} ${property})
                if(more)
                    list(APPEND links ${more})
                endif()
            endforeach()
            foreach(link IN LISTS links)
                # $<LINK_ONLY:x> and the like: the target inside
                string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
                if(link MATCHES "^\\$<" OR link STREQUAL "")
                    continue()
                endif()
                if(NOT link IN_LIST seen)
                    list(APPEND queue ${link})
                    set(path_${link} "${path_${current}} -> ${link}")
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()
