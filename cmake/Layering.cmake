# The system is built in layers: one static library per source folder, each
# linking only the layers below it. Two checks, both part of the build, keep
# the dependencies pointing down:
#
# - Every source of a layer compiles through scripts/layer-includes.py, which
#   reads the dependency file the compiler wrote and fails the compile on a
#   header from a folder the layer does not build on. The compiler resolved
#   the includes, so angle brackets, .inl files and macro includes count too.
# - <layer>_linkcheck links the whole layer as a shared object with
#   --no-undefined against the layers below only, so a call into a higher
#   layer fails even when it was declared by hand, without an include.
#
# The caller defines cuvantrel_layer_base (what every layer links: JUCE, the
# system libraries) and cuvantrel_warnings, then calls cuvantrel_add_layer
# bottom up and cuvantrel_write_layer_map once at the end. The link checks
# also take CUVANTREL_LINKCHECK_OPTIONS, when set.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The link checks belong to the build that ships; a build made only to run the
# tests under a sanitizer may leave them out.
option(CUVANTREL_LINKCHECK "Link each layer alone against the layers below it" ON)

set(CUVANTREL_LAYER_MAP ${CMAKE_BINARY_DIR}/layers.txt)
set(CUVANTREL_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/../scripts/layer-includes.py)
set_property(GLOBAL PROPERTY CUVANTREL_LAYER_LINES "")
set_property(GLOBAL PROPERTY CUVANTREL_LAYERS "")    # the layers' names, bottom up

# cuvantrel_add_layer(<name> FOLDERS <folder>... [DEPENDS <layer>...] [EXCLUDE <regex>])
# Makes the static library <name> from <folder>/*.cpp (folders relative to the
# source root), linking the DEPENDS layers publicly; EXCLUDE drops sources.
function(cuvantrel_add_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXCLUDE" "FOLDERS;DEPENDS")
    set(sources)
    foreach(folder IN LISTS arg_FOLDERS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(arg_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
    endif()
    if(NOT sources)
        message(FATAL_ERROR "layer ${name} has no sources in ${arg_FOLDERS}")
    endif()

    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_DEPENDS} cuvantrel_layer_base PRIVATE cuvantrel_warnings)

    # The folders this layer may include: its own and those of every layer below.
    set(allowed ${arg_FOLDERS})
    foreach(dep IN LISTS arg_DEPENDS)
        get_property(dep_allowed GLOBAL PROPERTY CUVANTREL_LAYER_ALLOWED_${dep})
        if(NOT dep_allowed)
            message(FATAL_ERROR "layer ${name} depends on ${dep}, which is not a layer added before it")
        endif()
        list(APPEND allowed ${dep_allowed})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY CUVANTREL_LAYER_ALLOWED_${name} ${allowed})
    string(REPLACE ";" " " folders_text "${arg_FOLDERS}")
    string(REPLACE ";" " " allowed_text "${allowed}")
    set_property(GLOBAL APPEND PROPERTY CUVANTREL_LAYERS ${name})
    set_property(GLOBAL APPEND PROPERTY CUVANTREL_LAYER_LINES "${name}|${folders_text}|${allowed_text}")

    # The include check wraps the compiler (and ccache, when the build uses it).
    set(launcher ${Python3_EXECUTABLE} ${CUVANTREL_LAYER_CHECK}
        ${CUVANTREL_LAYER_MAP} ${name} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} --)
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        list(APPEND launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    # A changed map (a layer added or moved) checks every source again.
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${CUVANTREL_LAYER_MAP})

    if(CUVANTREL_LINKCHECK)
        # The link check: the layer's every object, and only the layers below.
        # A shared object needs no main, and --no-undefined makes it resolve every
        # symbol now. It is never loaded; the build merely has to succeed.
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/linkcheck/${name}.cpp
             CONTENT "// Empty: ${name}_linkcheck links the archive of ${name} whole.\n")
        add_library(${name}_linkcheck SHARED ${CMAKE_BINARY_DIR}/linkcheck/${name}.cpp)
        target_link_libraries(${name}_linkcheck PRIVATE
            -Wl,--whole-archive $<TARGET_FILE:${name}> -Wl,--no-whole-archive
            ${arg_DEPENDS} cuvantrel_layer_base -Wl,--no-undefined)
        target_link_options(${name}_linkcheck PRIVATE ${CUVANTREL_LINKCHECK_OPTIONS})
        add_dependencies(${name}_linkcheck ${name})
        set_target_properties(${name}_linkcheck PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck
            LINK_DEPENDS $<TARGET_FILE:${name}>)
    endif()
endfunction()

# Writes the map the include check reads: one line per layer, with the
# folders it is made of and the folders it may include.
function(cuvantrel_write_layer_map)
    get_property(lines GLOBAL PROPERTY CUVANTREL_LAYER_LINES)
    list(JOIN lines "\n" text)
    file(CONFIGURE OUTPUT ${CUVANTREL_LAYER_MAP} CONTENT "${text}\n" @ONLY)
endfunction()
