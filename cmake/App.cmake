juce_add_gui_app(cuvantrel
    PRODUCT_NAME cuvantrel
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "Cuvantrel")
target_sources(cuvantrel PRIVATE ${CMAKE_SOURCE_DIR}/app/Main.cpp)
target_link_libraries(cuvantrel PRIVATE cuvantrel_all cuvantrel_warnings)
# The binary sits in the build folder itself so that scripts find it at one place.
set_target_properties(cuvantrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
