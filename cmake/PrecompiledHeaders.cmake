# JUCE's module headers are most of what a window's source parses, so they
# are compiled once per build: for the window folders' libraries (one header
# that all of them share, made by the lowest, ui/look) and for the unit and
# acceptance tests (one of their own, since an executable's -fPIE makes the
# libraries' -fPIC header unusable to them). The folders below ui/look include
# little beyond juce_core and the audio modules: there, loading the whole
# header costs more than parsing what a source includes.
#
# Sources that set a JUCE switch before they include JUCE skip it, as the
# header would come first and ignore the switch. JUCE's own sources are in
# cuvantrel_juce, which has none.
option(CUVANTREL_PCH "Precompile JUCE's headers" ON)

if(CUVANTREL_PCH)
    set(CUVANTREL_PCH_HEADERS
        <juce_core/juce_core.h>
        <juce_events/juce_events.h>
        <juce_data_structures/juce_data_structures.h>
        <juce_cryptography/juce_cryptography.h>
        <juce_audio_basics/juce_audio_basics.h>
        <juce_audio_formats/juce_audio_formats.h>
        <juce_graphics/juce_graphics.h>
        <juce_gui_basics/juce_gui_basics.h>
        <juce_gui_extra/juce_gui_extra.h>)

    get_property(_layers GLOBAL PROPERTY CUVANTREL_LAYERS)
    list(FIND _layers cuvantrel_ui_look _first)
    list(SUBLIST _layers ${_first} -1 _users)
    list(GET _users 0 _lowest)
    target_precompile_headers(${_lowest} PRIVATE ${CUVANTREL_PCH_HEADERS})
    foreach(_layer IN LISTS _users)
        if(NOT _layer STREQUAL _lowest)
            target_precompile_headers(${_layer} REUSE_FROM ${_lowest})
        endif()
    endforeach()

    if(TARGET cuvantrel_tests)
        target_precompile_headers(cuvantrel_tests PRIVATE ${CUVANTREL_PCH_HEADERS} <gtest/gtest.h>)
        list(APPEND _users cuvantrel_tests)
        # The acceptance scenarios are built with the same flags and definitions.
        if(TARGET cuvantrel_acceptance)
            target_precompile_headers(cuvantrel_acceptance REUSE_FROM cuvantrel_tests)
            list(APPEND _users cuvantrel_acceptance)
        endif()
    endif()

    # ccache caches a compile that uses the header only with these flags (and
    # the sloppiness scripts/build.sh sets): GCC's compile must name the header
    # in its output, and clang's header must not carry the time it was made.
    foreach(_target IN LISTS _users)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${_target} PRIVATE -fpch-preprocess)
        elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            target_compile_options(${_target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endforeach()

    # The regular-expression natives bound the matcher's stack with a model
    # measured on this file's own compile; with the header first, GCC lays out
    # the matcher's frames differently (larger under AddressSanitizer).
    set_source_files_properties(${CMAKE_SOURCE_DIR}/natives/RegexNatives.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/core/*.cpp ${CMAKE_SOURCE_DIR}/level/*.cpp
        ${CMAKE_SOURCE_DIR}/natives/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/ui/*.cpp
        ${CMAKE_SOURCE_DIR}/tests/*.cpp)
    foreach(_source IN LISTS _sources)
        cuvantrel_sets_juce_switch(${_source} _switch)
        if(_switch)
            set_source_files_properties(${_source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endif()
