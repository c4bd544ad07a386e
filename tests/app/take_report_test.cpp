/*
 * Tests for TakeReport. update takes a recording status of four values and a time, and returns the
 * text to print, or empty when nothing new is to be told. The static summary gives the end-of-play
 * line, if any.
 */
#include "app/take_report.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// A fixed start one hour past the clock's epoch, so each row can add offsets in seconds.
const TakeReport::Clock::time_point kStart{std::chrono::hours(1)};

TEST(TakeReportTest, SaysNothingWhileAllIsRecorded) {
  TakeReport report;
  EXPECT_EQ(report.update({0, 44100, "", false}, kStart), "");
  EXPECT_EQ(report.update({0, 88200, "", false}, kStart + seconds(30)), "");
  EXPECT_EQ(TakeReport::summary({0, 88200, "", false}), std::nullopt);
}

TEST(TakeReportTest, TellsBlocksNotRecordedAsLostSoundIsTold) {
  TakeReport report;
  const std::string first = report.update({1, 44100, "", false}, kStart);
  EXPECT_EQ(first, "Recording lost: the file is written too slowly (blocks not recorded 1)\n");
  // Three blocks at 9 s say nothing; four at 10 s are told, ten seconds after the first message.
  EXPECT_EQ(report.update({3, 44100, "", false}, kStart + seconds(9)), "");
  EXPECT_EQ(report.update({4, 44100, "", false}, kStart + seconds(10)),
            "Recording lost: the file is written too slowly (blocks not recorded 4)\n");
  // An unchanged count stays silent.
  EXPECT_EQ(report.update({4, 44100, "", false}, kStart + seconds(30)), "");
  EXPECT_EQ(TakeReport::summary({4, 44100, "", false}),
            "Recording lost while playing: blocks not recorded 4\n");
}

TEST(TakeReportTest, TellsAFaultOnceWithWhatTheFileHolds) {
  TakeReport report;
  // 76789 over 44100 is 1.74, told as 1.7 s.
  EXPECT_EQ(report.update({0, 76789, "No space left on device", false}, kStart),
            "Recording stopped: No space left on device (the file holds the first 1.7 s)\n");
  EXPECT_EQ(report.update({0, 76789, "No space left on device", false}, kStart + seconds(20)), "");
}

TEST(TakeReportTest, TellsAFileRemovedOnceWithWhatWentWithIt) {
  TakeReport report;
  EXPECT_EQ(report.update({0, 0, "", false}, kStart), "");
  EXPECT_EQ(report.update({0, 94500, "'takes/take.wav' was removed", true}, kStart + seconds(2)),
            "Recording stopped: 'takes/take.wav' was removed (the 2.1 s it held are lost)\n");
  EXPECT_EQ(report.update({0, 94500, "'takes/take.wav' was removed", true}, kStart + seconds(20)),
            "");
  // A removed file gets no summary line.
  EXPECT_EQ(TakeReport::summary({0, 94500, "'takes/take.wav' was removed", true}), std::nullopt);
}

}  // namespace
