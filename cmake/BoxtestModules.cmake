# The program's modules: code that only some runs need, with the libraries only it needs,
# loaded when it is first needed, so that a run that never needs it never loads them. A module
# takes what else it uses from the program that loads it, which exports its symbols for it.
set(BOXTEST_MODULES_DIR ${PROJECT_BINARY_DIR}/modules)

# boxtest_module(NAME target FILE file-name LAYER layer MACRO prefix SOURCES ...
#                [MODULE_SOURCES ...] LIBRARIES ...)
# The module `target` (file-name.so, built into the modules folder, installed to
# LIBDIR/boxtest) of SOURCES and MODULE_SOURCES, over LIBRARIES, with the headers of `layer`,
# which loads it and finds its file name as prefix_MODULE; and `target`_static, the same
# SOURCES built into a static library over the layer, for tests that use the code itself. On
# Windows, where a module cannot take symbols from the program, the SOURCES are built into the
# layer instead, which then has prefix_BUILT_IN.
function(boxtest_module)
    cmake_parse_arguments(M "" "NAME;FILE;LAYER;MACRO" "SOURCES;MODULE_SOURCES;LIBRARIES"
                          ${ARGN})
    if(WIN32)
        target_sources(${M_LAYER} PRIVATE ${M_SOURCES})
        target_link_libraries(${M_LAYER} PUBLIC ${M_LIBRARIES})
        target_compile_definitions(${M_LAYER} PRIVATE ${M_MACRO}_BUILT_IN)
        add_library(${M_NAME}_static INTERFACE)
        target_link_libraries(${M_NAME}_static INTERFACE ${M_LAYER})
        add_custom_target(${M_NAME})
        return()
    endif()
    # Looked for by its file name, where the program's own libraries are (its RUNPATH).
    target_compile_definitions(${M_LAYER} PRIVATE
                               ${M_MACRO}_MODULE="$<TARGET_FILE_NAME:${M_NAME}>")
    add_library(${M_NAME} MODULE ${M_SOURCES} ${M_MODULE_SOURCES})
    target_link_libraries(${M_NAME} PRIVATE ${M_LIBRARIES})
    # The headers of the layers, not their code.
    target_include_directories(${M_NAME} PRIVATE
                               $<TARGET_PROPERTY:${M_LAYER},INTERFACE_INCLUDE_DIRECTORIES>)
    set_target_properties(${M_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${M_FILE}
                          LIBRARY_OUTPUT_DIRECTORY ${BOXTEST_MODULES_DIR}
                          CXX_VISIBILITY_PRESET hidden)
    boxtest_target(${M_NAME})
    install(TARGETS ${M_NAME} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/boxtest)
    add_library(${M_NAME}_static STATIC ${M_SOURCES})
    target_link_libraries(${M_NAME}_static PUBLIC ${M_LAYER} ${M_LIBRARIES})
    boxtest_target(${M_NAME}_static)
endfunction()

# A program that may load the modules: it exports its symbols for their use, and finds them
# in the build, and where installing puts them.
function(boxtest_loads_modules name)
    if(WIN32)
        return()
    endif()
    file(RELATIVE_PATH modules_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
         ${CMAKE_INSTALL_FULL_LIBDIR}/boxtest)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON
                          BUILD_RPATH ${BOXTEST_MODULES_DIR}
                          INSTALL_RPATH "$ORIGIN/${modules_from_bin}")
    add_dependencies(${name} netports)
endfunction()
