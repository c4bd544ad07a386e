// The real program showing its scope in a real X window: an Xvfb of the test's
// own, screenshots read back through Xlib, the window taken off the screen and
// put back, and Escape typed into the window. The window shows, pixel for
// pixel, the picture the scope draws for the same keys. Without a display, the
// scope is never shown.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "scope/draw_scope.h"
#include "scope/screen.h"
#include "support/fresh_voice.h"
#include "support/private_folder.h"
#include "support/synth_process.h"
#include "support/virtual_display.h"
#include "tests/scope/scope_test_support.h"

// Xlib's macros (None, Bool, Status) would clash with GoogleTest's names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 800;

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;
struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// The program's 640 x 800 window, searched among the top-level windows.
Window findWindow(Display* display) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.width == kWidth && attributes.height == kHeight &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    XFree(children);
  }
  return found;
}

// Picks the silent output and its driver, and waits for the first note that
// plays by itself.
void playSilently(SynthProcess& synth) {
  ASSERT_TRUE(synth.waitFor("Press a corresponding number or ESC to quit\n")) << synth.output();
  synth.type("4");
  ASSERT_TRUE(synth.waitFor("NoSound Driver list")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor("MIAM\n")) << synth.output();
}

// The program's window once it shows, within five seconds; 0 if it does not.
Window waitForWindow(Display* display) {
  Window window = 0;
  for (int tries = 0; tries < 100 && window == 0; ++tries) {
    window = findWindow(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return window;
}

class Screenshot {
 public:
  Screenshot(Display* display, Window window)
      : image_(XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap)) {}
  bool valid() const { return image_ != nullptr; }
  uint32_t at(int x, int y) const {
    return static_cast<uint32_t>(XGetPixel(image_.get(), x, y)) & 0xFFFFFF;
  }
  // Columns of row y holding `colour`.
  int countInRow(int y, uint32_t colour) const {
    int n = 0;
    for (int x = 0; x < kWidth; ++x) {
      n += at(x, y) == colour ? 1 : 0;
    }
    return n;
  }
  // Every pixel, row by row, as 0x00RRGGBB.
  std::vector<uint32_t> picture() const {
    std::vector<uint32_t> words;
    words.reserve(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        words.push_back(at(x, y));
      }
    }
    return words;
  }
  // Pixels of rows [top, bottom) holding `colour`.
  int countInRows(int top, int bottom, uint32_t colour) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      n += countInRow(y, colour);
    }
    return n;
  }

 private:
  ImagePtr image_;
};

// What the test checks of one screenshot, counted once, so that a mismatch
// shows every figure at once.
struct ScopePicture {
  // The magenta centre line across row 120, over whatever crosses it.
  int centreLine = 0;
  // The applied amplitude in light grey near row 240, on every column.
  int amplitude = 0;
  // The sounding voice in white around row 120 (within +-50 rows), off the
  // centre line, and around row 450 (+-34), where a silent voice would lie
  // flat on row 450 alone.
  int voiceNearCentre = 0;
  int voiceLow = 0;
  int voiceLowFlat = 0;
  // Black everywhere else.
  int blackBelow = 0;
  int blackTopRow = 0;

  ScopePicture() = default;
  explicit ScopePicture(const Screenshot& shot)
      : centreLine(shot.countInRow(120, 0xFF00FF)),
        amplitude(shot.countInRows(230, 241, 0xF0F0F0)),
        voiceNearCentre(shot.countInRows(70, 120, 0xFFFFFF) + shot.countInRows(121, 171, 0xFFFFFF)),
        voiceLow(shot.countInRows(416, 485, 0xFFFFFF)),
        voiceLowFlat(shot.countInRow(450, 0xFFFFFF)),
        blackBelow(shot.countInRows(500, kHeight, 0x000000)),
        blackTopRow(shot.countInRow(0, 0x000000)) {}

  bool showsASoundingNote() const {
    return centreLine >= 600 && amplitude >= kWidth && voiceNearCentre >= 100 &&
           voiceLow >= kWidth && voiceLowFlat < kWidth && blackBelow == (kHeight - 500) * kWidth &&
           blackTopRow == kWidth;
  }

  friend std::ostream& operator<<(std::ostream& out, const ScopePicture& p) {
    return out << "centre line " << p.centreLine << ", amplitude " << p.amplitude
               << ", voice near the centre " << p.voiceNearCentre << ", voice low " << p.voiceLow
               << " (on row 450 " << p.voiceLowFlat << "), black below row 500 " << p.blackBelow
               << ", black on row 0 " << p.blackTopRow;
  }
};

// Runs a shell command; its exit status and what it printed.
std::pair<int, std::string> runCommand(const std::string& command) {
  std::string printed;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return {-1, "popen failed"};
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    printed += buffer;
  }
  return {pclose(pipe), printed};
}

// Screenshots until one shows a sounding note; the last one taken, to tell
// what was wrong when none did.
std::optional<ScopePicture> waitForASoundingNote(Display* display, Window window) {
  std::optional<ScopePicture> picture;
  for (int tries = 0; tries < kPatienceMs / 50 && !(picture && picture->showsASoundingNote());
       ++tries) {
    const Screenshot shot(display, window);
    if (shot.valid()) {
      picture.emplace(shot);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return picture;
}

// The picture the scope draws for the voice as the program creates it, after
// `keys` at the console: every pixel, row by row. The keys' status reports
// are put aside.
std::vector<uint32_t> scopePictureAfter(const std::string& keys) {
  freshVoice();
  osc1WaveSel = lfo1WaveSel = lfo2WaveSel = lfo3WaveSel = lfo4WaveSel = 0;
  testing::internal::CaptureStdout();
  for (const char key : keys) {
    handleCommandKey(static_cast<unsigned char>(key));
  }
  testing::internal::GetCapturedStdout();
  const scope_test::SurfacePtr surface = scope_test::windowSizedSurface();
  if (surface == nullptr) {
    return {};
  }
  screen = surface.get();
  clearSurface(screen);
  drawScope();
  screen = nullptr;
  return scope_test::picture(surface.get());
}

// How a screenshot differs from the picture expected: how many pixels, the
// first few of them and the rows they lie on.
std::string differences(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& drawn) {
  std::ostringstream out;
  int count = 0;
  std::vector<int> rows;
  for (size_t i = 0; i < shown.size() && i < drawn.size(); ++i) {
    if (shown[i] == drawn[i]) {
      continue;
    }
    const int y = static_cast<int>(i / kWidth);
    if (count < 5) {
      out << "(" << i % kWidth << ", " << y << ") shows " << std::hex << shown[i] << " for "
          << drawn[i] << std::dec << "; ";
    }
    if (rows.empty() || rows.back() != y) {
      rows.push_back(y);
    }
    ++count;
  }
  out << count << " pixels differ, on " << rows.size() << " rows:";
  for (size_t i = 0; i < rows.size() && i < 20; ++i) {
    out << " " << rows[i];
  }
  return out.str();
}

// Screenshots until one shows `drawn` exactly; what the last one taken shows
// otherwise.
std::string waitForPicture(Display* display, Window window, const std::vector<uint32_t>& drawn) {
  std::string last = "no screenshot";
  for (int tries = 0; tries < kPatienceMs / 50; ++tries) {
    const Screenshot shot(display, window);
    if (shot.valid()) {
      const std::vector<uint32_t> shown = shot.picture();
      if (shown == drawn) {
        return "";
      }
      last = differences(shown, drawn);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return last;
}

// How SDL is asked to show the window: as the program chooses, or through
// OpenGL, as a user may ask.
struct Renderer {
  const char* name;
  std::vector<std::string> environment;
  friend void PrintTo(const Renderer& renderer, std::ostream* out) { *out << renderer.name; }
};

class WindowPictureTest : public testing::TestWithParam<Renderer> {};

// With osc1's amplitude at 0 the voice lies flat whatever the envelope does,
// so every pass draws the same picture of the LFOs. Before it, the window
// showed a sounding note, whose rows the window must clear; and while the
// window is off the screen the LFOs change, and the window put back must show
// every row that changed, not only those of the last pass.
TEST_P(WindowPictureTest, ShowsExactlyWhatTheScopeDraws) {
  VirtualDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";

  PseudoTerminal terminal;
  std::vector<std::string> environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.name()};
  environment.insert(environment.end(), GetParam().environment.begin(),
                     GetParam().environment.end());
#if defined(__SANITIZE_ADDRESS__)
  environment.emplace_back("SDL12COMPAT_NO_QUIT_VIDEO=1");  // as in the test above
#endif
  SynthProcess synth(terminal, environment);
  ASSERT_NO_FATAL_FAILURE(playSilently(synth));

  DisplayPtr display(XOpenDisplay(x.name().c_str()), XCloseDisplay);
  ASSERT_NE(display, nullptr);
  const Window window = waitForWindow(display.get());
  ASSERT_NE(window, 0u) << "no 640 x 800 window";
  synth.type(std::string(900, ':') + "x");
  std::optional<ScopePicture> sounding = waitForASoundingNote(display.get(), window);
  ASSERT_TRUE(sounding && sounding->showsASoundingNote()) << sounding.value_or(ScopePicture{});

  // osc1 silent; LFO1 at 2 Hz, amplitude 0.7; LFO2 at 3 Hz on the ramp; LFO3
  // at 7 Hz on the square; LFO4 at 11 Hz on the ramp less one half. The
  // decay's step tells when the program has taken every key.
  const std::string keys = std::string(101, 's') + std::string(4, 'e') + std::string(30, 'f') +
                           std::string(30, 't') + "88" + std::string(7, 'u') + "9999" +
                           std::string(11, 'o') + "444" + ":";
  synth.type(keys);
  ASSERT_TRUE(synth.waitFor("VCA [100.000000][92500.000000]")) << synth.output();
  std::string shown = waitForPicture(display.get(), window, scopePictureAfter(keys));
  EXPECT_EQ(shown, "");

  const std::string id = std::to_string(window);
  setenv("DISPLAY", x.name().c_str(), 1);
  const auto [unmapStatus, unmapPrinted] = runCommand("xdotool windowunmap --sync " + id);
  ASSERT_EQ(unmapStatus, 0) << unmapPrinted;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // LFO2 on the ramp less one half, LFO3 at amplitude 0.6, LFO4 at 17 Hz;
  // then passes enough for the change to leave the last two.
  const std::string moreKeys = "8" + std::string(40, 'k') + std::string(6, 'o') + ":";
  synth.type(moreKeys);
  ASSERT_TRUE(synth.waitFor("VCA [100.000000][92600.000000]")) << synth.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const auto [mapStatus, mapPrinted] = runCommand("xdotool windowmap --sync " + id);
  ASSERT_EQ(mapStatus, 0) << mapPrinted;
  shown = waitForPicture(display.get(), window, scopePictureAfter(keys + moreKeys));
  EXPECT_EQ(shown, "");

  const auto [keyStatus, keyPrinted] =
      runCommand("xdotool windowfocus --sync " + id + " key Escape");
  ASSERT_EQ(keyStatus, 0) << keyPrinted;
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowPictureTest,
                         testing::Values(Renderer{"as_chosen", {}},
                                         Renderer{"opengl", {"SDL_RENDER_DRIVER=opengl"}}),
                         [](const testing::TestParamInfo<Renderer>& info) {
                           return std::string(info.param.name);
                         });

TEST(WindowTest, ShowsTheScopeAndQuitsOnEscape) {
  VirtualDisplay x;
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";

  PseudoTerminal terminal;
  std::vector<std::string> environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.name()};
#if defined(__SANITIZE_ADDRESS__)
  // SDL's video stays up at exit, so that the X libraries stay mapped and the
  // leak check can name, and suppress, the blocks they keep for the process.
  environment.emplace_back("SDL12COMPAT_NO_QUIT_VIDEO=1");
#endif
  SynthProcess synth(terminal, environment);
  ASSERT_NO_FATAL_FAILURE(playSilently(synth));
  // A decay of 92400 keeps the note of "x" sounding for about sixteen
  // seconds, long past the screenshots even on a machine that stalls.
  synth.type(std::string(900, ':') + "x");
  ASSERT_TRUE(synth.waitFor("VCA [100.000000][92400.000000] \nNote [63]")) << synth.output();

  DisplayPtr display(XOpenDisplay(x.name().c_str()), XCloseDisplay);
  ASSERT_NE(display, nullptr);
  const Window window = waitForWindow(display.get());
  ASSERT_NE(window, 0u) << "no 640 x 800 window";
  char* title = nullptr;
  EXPECT_NE(XFetchName(display.get(), window, &title), 0);
  EXPECT_STREQ(title, "synth");
  XFree(title);

  // The window shows the note from the next flip on.
  std::optional<ScopePicture> picture = waitForASoundingNote(display.get(), window);
  ASSERT_TRUE(picture && picture->showsASoundingNote()) << picture.value_or(ScopePicture{});

  // Taken off the screen, as iconifying does, the window gets no more
  // pictures; put back, it shows the scope again from the next flip.
  setenv("DISPLAY", x.name().c_str(), 1);
  const std::string id = std::to_string(window);
  const auto [unmapStatus, unmapPrinted] = runCommand("xdotool windowunmap --sync " + id);
  ASSERT_EQ(unmapStatus, 0) << unmapPrinted;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto [mapStatus, mapPrinted] = runCommand("xdotool windowmap --sync " + id);
  ASSERT_EQ(mapStatus, 0) << mapPrinted;
  picture = waitForASoundingNote(display.get(), window);
  ASSERT_TRUE(picture && picture->showsASoundingNote()) << picture.value_or(ScopePicture{});

  const auto [keyStatus, keyPrinted] =
      runCommand("xdotool windowfocus --sync " + id + " key Escape");
  ASSERT_EQ(keyStatus, 0) << keyPrinted;
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// SDL's dummy driver, asked to, saves every picture it is shown as a file in
// the program's folder. With no display, the scope is drawn but never shown:
// only the black picture of the window's opening reaches the driver.
TEST(WindowTest, WithoutADisplayTheScopeIsNeverShown) {
  PrivateFolder folder("synth-window");
  PseudoTerminal terminal;
  SynthLaunch launch;
  launch.environment = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DUMMY_SAVE_FRAMES=1"};
  launch.workingDirectory = folder.path().string();
  SynthProcess synth(terminal, launch);
  ASSERT_TRUE(synth.waitFor("Press a corresponding number or ESC to quit\n")) << synth.output();
  synth.type("4");
  ASSERT_TRUE(synth.waitFor("NoSound Driver list")) << synth.output();
  synth.type("1");
  // Each note of the auto-play ends within a fill or two, and every fill
  // draws the scope: four of them mean at least four pictures drawn.
  size_t from = 0;
  for (int note = 0; note < 4; ++note) {
    ASSERT_TRUE(synth.waitFor("MIAM\n", from)) << synth.output();
    from = synth.output().find("MIAM\n", from) + 1;
  }
  synth.type(".");
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();

  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    pictures += entry.path().extension() == ".bmp" ? 1 : 0;
  }
  EXPECT_LE(pictures, 1);
}

}  // namespace
