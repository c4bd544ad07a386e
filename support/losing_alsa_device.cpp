#include "support/losing_alsa_device.h"

#include <sys/stat.h>

#include <fstream>

#include "support/alsa_config.h"

LosingAlsaDevice::LosingAlsaDevice(long bytes) {
  const std::string fifo = (folder_ / "played").string();
  mkfifo(fifo.c_str(), 0600);
  std::ofstream(folder_ / "asound.conf") << alsaFileDevice("!default", fifo);
  // The FIFO opens once the device opens it to write; the folder stands in
  // its place before the read end closes, so no later open finds a FIFO
  // (whose open would wait for a reader for ever).
  reader_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"sh", "-c",
                               "exec 3<\"$0\"; head -c \"$1\" <&3 >/dev/null; rm \"$0\"; "
                               "mkdir \"$0\"; exec 3<&-",
                               fifo, std::to_string(bytes)},
      std::vector<std::string>{}, (folder_ / "reader.log").string());
}

std::string LosingAlsaDevice::setting() const {
  return "ALSA_CONFIG_PATH=" + (folder_ / "asound.conf").string();
}
