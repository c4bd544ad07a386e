// The library's own JACK client against a JACK server of the test's own: what
// it is given plays out at the server's rate, a stop drops it, a gap is
// counted once, and a server that goes away is told at once and, started
// again, is played again by a new client.
#include "sound/jack_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/jack_server.h"
#include "support/row_name.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

constexpr double kBufferSeconds = 0.4;
// The test's server takes frames 1024 at a time (support/jack_server.h).
constexpr int64_t kServerPeriod = 1024;
// Far longer than the buffer takes to play, however busy the machine.
constexpr milliseconds kPatience{10000};

// Writes as many frames of a quiet constant as there is room for; how many.
int64_t fill(JackClient& output) {
  const int64_t frames = output.room();
  const std::vector<float> samples(static_cast<size_t>(frames) * 2, 0.01f);
  output.write(samples.data(), frames);
  return frames;
}

struct RateRow {
  const char* name;
  int rate;
};

class JackClientRateTest : public testing::TestWithParam<RateRow> {};

TEST_P(JackClientRateTest, PlaysWhatItHoldsAtTheServersRateAndCountsTheGapOnce) {
  JackServer server(GetParam().rate);
  ASSERT_TRUE(server.ready()) << server.log();
  useEnvironment(server.environment());
  JackClient output;
  ASSERT_TRUE(output.open("system", kBufferSeconds));
  EXPECT_EQ(output.rate(), GetParam().rate);
  EXPECT_EQ(output.periodFrames(), kServerPeriod);
  EXPECT_EQ(output.held(), 0);
  EXPECT_GE(output.room(), static_cast<int64_t>(kBufferSeconds * GetParam().rate));

  output.start();
  const int64_t written = fill(output);
  EXPECT_EQ(output.room(), 0);
  EXPECT_GT(output.held(), written - kServerPeriod);
  EXPECT_TRUE(output.drain(kPatience));
  EXPECT_EQ(output.failure(), nullptr);
  // The ring ran dry once: one gap, however many silent periods follow.
  EXPECT_TRUE(waitUntil([&] { return output.underflows() == 1; }, kPatience));
  ASSERT_GT(fill(output), 0);
  EXPECT_TRUE(output.drain(kPatience));
  EXPECT_TRUE(waitUntil([&] { return output.underflows() == 2; }, kPatience));
  output.close();
  EXPECT_FALSE(output.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Rates, JackClientRateTest,
                         testing::Values(RateRow{"At44100Hz", 44100}, RateRow{"At48000Hz", 48000}),
                         RowName());

// A server of the test's own at the stream's rate, which the library's
// client reaches.
class JackClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << server.log();
    useEnvironment(server.environment());
  }

  JackServer server;
};

TEST_F(JackClientTest, AStopDropsWhatItHolds) {
  JackClient output;
  ASSERT_TRUE(output.open("system", kBufferSeconds));
  output.start();
  ASSERT_GT(fill(output), 0);
  EXPECT_TRUE(output.stop(kPatience));
  EXPECT_EQ(output.held(), 0);
  EXPECT_EQ(output.underflows(), 0);
}

TEST_F(JackClientTest, ADeviceWithoutPlaybackPortsDoesNotOpen) {
  JackClient output;
  EXPECT_FALSE(output.open("nothing", kBufferSeconds));
  EXPECT_FALSE(output.isOpen());
}

TEST_F(JackClientTest, AServerThatGoesAwayIsToldAndOneStartedAgainIsPlayedAgain) {
  JackClient output;
  ASSERT_TRUE(output.open("system", kBufferSeconds));
  output.start();
  fill(output);
  server.kill();
  ASSERT_TRUE(waitUntil([&] { return output.failure() != nullptr; }, kPatience));
  EXPECT_TRUE(output.serverGone());
  EXPECT_STREQ(output.failure(), "the JACK server went away");
  // Nothing waits on a server that is gone.
  EXPECT_FALSE(output.stop(kPatience));
  output.close();

  ASSERT_TRUE(server.start()) << server.log();
  ASSERT_TRUE(output.open("system", kBufferSeconds));
  output.start();
  ASSERT_GT(fill(output), 0);
  EXPECT_TRUE(output.drain(kPatience));
  EXPECT_EQ(output.failure(), nullptr);
}

}  // namespace
