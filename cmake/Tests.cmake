# Every tests/**/*Test.cpp joins one GoogleTest binary; tests are discovered,
# never listed by hand. GUI tests need a display: the test command runs CTest
# under Xvfb.
find_package(GTest REQUIRED)
include(GoogleTest)

# The reference loudness meter the level tests compare against (tests only).
pkg_check_modules(CUVANTREL_EBUR128 REQUIRED IMPORTED_TARGET libebur128)

file(GLOB_RECURSE CUVANTREL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
list(FILTER CUVANTREL_TEST_SOURCES EXCLUDE REGEX "/tests/(fuzz|gallery|acceptance|fixtures)/|/tests/support/GuiRig\\.cpp$")

add_executable(cuvantrel_tests ${CUVANTREL_TEST_SOURCES})
cuvantrel_compile_in_batches(cuvantrel_tests)
target_link_libraries(cuvantrel_tests PRIVATE cuvantrel_all cuvantrel_warnings GTest::gtest GTest::gmock
    PkgConfig::CUVANTREL_EBUR128)
target_compile_definitions(cuvantrel_tests PRIVATE
    CUVANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CUVANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CUVANTREL_APP_PATH="$<TARGET_FILE:cuvantrel>")
add_dependencies(cuvantrel_tests cuvantrel)
if(TARGET level_tool)
    add_dependencies(cuvantrel_tests level_tool)
endif()
if(TARGET recipe_sign)
    add_dependencies(cuvantrel_tests recipe_sign)
    target_compile_definitions(cuvantrel_tests PRIVATE CUVANTREL_RECIPE_SIGN_PATH="$<TARGET_FILE:recipe_sign>")
endif()

# The gallery writes PNGs of the styled controls for review (scripts/gallery.sh).
# Its alert windows are real desktop windows: it shares the tests' X11 set-up.
if(CUVANTREL_GALLERY)
    cuvantrel_add_console_programs(tests/gallery)
    target_sources(ui_gallery PRIVATE
        ${CMAKE_SOURCE_DIR}/tests/support/X11ErrorHandlers.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/XvfbWindowManagerAtoms.cpp)
endif()

# Tests that start the real application (suites named AppProcess* or *EndToEnd*)
# share one lock, so two instances never meet; everything else runs in parallel.
# A slowed build (the thread sanitizer) gives each test longer.
set(CUVANTREL_TEST_TIMEOUT 300 CACHE STRING "Seconds one unit test may take")
gtest_discover_tests(cuvantrel_tests
    TEST_FILTER "-AppProcess*:*EndToEnd*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${CUVANTREL_TEST_TIMEOUT})
gtest_discover_tests(cuvantrel_tests
    TEST_FILTER "AppProcess*:*EndToEnd*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${CUVANTREL_TEST_TIMEOUT} RESOURCE_LOCK application_instance)

# The checks of the build and its sources run none of the compiled code: the
# release build runs them, a build made only to run the tests under a
# sanitizer would repeat them unchanged.
option(CUVANTREL_BUILD_CHECKS "Test the build's own checks and the committed generated files" ON)
if(CUVANTREL_BUILD_CHECKS)
    # The build refuses a dependency that points up (cmake/Layering.cmake): shown
    # on a tiny layered tree with one fault planted per test, each of which must
    # fail the build with the message named here; the tree without a fault builds.
    function(cuvantrel_add_layering_test planted expected)
        add_test(NAME LayeringCheck_${planted}
            COMMAND ${CMAKE_COMMAND} -DCUVANTREL_SOURCE=${CMAKE_SOURCE_DIR} -DCASE=${planted}
                    -DWORK=${CMAKE_BINARY_DIR}/layering-check "-DEXPECT=${expected}"
                    "-DGENERATOR=${CMAKE_GENERATOR}" -DCXX=${CMAKE_CXX_COMPILER}
                    -P ${CMAKE_SOURCE_DIR}/tests/fixtures/layering/run.cmake)
    endfunction()
    cuvantrel_add_layering_test(clean "")
    cuvantrel_add_layering_test(angle-bracket   "level/Planted.cpp: includes engine/Engine.h, a folder above level/")
    cuvantrel_add_layering_test(inl-through-hpp "level/Planted.cpp: includes engine/Helpers.inl, a folder above level/")
    cuvantrel_add_layering_test(macro           "level/Planted.cpp: includes engine/Engine.h, a folder above level/")
    cuvantrel_add_layering_test(cycle           "ui/cookbook/Planted.cpp: includes ui/main/MainWindow.h, a folder above ui/cookbook/")
    cuvantrel_add_layering_test(declared-call   "undefined reference to `engineAnswer()'")
    # Compiled in batches, the message names the batch's sources.
    cuvantrel_add_layering_test(angle-bracket-batched
        "one of level/Level.cpp, level/Planted.cpp: includes engine/Engine.h, a folder above level/")

    # The package's generated recipes are committed signed; they must still be what
    # their sources in resources/recipe-sources make.
    add_test(NAME PackageRecipesMatchTheirSources
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-package-recipes.py --check)

    # Configuring stops with a message when JUCE's patch no longer applies: shown
    # on a small project that includes cmake/JucePatch.cmake with the real patch
    # changed in one context line.
    add_test(NAME JucePatchStopsConfiguringWhenItNoLongerApplies
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/tests/fixtures/juce-patch
                -B ${CMAKE_BINARY_DIR}/juce-patch-check -DCUVANTREL_SOURCE=${CMAKE_SOURCE_DIR})
    set_tests_properties(JucePatchStopsConfiguringWhenItNoLongerApplies PROPERTIES
        PASS_REGULAR_EXPRESSION "juce_core.patch[ \n]+no[ \n]+longer[ \n]+applies[ \n]+to")

    include(${CMAKE_CURRENT_LIST_DIR}/ThreadsPage.cmake)
endif()

# The acceptance rig drives the real application under an X server of its own
# (tests/support/GuiRig.h); its scenarios run one at a time, never beside
# another test that starts the application.
if(CUVANTREL_ACCEPTANCE)
    find_package(X11 REQUIRED)
    file(GLOB CUVANTREL_ACCEPTANCE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/acceptance/*.cpp)
    add_executable(cuvantrel_acceptance ${CUVANTREL_ACCEPTANCE_SOURCES}
        ${CMAKE_SOURCE_DIR}/tests/support/GuiRig.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/AppProcess.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/OwnXServer.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/XWindowTools.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp)
    cuvantrel_compile_in_batches(cuvantrel_acceptance)
    target_link_libraries(cuvantrel_acceptance PRIVATE cuvantrel_all cuvantrel_warnings GTest::gtest X11::X11
        PkgConfig::CUVANTREL_EBUR128)
    target_compile_definitions(cuvantrel_acceptance PRIVATE
        CUVANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        CUVANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}"
        CUVANTREL_APP_PATH="$<TARGET_FILE:cuvantrel>")
    add_dependencies(cuvantrel_acceptance cuvantrel)
    if(TARGET recipe_sign)
        add_dependencies(cuvantrel_acceptance recipe_sign)
        target_compile_definitions(cuvantrel_acceptance PRIVATE CUVANTREL_RECIPE_SIGN_PATH="$<TARGET_FILE:recipe_sign>")
    endif()
    gtest_discover_tests(cuvantrel_acceptance
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE RESOURCE_LOCK application_instance LABELS acceptance)
endif()

