# What every target of the project gets: includes from the source root, so that each names its
# folder ("link/exchange.h"), and the warnings, as errors when BOXTEST_WERROR is on (CI).
option(BOXTEST_WERROR "Treat compiler warnings as errors" OFF)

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
        target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic
                               $<$<BOOL:${BOXTEST_WERROR}>:-Werror>)
    endif()
endfunction()
