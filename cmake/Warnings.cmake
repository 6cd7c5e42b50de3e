# IEEE semantics stay on: silence is minus infinity in the loudness maths, so
# never -ffast-math or -Ofast here.
set(CUVANTREL_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
add_library(cuvantrel_warnings INTERFACE)
target_compile_options(cuvantrel_warnings INTERFACE ${CUVANTREL_WARNING_FLAGS})
