# Every source of a folder parses much the same headers and instantiates much
# the same templates: compiled eight to a batch (CMake's unity build), the
# libraries and the tests build in a fraction of the time, which is what lets
# CI's three builds fit a small machine. A source stays alone when it sets a
# JUCE switch before it includes JUCE (the batch's first source would have
# included JUCE already) or sets CUVANTREL_COMPILE_ALONE for a reason of its own.
# True in <out> when <source> defines a JUCE_ switch, which only works before
# JUCE is included: such a source takes neither a batch nor the precompiled header.
function(cuvantrel_sets_juce_switch source out)
    file(STRINGS ${source} switch REGEX "^[ \t]*#[ \t]*define[ \t]+JUCE_")
    if(switch)
        set(${out} ON PARENT_SCOPE)
    else()
        set(${out} OFF PARENT_SCOPE)
    endif()
endfunction()

option(CUVANTREL_BATCHES "Compile the sources of each library and test program in batches" ON)

function(cuvantrel_compile_in_batches target)
    if(NOT CUVANTREL_BATCHES)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its sources, so GCC takes their anonymous namespaces
    # for a header's.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_source_file_property(alone ${source} CUVANTREL_COMPILE_ALONE)
        cuvantrel_sets_juce_switch(${source} switch)
        if(alone OR switch)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
