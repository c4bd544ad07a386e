/*
 * Fits the library's JACK client to the Output interface. open makes the client with a ring of
 * kOutputBufferSeconds. stop drains and then drops, both within one time limit. room turns a
 * server gone or a changed rate into -1 with its reason. write reports periods that ran short
 * since the previous write before passing the frames on.
 */
#include "sound/jack_output.h"

#include <portaudio.h>

#include <algorithm>

#include "sound/portaudio_session.h"

std::unique_ptr<JackOutput> JackOutput::open(const std::string& device) {
  std::unique_ptr<JackOutput> output(new JackOutput());
  if (!output->client_.open(device, kOutputBufferSeconds)) {
    return nullptr;
  }
  // The count at open is the base, so the first write reports only periods that ran short after
  // it.
  output->underflows_ = output->client_.underflows();
  return output;
}

bool JackOutput::stop(bool drain, std::chrono::milliseconds limit) {
  const auto giveUpAt = SoundClock::now() + limit;
  if (drain) {
    client_.drain(limit);
  }
  // Drain and stop share one limit: with 700 ms given and a drain that took 500 ms, stop gets the
  // remaining 200 ms, or zero once the drain has used it all.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::max(giveUpAt - SoundClock::now(), SoundClock::duration::zero()));
  return client_.stop(left);
}

bool JackOutput::close() {
  if (client_.serverGone()) {
    noteJackServerGone();
  }
  return client_.close();
}

int64_t JackOutput::room() {
  if (const char* failure = client_.failure()) {
    failure_ = failure;
    return -1;
  }
  return client_.room();
}

WriteResult JackOutput::write(const float* frames, int64_t count) {
  WriteResult result = WriteResult::played;
  // JACK's callback counts the periods that ran short since the last write.
  if (const int32_t underflows = client_.underflows(); underflows != underflows_) {
    underflows_ = underflows;
    failure_ = Pa_GetErrorText(paOutputUnderflowed);
    result = WriteResult::underflowed;
  }
  client_.write(frames, count);
  return result;
}
