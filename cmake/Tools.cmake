# Small command-line programs built on the core library.
cuvantrel_add_console_programs(tools)
