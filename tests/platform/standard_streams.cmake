# Each case runs in a child process started with some standard descriptors
# closed ("fork").
add_gtest(standard_streams_test LIBRARIES platform_standard_streams test_support LABEL fork)
