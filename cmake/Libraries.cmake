# JUCE's modules are compiled once, into cuvantrel_juce; the system's own code
# is one static library per folder on top of it (cmake/Layering.cmake), and
# cuvantrel_all names the top for the application, tests, benchmarks, tools
# and fuzz targets.
find_package(Threads REQUIRED)

add_library(cuvantrel_juce STATIC)
target_link_libraries(cuvantrel_juce
    PRIVATE
        ${CUVANTREL_JUCE_MODULES}
    PUBLIC
        PkgConfig::CUVANTREL_SYSLIBS
        juce::juce_recommended_config_flags
        Threads::Threads
        ${CMAKE_DL_LIBS})

# The application's name and version are written only here (the version in the
# project() line); the code reads them from these two definitions.
target_compile_definitions(cuvantrel_juce PUBLIC
    ${CUVANTREL_JUCE_DEFINITIONS}
    JUCE_APPLICATION_NAME_STRING="cuvantrel.app"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# Re-export what the JUCE module targets gave the library privately, so that
# consumers can include <juce_core/juce_core.h> without compiling JUCE again.
# The headers are system headers: the project's warnings are not JUCE's to mend.
target_include_directories(cuvantrel_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:cuvantrel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(cuvantrel_juce INTERFACE
    $<TARGET_PROPERTY:cuvantrel_juce,COMPILE_DEFINITIONS>)

# JUCE's own sources keep AddressSanitizer but not UBSan: a few of its
# internals (memcpy of an empty block, for one) trip it, and those findings
# are not ours to mend. Our code keeps both.
if(CUVANTREL_SANITIZE)
    file(GLOB _juce_module_sources /usr/share/juce/modules/juce_*/juce_*.cpp)
    set_source_files_properties(${_juce_module_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined")
endif()

add_library(cuvantrel_layer_base INTERFACE)
target_link_libraries(cuvantrel_layer_base INTERFACE cuvantrel_juce cuvantrel_resources)

include(${CMAKE_CURRENT_LIST_DIR}/Layering.cmake)

cuvantrel_add_layer(cuvantrel_core        FOLDERS core core/platform)
cuvantrel_add_layer(cuvantrel_level       FOLDERS level        DEPENDS cuvantrel_core)
cuvantrel_add_layer(cuvantrel_natives     FOLDERS natives      DEPENDS cuvantrel_level)
cuvantrel_add_layer(cuvantrel_engine      FOLDERS engine       DEPENDS cuvantrel_natives)
cuvantrel_add_layer(cuvantrel_ui_look     FOLDERS ui/look      DEPENDS cuvantrel_engine)
# Forms and the cookbook do not know each other; the main window holds both.
cuvantrel_add_layer(cuvantrel_ui_forms    FOLDERS ui/forms     DEPENDS cuvantrel_ui_look)
cuvantrel_add_layer(cuvantrel_ui_cookbook FOLDERS ui/cookbook  DEPENDS cuvantrel_ui_look)
cuvantrel_add_layer(cuvantrel_ui_main     FOLDERS ui/main      DEPENDS cuvantrel_ui_forms cuvantrel_ui_cookbook)
cuvantrel_add_layer(cuvantrel_app         FOLDERS app          DEPENDS cuvantrel_ui_main
                    EXCLUDE "/app/Main\\.cpp$")
cuvantrel_write_layer_map()

# The regular-expression natives bound the matcher's stack with a model
# measured on that file's own compile: neighbours in a batch would change how
# the compiler lays out the matcher's frames.
set_source_files_properties(${CMAKE_SOURCE_DIR}/natives/RegexNatives.cpp PROPERTIES CUVANTREL_COMPILE_ALONE ON)
get_property(_layers GLOBAL PROPERTY CUVANTREL_LAYERS)
foreach(_layer IN LISTS _layers)
    cuvantrel_compile_in_batches(${_layer})
endforeach()

add_library(cuvantrel_all INTERFACE)
target_link_libraries(cuvantrel_all INTERFACE cuvantrel_app)

# Under ThreadSanitizer the regular-expression matcher keeps its memory checks
# but records no call frames: it recurses once per character, far deeper than
# the sanitizer's own record of a thread's frames can hold.
if(CUVANTREL_TSAN)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/natives/RegexNatives.cpp APPEND PROPERTY
                 COMPILE_OPTIONS "--param=tsan-instrument-func-entry-exit=0")
endif()
