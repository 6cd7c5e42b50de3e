# Every <folder>/*.cpp becomes a console program of its own, built on the
# libraries, in <build>/<folder>.
function(cuvantrel_add_console_programs folder)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(src IN LISTS sources)
        get_filename_component(name ${src} NAME_WE)
        juce_add_console_app(${name} PRODUCT_NAME ${name})
        target_sources(${name} PRIVATE ${src})
        target_link_libraries(${name} PRIVATE cuvantrel_all cuvantrel_warnings ${ARGN})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder})
    endforeach()
endfunction()
