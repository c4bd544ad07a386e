// The sound library's calls and their errors, on the silent output and on
// output codes that offer nothing: no audio system is touched.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/stream_format.h"
#include "sound/fill_events.h"
#include "sound/fsound.h"
#include "sound/stats.h"
#include "support/wait_until.h"

namespace {

// FSOUND_Init and every stream use this one rate; StreamsRunAtTheInitialisedRateOnly shows that a
// stream at another rate is refused.
constexpr int kRate = 44100;
// The mode every accepting test passes; AcceptsOnly16BitSignedStereoStreams lists the values that
// are refused instead.
constexpr unsigned int kMode = 0x1000150;

// Counts fill calls made on the play thread, so it is atomic; SetUp resets it so each test counts
// from zero.
std::atomic<int> fillCalls{0};

// Returning 1 keeps the stream asking for further blocks, unlike stopAtOnce, whose 0 ends the
// calls.
signed char countCall(FSOUND_STREAM*, void*, int, void*) {
  fillCalls.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

signed char stopAtOnce(FSOUND_STREAM*, void*, int, void*) {
  fillCalls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

std::atomic<bool> signalledInside{false};

// True only when poll reports the one descriptor ready; a timeout or an error gives false. A
// timeout of 0 looks without waiting.
bool readable(int fd, int timeoutMs) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, timeoutMs) == 1;
}

// One call that empties the fill descriptor and looks whether it is signalled
// while the call runs.
signed char takeSignalsOnce(FSOUND_STREAM*, void*, int, void*) {
  // Draining first means the check on the next line sees only a signal raised during this call;
  // the test expects none, because the signal comes after the call returns.
  fsoundTakeFillEvents();
  signalledInside = readable(fsoundFillEventFd(), 0);
  fillCalls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// SetUp picks output code 0, the single "NoSound" driver, so no audio system is touched. TearDown
// closes, because a second Init before a Close is refused as busy.
class FsoundNoSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fillCalls = 0;
    ASSERT_TRUE(FSOUND_SetOutput(0));
  }
  void TearDown() override { FSOUND_Close(); }

  // Defaults to countCall, which keeps the stream running until it is closed.
  FSOUND_STREAM* createStream(FSOUND_STREAMCALLBACK fill = countCall) {
    return FSOUND_Stream_Create(fill, kStreamBytes, kMode, kRate, nullptr);
  }
};

TEST_F(FsoundNoSoundTest, ReportsAVersionOfAtLeast374) {
  EXPECT_GE(FSOUND_GetVersion(), 3.74f);
}

TEST_F(FsoundNoSoundTest, OffersExactlyOneDriver) {
  EXPECT_EQ(FSOUND_GetOutput(), 0);
  ASSERT_EQ(FSOUND_GetNumDrivers(), 1);
  EXPECT_STREQ(FSOUND_GetDriverName(0), "NoSound");
  EXPECT_TRUE(FSOUND_SetDriver(0));
}

TEST_F(FsoundNoSoundTest, RefusesDriverIndicesOutsideTheList) {
  EXPECT_EQ(FSOUND_GetDriverName(1), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
  for (const int driver : {1, -1, 100}) {
    // A valid SetDriver comes before each bad index, so each refusal starts from a driver that was
    // accepted.
    FSOUND_SetDriver(0);
    EXPECT_EQ(FSOUND_SetDriver(driver), 0) << driver;
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM) << driver;
  }
}

TEST_F(FsoundNoSoundTest, UnknownOutputCodesOfferNoDriversAndFailToInitialise) {
  // Unknown codes are accepted and read back by SetOutput, yet they offer no drivers and fail only
  // at Init.
  for (const int output : {3, 5, 8, -1, 99}) {
    ASSERT_TRUE(FSOUND_SetOutput(output)) << output;
    EXPECT_EQ(FSOUND_GetOutput(), output);
    EXPECT_EQ(FSOUND_GetNumDrivers(), 0) << output;
    EXPECT_EQ(FSOUND_Init(kRate, 32, 0), 0) << output;
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INIT) << output;
  }
}

TEST_F(FsoundNoSoundTest, RefusesBadInitArguments) {
  for (const auto& [rate, channels] : {std::pair{0, 32}, {-44100, 32}, {kRate, -1}}) {
    EXPECT_EQ(FSOUND_Init(rate, channels, 0), 0) << rate << " " << channels;
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
  }
  // A good Init still succeeds after the refusals, so the bad calls left no state behind.
  EXPECT_TRUE(FSOUND_Init(kRate, 32, 0));
}

TEST_F(FsoundNoSoundTest, InitialisesOnceUntilClosed) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_Init(kRate, 32, 0), 0);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
  EXPECT_EQ(FSOUND_SetOutput(2), 0);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
  EXPECT_EQ(FSOUND_SetDriver(0), 0);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
  // Closing twice shows that a second Close does no harm and that Init is allowed again
  // afterwards.
  FSOUND_Close();
  FSOUND_Close();
  EXPECT_TRUE(FSOUND_Init(kRate, 32, 0));
}

TEST_F(FsoundNoSoundTest, RefusesStreamsBeforeInit) {
  EXPECT_EQ(createStream(), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
  // Stream_Play reports failure as -1, while the other calls report it as 0 or null.
  EXPECT_EQ(FSOUND_Stream_Play(0, nullptr), -1);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
}

TEST_F(FsoundNoSoundTest, RefusesStreamLengthsThatAreNotWholeFrames) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  // The 4-byte length is accepted and 2 and 6 are refused, so a frame here is 4 bytes; 32770 bytes
  // would be 8192.5 frames.
  for (const int length : {0, 6, -4, 2, 32770}) {
    EXPECT_EQ(FSOUND_Stream_Create(countCall, length, kMode, kRate, nullptr), nullptr) << length;
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM) << length;
  }
  EXPECT_NE(FSOUND_Stream_Create(countCall, 4, kMode, kRate, nullptr), nullptr);
}

TEST_F(FsoundNoSoundTest, AcceptsOnly16BitSignedStereoStreams) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_NE(FSOUND_Stream_Create(countCall, kStreamBytes, 0x150, kRate, nullptr), nullptr);
  // 8-bit, mono, unsigned, missing bits, an unknown bit.
  for (const unsigned int mode :
       {0x1000148u, 0x1000130u, 0x1000050u, 0x1000090u, 0x1000110u, 0x1000140u, 0u, 0x1000152u}) {
    EXPECT_EQ(FSOUND_Stream_Create(countCall, kStreamBytes, mode, kRate, nullptr), nullptr) << mode;
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM) << mode;
  }
}

TEST_F(FsoundNoSoundTest, StreamsRunAtTheInitialisedRateOnly) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  EXPECT_EQ(FSOUND_Stream_Create(countCall, kStreamBytes, kMode, 22050, nullptr), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_Create(nullptr, kStreamBytes, kMode, kRate, nullptr), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
}

TEST_F(FsoundNoSoundTest, ClosesANeverPlayedStreamOnce) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* stream = createStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
  // A second close of the same handle is refused like a null one, and a stream never played never
  // calls its fill function.
  EXPECT_EQ(FSOUND_Stream_Close(stream), 0);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(FSOUND_Stream_Close(nullptr), 0);
  EXPECT_EQ(fillCalls, 0);
}

TEST_F(FsoundNoSoundTest, CloseEndsTheStreamsItLeftOpen) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* stream = createStream();
  ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
  // Closing the library ends the playing stream; the later Stream_Close and Stream_Play then find
  // nothing to act on.
  FSOUND_Close();
  const int calls = fillCalls;
  EXPECT_EQ(FSOUND_Stream_Close(stream), 0);
  EXPECT_EQ(FSOUND_Stream_Play(0, stream), -1);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
  // 400 ms spans two of the 185.8 ms block intervals, so a play thread that outlived Close would
  // have called fill again by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(fillCalls, calls);
}

TEST_F(FsoundNoSoundTest, PlaysOneStreamAtATime) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* first = createStream();
  FSOUND_STREAM* second = createStream();
  ASSERT_EQ(FSOUND_Stream_Play(0, first), 0);
  // A stream already playing, or any second stream, is refused with FMOD_ERR_PLAY until the first
  // one is closed.
  EXPECT_EQ(FSOUND_Stream_Play(0, first), -1);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_PLAY);
  EXPECT_EQ(FSOUND_Stream_Play(0, second), -1);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_PLAY);
  EXPECT_TRUE(FSOUND_Stream_Close(first));
  EXPECT_EQ(FSOUND_Stream_Play(0, second), 0);
  EXPECT_TRUE(FSOUND_Stream_Close(second));
}

TEST_F(FsoundNoSoundTest, AFillFunctionReturningZeroEndsTheCalls) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* stream = createStream(stopAtOnce);
  ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
  // 600 ms would allow several paced calls, so a count of exactly 1 shows that the 0 stopped them.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
  EXPECT_EQ(fillCalls, 1);
}

TEST_F(FsoundNoSoundTest, SignalsItsDescriptorOnceAFillCallHasReturned) {
  // The descriptor exists before Init; it is drained first so that events from earlier tests
  // cannot count.
  const int fd = fsoundFillEventFd();
  ASSERT_GE(fd, 0);
  fsoundTakeFillEvents();
  EXPECT_FALSE(readable(fd, 0));
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* stream = createStream(takeSignalsOnce);
  ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
  // Waits for up to 30 s so that a slow machine cannot fail the test.
  EXPECT_TRUE(readable(fd, 30000)) << "no signal after the fill call";
  EXPECT_EQ(fillCalls, 1);
  EXPECT_FALSE(signalledInside);
  fsoundTakeFillEvents();
  EXPECT_FALSE(readable(fd, 0));
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

TEST_F(FsoundNoSoundTest, PlaysInRealTimeAndCountsWhatHappened) {
  ASSERT_TRUE(FSOUND_Init(kRate, 32, 0));
  FSOUND_STREAM* stream = createStream();
  const SoundStats before = fsoundStats();
  ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
  // Two blocks at once, then one every 185.8 ms: about 8 by 1.2 s, never
  // more than 10. A busy machine may hold the play thread back, so from below
  // only the first paced call is required, however late; the pacer's own
  // tests prove the pace on a clock of their own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // The count of 3 is the two blocks filled at once plus the first paced one.
  EXPECT_TRUE(waitUntil([] { return fillCalls >= 3; })) << "the stream stalled";
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
  const SoundStats after = fsoundStats();
  EXPECT_LE(fillCalls, 10);
  // The library's own count must match the callback's exactly, and the silent output must record
  // no underflows and no failed writes.
  EXPECT_EQ(after.fillCalls - before.fillCalls, static_cast<uint64_t>(fillCalls.load()));
  EXPECT_EQ(after.underflows, before.underflows);
  EXPECT_EQ(after.failedWrites, before.failedWrites);
}

}  // namespace
