#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/private_folder.h"

// An ALSA default device that plays into a FIFO whose reader takes the first
// `bytes` written and goes: every write after that is refused. It never
// plays again: before its reader goes, a folder takes the FIFO's place, so
// the device opens again only to fail on its first write. ALSA's file
// plugin aborts the program when a reader goes in the middle of the write
// with which it drops a stream; here every write after the reader went
// fails whole.
class LosingAlsaDevice {
 public:
  explicit LosingAlsaDevice(long bytes);

  // The environment entry that makes it the program's ALSA configuration.
  std::string setting() const;

 private:
  PrivateFolder folder_{"synth_losing_alsa"};
  std::unique_ptr<ChildProcess> reader_;
};
