#include "app/lost_sound.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

const LostSoundReport::Clock::time_point kStart{std::chrono::hours(1)};

SoundStats lost(uint64_t failedWrites, uint64_t underflows, const char* reason) {
  return {100, underflows, failedWrites, reason, 0, 0, 0};
}

// The device lost `times` times in all.
SoundStats away(SoundStats stats, uint64_t times) {
  stats.deviceLosses = times;
  return stats;
}

SoundStats back(SoundStats stats, uint64_t times, int64_t afterSeconds) {
  stats.soundBack = times;
  stats.lastBackAfterSeconds = afterSeconds;
  return stats;
}

TEST(LostSoundReportTest, SaysNothingWhileNothingIsLost) {
  LostSoundReport report;
  EXPECT_EQ(report.update(lost(0, 0, ""), kStart), std::nullopt);
  EXPECT_EQ(report.update(lost(0, 0, ""), kStart + seconds(30)), std::nullopt);
  EXPECT_EQ(LostSoundReport::summary(lost(0, 0, "")), std::nullopt);
}

TEST(LostSoundReportTest, TellsTheFirstLossAtOnceWithTheLibrarysWords) {
  LostSoundReport report;
  EXPECT_EQ(report.update(lost(1, 0, "File too large"), kStart),
            "Sound lost: File too large (blocks lost 1, underflows 0)\n");
  LostSoundReport other;
  EXPECT_EQ(other.update(lost(0, 2, "Output underflowed"), kStart),
            "Sound lost: Output underflowed (blocks lost 0, underflows 2)\n");
}

TEST(LostSoundReportTest, TellsAtMostOnceInTenSecondsWhileItGoesOn) {
  LostSoundReport report;
  ASSERT_TRUE(report.update(lost(1, 0, "File too large"), kStart));
  EXPECT_EQ(report.update(lost(2, 0, "File too large"), kStart + seconds(1)), std::nullopt);
  EXPECT_EQ(report.update(lost(5, 0, "File too large"), kStart + seconds(9)), std::nullopt);
  // Ten seconds on, the losses since are told with the totals.
  EXPECT_EQ(report.update(lost(6, 1, "Output underflowed"), kStart + seconds(10)),
            "Sound lost: Output underflowed (blocks lost 6, underflows 1)\n");
  // Once it stops, nothing more.
  EXPECT_EQ(report.update(lost(6, 1, "Output underflowed"), kStart + seconds(25)), std::nullopt);
  // A new loss long after is told at once.
  EXPECT_EQ(report.update(lost(7, 1, "File too large"), kStart + seconds(60)),
            "Sound lost: File too large (blocks lost 7, underflows 1)\n");
}

TEST(LostSoundReportTest, TellsOnceWhenTheSoundIsBackAndANewLossAtMostTenSecondsOn) {
  LostSoundReport report;
  const char* stopped = "the device stopped taking sound";
  const char* failed = "ALSA: Broken pipe";
  ASSERT_TRUE(report.update(away(lost(1, 0, stopped), 1), kStart));
  EXPECT_EQ(report.update(back(away(lost(12, 0, stopped), 1), 1, 2), kStart + seconds(2)),
            "Sound back after 2 s\n");
  EXPECT_EQ(report.update(back(away(lost(12, 0, stopped), 1), 1, 2), kStart + seconds(3)),
            std::nullopt);
  EXPECT_EQ(report.update(back(away(lost(13, 0, failed), 2), 1, 2), kStart + seconds(4)),
            std::nullopt);
  EXPECT_EQ(report.update(back(away(lost(13, 0, failed), 2), 1, 2), kStart + seconds(10)),
            "Sound lost: ALSA: Broken pipe (blocks lost 13, underflows 0)\n");
  // A loss and its end in one pass: both, in that order.
  EXPECT_EQ(report.update(back(away(lost(14, 0, failed), 3), 2, 0), kStart + seconds(20)),
            "Sound lost: ALSA: Broken pipe (blocks lost 14, underflows 0)\n"
            "Sound back after 0 s\n");
  // What was lost while the device was away is still summed up.
  EXPECT_EQ(LostSoundReport::summary(back(away(lost(14, 0, failed), 3), 2, 0)),
            "Sound lost while playing: blocks lost 14, underflows 0\n");
}

// Underflows told a moment ago do not hold back the news of a device that
// stops: it is told at once, and a device that comes and goes after it at
// most every 10 s.
TEST(LostSoundReportTest, TellsADeviceLostAtOnceAfterALineOfUnderflows) {
  LostSoundReport report;
  const char* stopped = "the device stopped taking sound";
  ASSERT_TRUE(report.update(lost(0, 1, "Output underflowed"), kStart));
  EXPECT_EQ(report.update(away(lost(1, 1, stopped), 1), kStart + seconds(5)),
            "Sound lost: the device stopped taking sound (blocks lost 1, underflows 1)\n");
  EXPECT_EQ(report.update(back(away(lost(9, 1, stopped), 1), 1, 2), kStart + seconds(7)),
            "Sound back after 2 s\n");
  EXPECT_EQ(report.update(back(away(lost(10, 1, stopped), 2), 1, 2), kStart + seconds(8)),
            std::nullopt);
  EXPECT_EQ(report.update(back(away(lost(10, 1, stopped), 2), 1, 2), kStart + seconds(15)),
            "Sound lost: the device stopped taking sound (blocks lost 10, underflows 1)\n");
}

// A device away for a long while, and every block lost meanwhile: one line
// for the loss, one for the return, the blocks in the summary.
TEST(LostSoundReportTest, TellsALossThatGoesOnOnceUntilTheDeviceIsBack) {
  LostSoundReport report;
  const char* stopped = "the device stopped taking sound";
  EXPECT_EQ(report.update(away(lost(1, 0, stopped), 1), kStart),
            "Sound lost: the device stopped taking sound (blocks lost 1, underflows 0)\n");
  for (int second = 1; second <= 30; ++second) {
    ASSERT_EQ(report.update(away(lost(1 + 5 * second, 0, stopped), 1), kStart + seconds(second)),
              std::nullopt)
        << "second " << second;
  }
  // Blocks counted lost up to the return, but not yet seen: still that loss.
  EXPECT_EQ(report.update(back(away(lost(160, 0, stopped), 1), 1, 31), kStart + seconds(31)),
            "Sound back after 31 s\n");
  EXPECT_EQ(LostSoundReport::summary(back(away(lost(160, 0, stopped), 1), 1, 31)),
            "Sound lost while playing: blocks lost 160, underflows 0\n");
  // Blocks the device refuses after it is back are a loss of their own.
  EXPECT_EQ(report.update(back(away(lost(161, 0, stopped), 1), 1, 31), kStart + seconds(45)),
            "Sound lost: the device stopped taking sound (blocks lost 161, underflows 0)\n");
}

TEST(LostSoundReportTest, SumsUpAtTheEndWhenAnyWasLost) {
  EXPECT_EQ(LostSoundReport::summary(lost(3, 0, "File too large")),
            "Sound lost while playing: blocks lost 3, underflows 0\n");
  EXPECT_EQ(LostSoundReport::summary(lost(0, 1, "Output underflowed")),
            "Sound lost while playing: blocks lost 0, underflows 1\n");
}

}  // namespace
