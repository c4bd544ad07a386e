#include "sound_setup/setup_sound.h"

#include <cstdio>
#include <iterator>

#include "base/stream_format.h"
#include "console/console.h"
#include "sound/fsound.h"
#include "sound_setup/no_driver_text.h"
#include "sound_setup/sound_error_text.h"

namespace {

constexpr float kRequiredVersion = 3.74f;
constexpr int kSoftwareChannels = 32;
constexpr unsigned kInitFlags = 0;

constexpr const char* kSeparator = "---------------------------------------------------------\n";
constexpr const char* kMenuPrompt = "Press a corresponding number or ESC to quit\n";

// The output code of each menu key, '1' to '4'.
constexpr int kMenuOutputs[] = {FSOUND_OUTPUT_DSOUND, FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_ASIO,
                                FSOUND_OUTPUT_NOSOUND};

// Indexed by output code; code 3 has no name.
constexpr const char* kOutputNames[] = {
    "NoSound",           "Windows Multimedia Waveout", "Direct Sound", "",
    "Open Sound System", "Enlightment Sound Daemon",   "Alsa",         "ASIO",
};

const char* outputName(int code) {
  const unsigned index = static_cast<unsigned>(code);
  return index < std::size(kOutputNames) ? kOutputNames[index] : "";
}

// The next menu key: a byte, or kKeySequence for a function or cursor key,
// which no menu takes; -1 when the user leaves: Escape, with nothing typed
// left behind for the shell, or the end of input, with which the dialogue can
// never finish (as Ctrl-D leaves a shell prompt).
int readMenuKey() {
  const int key = consoleReadKeyPress();
  if (key == kEscape || key < 0) {
    consoleDiscardTypedKeys();
    return -1;
  }
  return key;
}

// False when the user leaves.
bool chooseOutput() {
  printf("%s", kSeparator);
  printf("Output Type\n");
  printf("%s", kSeparator);
  printf("1 - Direct Sound\n");
  printf("2 - Windows Multimedia Waveout\n");
  printf("3 - ASIO\n");
  printf("4 - NoSound\n");
  printf("%s", kSeparator);
  printf("%s", kMenuPrompt);

  for (;;) {
    const int key = readMenuKey();
    if (key < 0) {
      return false;
    }
    if (key >= '1' && key < '1' + static_cast<int>(std::size(kMenuOutputs))) {
      FSOUND_SetOutput(kMenuOutputs[key - '1']);
      return true;
    }
  }
}

// False when the user leaves.
bool chooseDriver() {
  const int output = FSOUND_GetOutput();
  printf("%s", kSeparator);
  printf("%s", outputName(output));
  printf(" Driver list\n");
  printf("%s", kSeparator);
  int listed = 0;
  while (listed < FSOUND_GetNumDrivers()) {
    printf("%d - %s\n", listed + 1, FSOUND_GetDriverName(listed));
    ++listed;
  }
  if (listed == 0) {
    printf("%s\n", noDriverText(output));
  }
  printf("%s", kSeparator);
  printf("%s", kMenuPrompt);

  for (;;) {
    const int key = readMenuKey();
    if (key < 0) {
      return false;
    }
    // The key is a signed byte: codes 128 to 255 give negative indices.
    const int driver = static_cast<signed char>(key) - '1';
    if (driver >= 0 && driver < FSOUND_GetNumDrivers()) {
      FSOUND_SetDriver(driver);
      return true;
    }
  }
}

}  // namespace

SoundSetup setupSound() {
  // Written as "not at least" so that a version that is not a number is
  // refused too.
  if (!(FSOUND_GetVersion() >= kRequiredVersion)) {
    fflush(stdout);
    fprintf(stderr,
            "Error : You are using the wrong DLL version!  You should be using FMOD %.02f\n",
            kRequiredVersion);
    return SoundSetup::failed;
  }

  if (!chooseOutput() || !chooseDriver()) {
    return SoundSetup::left;
  }

  if (!FSOUND_Init(kMixRate, kSoftwareChannels, kInitFlags)) {
    // On the error stream, which a closed or redirected standard output does
    // not hide.
    fflush(stdout);
    fprintf(stderr, "Error!\n%s\n", soundErrorText(FSOUND_GetError()));
    return SoundSetup::failed;
  }
  return SoundSetup::ready;
}
