# Binary resources compiled into the program. The fonts come from Debian's
# font packages; the prelude and the recipe package live in resources/.
set(CUVANTREL_FONT_FILES
    /usr/share/fonts-font-awesome/fonts/fontawesome-webfont.ttf
    /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf
    /usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf
    /usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf)

file(GLOB CUVANTREL_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/*.js
    ${CMAKE_SOURCE_DIR}/resources/*.txt
    ${CMAKE_SOURCE_DIR}/resources/*.svg
    ${CMAKE_SOURCE_DIR}/resources/*.zip)

# The built-in recipe package: the signed recipes of resources/recipes/ packed
# into a reproducible zip (sorted, stored, fixed times), so a rebuild gives the
# same bytes and users reinstall only when a recipe changed. It is made while
# configuring (the binary-data step wants its files to exist then); a changed
# recipe configures again.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB CUVANTREL_PACKAGE_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/recipes/*.recipe)
set(CUVANTREL_RECIPE_PACKAGE ${CMAKE_BINARY_DIR}/package/recipes.zip)
if(CUVANTREL_PACKAGE_RECIPES)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-recipe-package.py
                ${CUVANTREL_RECIPE_PACKAGE} ${CUVANTREL_PACKAGE_RECIPES}
        RESULT_VARIABLE _package_result)
    if(NOT _package_result EQUAL 0)
        message(FATAL_ERROR "could not pack the built-in recipes")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${CUVANTREL_PACKAGE_RECIPES} ${CMAKE_SOURCE_DIR}/scripts/make-recipe-package.py)
    list(APPEND CUVANTREL_RESOURCE_FILES ${CUVANTREL_RECIPE_PACKAGE})

    # The package's SHA-256, so a start compares it with the stored one
    # without hashing the package bytes again.
    file(SHA256 ${CUVANTREL_RECIPE_PACKAGE} _package_sha256)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/RecipePackageHash.h
         CONTENT "#pragma once\n#define CUVANTREL_RECIPE_PACKAGE_SHA256 \"${_package_sha256}\"\n")
endif()

juce_add_binary_data(cuvantrel_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${CUVANTREL_FONT_FILES} ${CUVANTREL_RESOURCE_FILES})
set_target_properties(cuvantrel_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(CUVANTREL_PACKAGE_RECIPES)
    target_compile_definitions(cuvantrel_resources INTERFACE CUVANTREL_HAS_RECIPE_PACKAGE=1)
    target_include_directories(cuvantrel_resources INTERFACE ${CMAKE_BINARY_DIR}/package)
endif()
