# The project's own code builds with JUCE's recommended warnings, as errors
# under GCC. Clang's recommended set is a different, larger one (conversions,
# missing prototypes); the clang build (the fuzz targets) shows those warnings
# without failing on them. JUCE's own sources never get these flags.
#
# IEEE semantics stay on: silence is minus infinity in the loudness maths, so
# never -ffast-math or -Ofast here.
add_library(cuvantrel_warnings INTERFACE)
target_link_libraries(cuvantrel_warnings INTERFACE juce::juce_recommended_warning_flags)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(cuvantrel_warnings INTERFACE -Werror)
endif()
