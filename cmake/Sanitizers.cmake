if(CUVANTREL_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_san})
    add_link_options(${_san})
endif()

if(CUVANTREL_TSAN)
    if(CUVANTREL_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
    endif()
    set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${_tsan})
    add_link_options(${_tsan})
endif()

if(CUVANTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "the libFuzzer targets need clang (CC=clang CXX=clang++)")
    endif()
    if(CUVANTREL_TSAN)
        message(FATAL_ERROR "the libFuzzer targets run under AddressSanitizer, not ThreadSanitizer")
    endif()
    # Everything is instrumented for coverage; only the fuzz targets link
    # libFuzzer's main. With CUVANTREL_SANITIZE the tests and the fuzz targets
    # share one build; without it the targets still get AddressSanitizer.
    add_compile_options(-fsanitize=fuzzer-no-link)
    if(NOT CUVANTREL_SANITIZE)
        add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address)
    endif()
endif()

# clang links a sanitizer's run-time into executables only; the layers' link
# checks (shared objects, cmake/Layering.cmake) resolve its symbols from the
# shared one.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (CUVANTREL_SANITIZE OR CUVANTREL_TSAN OR CUVANTREL_FUZZ))
    set(CUVANTREL_LINKCHECK_OPTIONS -shared-libsan)
endif()
