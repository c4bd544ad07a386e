# The sound library: its units alone, its calls on the silent output, and the
# library against real ALSA through the test's own ALSA configuration.
add_gtest(fsound_unit_test
  SOURCES
    fsound_device_test.cpp
    fsound_pacer_test.cpp
    counted_new.cpp
    fsound_rate_converter_test.cpp
    fsound_recovery_rules_test.cpp
  LIBRARIES fsound
)

add_gtest(fsound_nosound_test LIBRARIES fsound LABEL realtime)

add_library(fsound_alsa_sandbox STATIC
  fsound_alsa_sandbox.cpp
)
target_link_libraries(fsound_alsa_sandbox PUBLIC fsound test_support)

add_gtest(fsound_alsa_test LIBRARIES fsound_alsa_sandbox LABEL realtime)
add_gtest(fsound_threads_test LIBRARIES fsound_alsa_sandbox LABEL threads)
add_gtest(real_time_priority_test LIBRARIES fsound LABEL threads)

# The waits with a deadline and the retries of a lost device, on threads.
add_gtest(fsound_deadline_test LIBRARIES fsound LABEL threads)

# The library's own JACK client against a JACK server of the test's own.
add_gtest(fsound_jack_output_test LIBRARIES fsound test_support LABEL realtime)
