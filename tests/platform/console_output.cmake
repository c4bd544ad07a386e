# The output's writer thread, in child processes of its own whose output the
# tests read when they choose.
add_gtest(console_output_test LIBRARIES platform_console test_support LABEL threads)
