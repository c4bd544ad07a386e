add_executable(random_test
  random_test.cpp
)
target_link_libraries(random_test PRIVATE platform_random GTest::gtest_main Threads::Threads)
add_gtests(random_test LABEL threads)
