#include "app/lost_sound.h"

#include <cstdio>

namespace {

uint64_t lossesOf(const SoundStats& stats) {
  return stats.failedWrites + stats.underflows;
}

std::string counts(const SoundStats& stats) {
  return "blocks lost " + std::to_string(stats.failedWrites) + ", underflows " +
         std::to_string(stats.underflows);
}

}  // namespace

std::optional<std::string> LostSoundReport::update(const SoundStats& stats, Clock::time_point now) {
  std::string lines;
  // Every block lost while the device is away, up to its return, belongs to
  // the loss told.
  const bool away = stats.deviceLosses > stats.soundBack;
  const bool back = stats.soundBack != reportedBack_;
  const bool newDeviceLoss = stats.deviceLosses != toldDeviceLosses_;
  if ((away || back) && !newDeviceLoss) {
    pacing_.markTold(lossesOf(stats));
  } else if (newDeviceLoss ? devicePacing_.due(stats.deviceLosses, now)
                           : pacing_.due(lossesOf(stats), now)) {
    lines = "Sound lost: " + std::string(stats.lastLoss) + " (" + counts(stats) + ")\n";
    toldDeviceLosses_ = stats.deviceLosses;
    pacing_.tell(lossesOf(stats), now);
  }
  if (stats.soundBack != reportedBack_) {
    reportedBack_ = stats.soundBack;
    // The blocks lost while the device was away belong to the loss told. A
    // device that comes and goes is still told of at most every 10 s.
    pacing_.markTold(lossesOf(stats));
    lines += "Sound back after " + std::to_string(stats.lastBackAfterSeconds) + " s\n";
  }
  if (lines.empty()) {
    return std::nullopt;
  }
  return lines;
}

std::optional<std::string> LostSoundReport::summary(const SoundStats& stats) {
  if (lossesOf(stats) == 0) {
    return std::nullopt;
  }
  return "Sound lost while playing: " + counts(stats) + "\n";
}

namespace {

LostSoundReport report;

void print(const std::optional<std::string>& line) {
  if (line) {
    std::printf("%s", line->c_str());
  }
}

}  // namespace

void reportLostSound() {
  print(report.update(fsoundStats(), LostSoundReport::Clock::now()));
}

void reportLostSoundSummary() {
  print(LostSoundReport::summary(fsoundStats()));
}
