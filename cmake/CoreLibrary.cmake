# One static library holds the whole system; the application, the tests, the
# benchmarks and the fuzz targets link it. JUCE's modules are compiled into it
# once, and their include paths and definitions are re-exported to consumers.
file(GLOB_RECURSE CUVANTREL_CORE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/core/*.cpp
    ${CMAKE_SOURCE_DIR}/app/*.cpp
    ${CMAKE_SOURCE_DIR}/engine/*.cpp
    ${CMAKE_SOURCE_DIR}/natives/*.cpp
    ${CMAKE_SOURCE_DIR}/level/*.cpp
    ${CMAKE_SOURCE_DIR}/ui/*.cpp)
list(FILTER CUVANTREL_CORE_SOURCES EXCLUDE REGEX "/app/Main\\.cpp$")

add_library(cuvantrel_core STATIC ${CUVANTREL_CORE_SOURCES})
# Our own sources get the project's warnings; JUCE's module sources keep theirs.
set_source_files_properties(${CUVANTREL_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "${CUVANTREL_WARNING_FLAGS}")

# The application's name and version are written only here (the version in the
# project() line); the code reads them from these two definitions.
target_compile_definitions(cuvantrel_core PUBLIC
    ${CUVANTREL_JUCE_DEFINITIONS}
    JUCE_APPLICATION_NAME_STRING="cuvantrel.app"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

target_include_directories(cuvantrel_core PUBLIC ${CMAKE_SOURCE_DIR})

target_link_libraries(cuvantrel_core
    PRIVATE
        ${CUVANTREL_JUCE_MODULES}
    PUBLIC
        cuvantrel_resources
        PkgConfig::CUVANTREL_SYSLIBS
        juce::juce_recommended_config_flags
        Threads::Threads
        ${CMAKE_DL_LIBS})

find_package(Threads REQUIRED)

# Re-export what the JUCE module targets gave the library privately, so that
# consumers can include <juce_core/juce_core.h> without compiling JUCE again.
target_include_directories(cuvantrel_core INTERFACE
    $<TARGET_PROPERTY:cuvantrel_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(cuvantrel_core INTERFACE
    $<TARGET_PROPERTY:cuvantrel_core,COMPILE_DEFINITIONS>)

# JUCE's own sources keep AddressSanitizer but not UBSan: a few of its
# internals (memcpy of an empty block, for one) trip it, and those findings
# are not ours to mend. Our code keeps both.
if(CUVANTREL_SANITIZE)
    file(GLOB _juce_module_sources /usr/share/juce/modules/juce_*/juce_*.cpp)
    set_source_files_properties(${_juce_module_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined")
endif()

# Under ThreadSanitizer the regular-expression matcher keeps its memory checks
# but records no call frames: it recurses once per character, far deeper than
# the sanitizer's own record of a thread's frames can hold.
if(CUVANTREL_TSAN)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/natives/RegexNatives.cpp APPEND PROPERTY
                 COMPILE_OPTIONS "--param=tsan-instrument-func-entry-exit=0")
endif()
