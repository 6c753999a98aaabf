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
