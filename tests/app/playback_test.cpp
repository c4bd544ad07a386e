#include "app/playback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/fresh_voice.h"

namespace {

// A sound library that was never initialised refuses the stream: the program
// says why in the two failure lines and ends with exit code 1.
TEST(PlaybackTest, RefusedStreamPrintsTheLibrarysReasonAndEndsWithCodeOne) {
  freshVoice();
  EXPECT_EXIT(
      {
        // The death test reads what the child prints on standard error.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        startPlayback();
      },
      testing::ExitedWithCode(1),
      "^Error!\nThis command failed because FSOUND_Init was not called\n$");
}

}  // namespace
