add_gtest(random_test LIBRARIES platform_random Threads::Threads LABEL threads)
