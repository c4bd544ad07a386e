# The lock-free ring between the play thread and the take's writer.
add_gtest(block_queue_test LIBRARIES take_writer LABEL threads)

# The take's writer thread and its file, read back with libsndfile.
add_gtest(take_writer_test LIBRARIES take_writer test_support LABEL threads)
