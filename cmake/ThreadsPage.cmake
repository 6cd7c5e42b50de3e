# THREADS.md cites every lock, atomic, thread, pool, AsyncUpdater and callAsync
# of the code, and every code name it cites exists. The check is shown to catch
# each kind of drift in a small tree that has them: it must fail there with
# exactly the expected report.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_test(NAME ThreadsPage
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-threads.py ${CMAKE_SOURCE_DIR})

set(_threads_fixture ${CMAKE_SOURCE_DIR}/tests/fixtures/threads-page)
add_test(NAME ThreadsPageCatchesDrift
    COMMAND bash -c [=[report=$("$0" "$1" "$2"); status=$?; printf '%s\n' "$report" | diff -u "$2/expected-report.txt" - && test $status -eq 1]=]
        ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-threads.py ${_threads_fixture})
