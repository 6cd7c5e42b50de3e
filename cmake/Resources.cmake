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

juce_add_binary_data(cuvantrel_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${CUVANTREL_FONT_FILES} ${CUVANTREL_RESOURCE_FILES})
set_target_properties(cuvantrel_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
