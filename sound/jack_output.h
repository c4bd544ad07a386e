#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sound/jack_client.h"
#include "sound/output.h"

// A JACK device (as PortAudio lists it, e.g. "system") played through the
// library's own JACK client: float frames at the server's rate. A server that
// goes away or changes its rate is told by room(); a period that ran short
// since the last write by that write.
class JackOutput : public Output<float> {
 public:
  // Opens the client on the playback ports of `device`; nullptr when any step
  // fails.
  static std::unique_ptr<JackOutput> open(const std::string& device);
  ~JackOutput() override { close(); }

  // The server's rate.
  int rate() const { return client_.rate(); }

  // A JACK server gone by now is told by the first write.
  bool start() override {
    client_.start();
    return true;
  }
  bool stop(bool drain, std::chrono::milliseconds limit) override;
  bool close() override;
  int64_t room() override;
  int64_t held() const override { return client_.held(); }
  int64_t periodFrames() const override { return client_.periodFrames(); }
  WriteResult write(const float* frames, int64_t count) override;
  const char* failure() const override { return failure_; }

 private:
  JackOutput() = default;

  JackClient client_;
  int32_t underflows_ = 0;
  const char* failure_ = "";
};
