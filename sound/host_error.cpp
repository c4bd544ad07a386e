#include "sound/host_error.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Room for the host's texts a process meets: a handful of different ones.
constexpr size_t kTexts = 16;
constexpr size_t kTextLength = 160;

struct KeptText {
  std::atomic<int> ready{0};
  std::array<char, kTextLength> text{};
};

std::array<KeptText, kTexts> kept;
std::atomic<size_t> claimed{0};

// `text` in storage that lives as long as the process, the same for the same
// text; nullptr when the storage is full.
const char* keep(const char* text) {
  const size_t filled = std::min(claimed.load(std::memory_order_acquire), kTexts);
  for (size_t i = 0; i < filled; ++i) {
    if (kept[i].ready.load(std::memory_order_acquire) != 0 &&
        std::strcmp(kept[i].text.data(), text) == 0) {
      return kept[i].text.data();
    }
  }
  const size_t slot = claimed.fetch_add(1, std::memory_order_acq_rel);
  if (slot >= kTexts) {
    return nullptr;
  }
  std::snprintf(kept[slot].text.data(), kTextLength, "%s", text);
  kept[slot].ready.store(1, std::memory_order_release);
  return kept[slot].text.data();
}

}  // namespace

const char* errorText(PaError error) {
  if (error != paUnanticipatedHostError) {
    return Pa_GetErrorText(error);
  }
  const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
  if (host == nullptr || host->errorText == nullptr || host->errorText[0] == '\0') {
    return Pa_GetErrorText(error);
  }
  const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(host->hostApiType);
  const PaHostApiInfo* info = api < 0 ? nullptr : Pa_GetHostApiInfo(api);
  char text[kTextLength];
  std::snprintf(text, sizeof text, "%s: %s", info != nullptr ? info->name : "host",
                host->errorText);
  const char* kept = keep(text);
  return kept != nullptr ? kept : Pa_GetErrorText(error);
}
