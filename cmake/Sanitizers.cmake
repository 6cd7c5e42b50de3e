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
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
endif()

# clang links a sanitizer's run-time into executables only; the layers' link
# checks (shared objects, cmake/Layering.cmake) resolve its symbols from the
# shared one.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (CUVANTREL_SANITIZE OR CUVANTREL_TSAN OR CUVANTREL_FUZZ))
    set(CUVANTREL_LINKCHECK_OPTIONS -shared-libsan)
endif()
