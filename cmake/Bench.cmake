# Benchmarks are separate programs that compare against a reference in the
# same run and print ratios; nothing here asserts a timing.
# libebur128 is the reference loudness meter the level benchmark runs against.
pkg_check_modules(CUVANTREL_BENCH_EBUR128 REQUIRED IMPORTED_TARGET libebur128)

file(GLOB CUVANTREL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src IN LISTS CUVANTREL_BENCH_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    juce_add_console_app(${name} PRODUCT_NAME ${name})
    target_sources(${name} PRIVATE ${src})
    target_link_libraries(${name} PRIVATE cuvantrel_core cuvantrel_warnings PkgConfig::CUVANTREL_BENCH_EBUR128)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
