# Every console test runs its subject in a child process of its own ("fork"),
# most of them on a pseudo-terminal.
add_executable(console_test
  console_test.cpp
)
target_link_libraries(console_test PRIVATE platform_console test_support GTest::gtest_main)
add_gtests(console_test LABEL fork)
