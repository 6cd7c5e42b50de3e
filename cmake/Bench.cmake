# Benchmarks are separate programs that compare against a reference in the
# same run and print ratios; nothing here asserts a timing.
# libebur128 is the reference loudness meter the level benchmark runs against.
pkg_check_modules(CUVANTREL_BENCH_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
cuvantrel_add_console_programs(bench PkgConfig::CUVANTREL_BENCH_EBUR128)

# The start-up benchmark watches the display for the first mapped window, and
# starts an empty JUCE application (built only for it) as the reference.
pkg_check_modules(CUVANTREL_BENCH_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(startup_bench PRIVATE PkgConfig::CUVANTREL_BENCH_X11)
juce_add_gui_app(empty_juce_app PRODUCT_NAME empty_juce_app)
target_sources(empty_juce_app PRIVATE ${CMAKE_SOURCE_DIR}/bench/startup/EmptyJuceApp.cpp)
target_link_libraries(empty_juce_app PRIVATE cuvantrel_juce)
set_target_properties(empty_juce_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(startup_bench empty_juce_app cuvantrel)

# The cookbook benchmark serves the maker's catalogue from the tests' loopback server.
target_sources(cookbook_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp)

# The file-list benchmark also launches the application with a signed recipe on
# its command line.
add_dependencies(filelist_bench cuvantrel recipe_sign)
target_compile_definitions(filelist_bench PRIVATE
    CUVANTREL_APP_PATH="$<TARGET_FILE:cuvantrel>"
    CUVANTREL_RECIPE_SIGN_PATH="$<TARGET_FILE:recipe_sign>")
add_dependencies(quit_bench cuvantrel)
