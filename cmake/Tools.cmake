# Small command-line programs built on the core library.
file(GLOB CUVANTREL_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
foreach(src IN LISTS CUVANTREL_TOOL_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    juce_add_console_app(${name} PRODUCT_NAME ${name})
    target_sources(${name} PRIVATE ${src})
    target_link_libraries(${name} PRIVATE cuvantrel_core cuvantrel_warnings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()
