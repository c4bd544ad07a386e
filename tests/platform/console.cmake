# Every console test runs its subject in a child process of its own ("fork"),
# most of them on a pseudo-terminal.
add_gtest(console_test LIBRARIES platform_console test_support LABEL fork)
