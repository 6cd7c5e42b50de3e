# juce_core is compiled from a patched copy of the installed module; the
# reason is in the header of cmake/juce_core.patch. The copy lives in the build
# folder and is made again whenever the patch or one of the installed files it
# changes differs from the last time. The installed tree is never written to.
#
# Debian's JUCE package defines the juce_core target with sources in the
# installed tree; the target's sources are pointed at the copy instead, so
# every target that links JUCE gets the patched module. Configuring fails when
# the patch no longer applies exactly.

if(NOT DEFINED CUVANTREL_JUCE_PATCH)
    set(CUVANTREL_JUCE_PATCH ${CMAKE_SOURCE_DIR}/cmake/juce_core.patch)
endif()

get_target_property(_juce_modules_dir juce_core INTERFACE_JUCE_MODULE_PATH)
set(_juce_core_installed ${_juce_modules_dir}/juce_core)
set(_juce_patched_root ${CMAKE_BINARY_DIR}/juce_patched)
set(CUVANTREL_PATCHED_JUCE_CORE ${_juce_patched_root}/juce_core)

# The files the patch changes, from its "+++ b/<path>" lines.
file(STRINGS ${CUVANTREL_JUCE_PATCH} _juce_patch_targets REGEX "^\\+\\+\\+ b/")
set(_juce_patched_files)
foreach(_line IN LISTS _juce_patch_targets)
    string(REGEX REPLACE "^\\+\\+\\+ b/([^\t ]+).*$" "\\1" _file "${_line}")
    list(APPEND _juce_patched_files ${_file})
endforeach()
if(NOT _juce_patched_files)
    message(FATAL_ERROR "${CUVANTREL_JUCE_PATCH} names no file to patch")
endif()

file(SHA256 ${CUVANTREL_JUCE_PATCH} _juce_patch_stamp)
foreach(_file IN LISTS _juce_patched_files)
    if(NOT EXISTS ${_juce_core_installed}/${_file})
        message(FATAL_ERROR "${CUVANTREL_JUCE_PATCH} no longer applies: ${_juce_core_installed}/${_file} is missing")
    endif()
    file(SHA256 ${_juce_core_installed}/${_file} _hash)
    string(APPEND _juce_patch_stamp " ${_hash}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_juce_core_installed}/${_file})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CUVANTREL_JUCE_PATCH})

set(_juce_old_stamp "")
if(EXISTS ${_juce_patched_root}/stamp)
    file(READ ${_juce_patched_root}/stamp _juce_old_stamp)
endif()

if(NOT _juce_old_stamp STREQUAL _juce_patch_stamp OR NOT EXISTS ${CUVANTREL_PATCHED_JUCE_CORE}/juce_core.cpp)
    find_program(CUVANTREL_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${_juce_patched_root})
    file(COPY ${_juce_core_installed} DESTINATION ${_juce_patched_root})

    # JUCE's files end their lines with CR LF; the patch is written with LF.
    foreach(_file IN LISTS _juce_patched_files)
        execute_process(COMMAND sed -i "s/\r$//" ${CUVANTREL_PATCHED_JUCE_CORE}/${_file})
    endforeach()

    execute_process(
        COMMAND ${CUVANTREL_PATCH_PROGRAM} -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                --reject-file=- -i ${CUVANTREL_JUCE_PATCH}
        WORKING_DIRECTORY ${CUVANTREL_PATCHED_JUCE_CORE}
        RESULT_VARIABLE _juce_patch_result
        OUTPUT_VARIABLE _juce_patch_output
        ERROR_VARIABLE _juce_patch_output)

    if(NOT _juce_patch_result EQUAL 0)
        file(REMOVE_RECURSE ${_juce_patched_root})
        message(FATAL_ERROR "${CUVANTREL_JUCE_PATCH} no longer applies to ${_juce_core_installed}:\n"
                            "${_juce_patch_output}")
    endif()

    file(WRITE ${_juce_patched_root}/stamp "${_juce_patch_stamp}")
endif()

get_target_property(_juce_core_sources juce_core INTERFACE_SOURCES)
set(_juce_core_retargeted ${_juce_core_sources})
list(TRANSFORM _juce_core_retargeted REPLACE "^${_juce_core_installed}/" "${CUVANTREL_PATCHED_JUCE_CORE}/")
if("${_juce_core_retargeted}" STREQUAL "${_juce_core_sources}")
    message(FATAL_ERROR "the juce_core target names no source in ${_juce_core_installed}; cannot use the patched copy")
endif()
set_target_properties(juce_core PROPERTIES INTERFACE_SOURCES "${_juce_core_retargeted}")

# The sanitizer build keeps UBSan off JUCE's own sources, the copy included.
if(CUVANTREL_SANITIZE)
    set_source_files_properties(${CUVANTREL_PATCHED_JUCE_CORE}/juce_core.cpp PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined")
endif()
