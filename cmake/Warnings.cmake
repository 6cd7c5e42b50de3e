# The project's own code builds with JUCE's recommended warnings as errors
# (GCC's set for the application and tests, clang's larger one for the fuzz
# build). JUCE's own sources never get these flags.
#
# IEEE semantics stay on: silence is minus infinity in the loudness maths, so
# never -ffast-math or -Ofast here.
add_library(cuvantrel_warnings INTERFACE)
target_link_libraries(cuvantrel_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(cuvantrel_warnings INTERFACE -Werror)
