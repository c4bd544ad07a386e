/*
 * Checks the output device layer without touching an audio system. openErrorCode gives busy
 * devices and unplayable formats their own FMOD codes and maps every other PortAudio open error to
 * FMOD_ERR_INIT. A default OutputDevice takes a block at once and holds nothing.
 */
#include "sound/output_device.h"

#include <gtest/gtest.h>

#include "sound/block_writer.h"
#include "sound/fsound.h"
#include "sound/portaudio_output.h"

namespace {

TEST(OpenErrorCodeTest, TellsBusyDevicesAndUnplayableFormatsFromOtherFailures) {
  EXPECT_EQ(openErrorCode(paNoError), FMOD_ERR_NONE);
  EXPECT_EQ(openErrorCode(paDeviceUnavailable), FMOD_ERR_ALLOCATED);
  EXPECT_EQ(openErrorCode(paInvalidSampleRate), FMOD_ERR_INIT);
  EXPECT_EQ(openErrorCode(paSampleFormatNotSupported), FMOD_ERR_OUTPUT_FORMAT);
  EXPECT_EQ(openErrorCode(paInvalidChannelCount), FMOD_ERR_OUTPUT_FORMAT);
  EXPECT_EQ(openErrorCode(paBadIODeviceCombination), FMOD_ERR_INIT);
  EXPECT_EQ(openErrorCode(paUnanticipatedHostError), FMOD_ERR_INIT);
  EXPECT_EQ(openErrorCode(paInvalidDevice), FMOD_ERR_INIT);
}

// A clock whose sleeps are refused: a write that waited would be cut short.
class NeverWaits : public PlayClock {
 public:
  SoundClock::time_point now() override { return SoundClock::now(); }
  // Because every sleep is refused, writeBlock returning played shows that the block was taken
  // without any wait.
  bool sleepUntil(SoundClock::time_point) override { return false; }
};

TEST(OutputDeviceTest, WithoutADeviceTakesEveryBlockAndHoldsNothing) {
  OutputDevice silent;
  const int16_t frames[4] = {1, 1, 2, 2};
  EXPECT_TRUE(silent.start());
  NeverWaits clock;
  EXPECT_EQ(writeBlock(silent.output(), frames, 2, 44100, std::chrono::seconds(1), clock),
            WriteResult::played);
  EXPECT_EQ(silent.output().held(), 0);
  EXPECT_FALSE(silent.wasLost());
  silent.stop(true);
}

}  // namespace
