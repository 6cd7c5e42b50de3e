# Small command-line programs built on the libraries.
cuvantrel_add_console_programs(tools)
