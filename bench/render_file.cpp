// Renders the voice into a 16-bit stereo 44100 Hz WAV file, block by block as
// the stream does, starting a note whenever the last one has ended as the
// auto-play does. bench/side_by_side times it beside sox and csound.
//
//   render_file [--all-lfos] out.wav [seconds]     (default 600)
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/stream_format.h"
#include "support/fresh_voice.h"
#include "synth/frame_renderer.h"
#include "synth/voice.h"

namespace {}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool allLfos = arg < argc && std::strcmp(argv[arg], "--all-lfos") == 0;
  arg += allLfos ? 1 : 0;
  if (arg >= argc) {
    std::fprintf(stderr, "usage: %s [--all-lfos] out.wav [seconds]\n", argv[0]);
    return 2;
  }
  const char* path = argv[arg];
  const double seconds = arg + 1 < argc ? std::atof(argv[arg + 1]) : 600.0;
  // A day at most: the frame count stays an integer for every input.
  if (!(seconds > 0.0 && seconds <= 86400.0)) {
    std::fprintf(stderr, "%s: the seconds must be above 0 and at most a day\n", argv[0]);
    return 2;
  }
  const auto frames = static_cast<int64_t>(seconds * kMixRate);

  SF_INFO format{};
  format.samplerate = kMixRate;
  format.channels = 2;
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path, SFM_WRITE, &format);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  bool written = true;
  freshVoice();
  if (allLfos) {
    activateAllLfos();
  }
  std::vector<int16_t> block(kFramesPerBlock * kChannels);
  for (int64_t done = 0; done < frames && written; done += kFramesPerBlock) {
    if (vca->gate == 0) {
      vca->noteOn();
    }
    const int64_t count = std::min<int64_t>(kFramesPerBlock, frames - done);
    renderFrames(block.data(), static_cast<int32_t>(count * 4));
    written = sf_writef_short(file, block.data(), count) == count;
  }
  if (!written) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(file));
  }
  if (sf_close(file) != 0 || !written) {
    return 1;
  }
  return 0;
}
