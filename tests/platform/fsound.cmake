# The sound library: its units alone, its calls on the silent output, and the
# library against real ALSA through the test's own ALSA configuration.
add_executable(fsound_unit_test
  fsound_device_test.cpp
  fsound_pacer_test.cpp
)
target_link_libraries(fsound_unit_test PRIVATE fsound GTest::gtest_main)
add_gtests(fsound_unit_test)

add_executable(fsound_nosound_test
  fsound_nosound_test.cpp
)
target_link_libraries(fsound_nosound_test PRIVATE fsound GTest::gtest_main)
add_gtests(fsound_nosound_test LABEL realtime)

add_library(fsound_alsa_sandbox STATIC
  fsound_alsa_sandbox.cpp
)
target_link_libraries(fsound_alsa_sandbox PUBLIC fsound test_support)

add_executable(fsound_alsa_test
  fsound_alsa_test.cpp
)
target_link_libraries(fsound_alsa_test PRIVATE fsound_alsa_sandbox GTest::gtest_main)
add_gtests(fsound_alsa_test LABEL realtime)

add_executable(fsound_threads_test
  fsound_threads_test.cpp
)
target_link_libraries(fsound_threads_test PRIVATE fsound_alsa_sandbox GTest::gtest_main)
add_gtests(fsound_threads_test LABEL threads)
