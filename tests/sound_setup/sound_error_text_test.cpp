/*
 * Checks soundErrorText against a table of codes and the exact message each must give. Codes 0 to
 * 18 each have their own text, while -1, 19 and both int extremes fall back to "Unknown error".
 */
#include "sound_setup/sound_error_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// One expected pairing of the code passed in and the full string the call must return, compared
// byte for byte, so the trailing space in code 12's text counts.
struct ErrorText {
  int code;
  std::string text;
};

// The rows for 19, INT_MIN and INT_MAX check that codes out of range in either direction give the
// fallback text.
const ErrorText kErrorTexts[] = {
    {-1, "Unknown error"},
    {0, "No errors"},
    {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
    {2, "This command failed because FSOUND_Init was not called"},
    {3, "Error initializing output device."},
    {4, "The output device is already in use and cannot be reused."},
    {5, "Playing the sound failed."},
    {6,
     "Soundcard does not support the features needed for this soundsystem (16bit stereo "
     "output)"},
    {7, "Error setting cooperative level for hardware."},
    {8, "Error creating hardware sound buffer."},
    {9, "File not found"},
    {10, "Unknown file format"},
    {11, "Error loading file"},
    {12, "Not enough memory "},
    {13, "The version number of this file format is not supported"},
    {14, "An invalid parameter was passed to this function"},
    {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
    {16, "Failed to allocate a new channel"},
    {17, "Recording not supported on this device"},
    {18, "Required Mediaplayer codec is not installed"},
    {19, "Unknown error"},
    {INT_MIN, "Unknown error"},
    {INT_MAX, "Unknown error"},
};

TEST(SoundErrorTextTest, EveryCodeHasItsText) {
  for (const ErrorText& row : kErrorTexts) {
    // The code is streamed into the failure message so that a mismatch names its row.
    EXPECT_EQ(soundErrorText(row.code), row.text) << "code " << row.code;
  }
}

}  // namespace
