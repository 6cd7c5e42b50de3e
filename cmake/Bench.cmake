# Benchmarks are separate programs that compare against a reference in the
# same run and print ratios; nothing here asserts a timing.
# libebur128 is the reference loudness meter the level benchmark runs against.
pkg_check_modules(CUVANTREL_BENCH_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
cuvantrel_add_console_programs(bench PkgConfig::CUVANTREL_BENCH_EBUR128)
