// The host core that the desktop and the browser hosts share, over a host of virtual time
// whose events come at given moments: presses, pacing, the pointer and the title are the
// core's, whichever host runs it.
#include "hosts/core/host_core.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t Ms = 1'000'000;

class VirtualHost final : public HostCore {
 public:
  int64_t now = 0;
  std::multimap<int64_t, SDL_Event> events;  // delivered by the first pump at or after their time
  PixelBox picture{};                         // empty: no window
  std::vector<std::pair<int, int>> warps;
  std::vector<std::string> shownTitles;
  int presents = 0;
  std::vector<int64_t> sleeps;  // every deadline slept to

  void At(int64_t ns, const SDL_Event& event) { events.emplace(ns, event); }
  void Button(int64_t ns, Uint32 type, uint8_t button, int x = 0, int y = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    At(ns, e);
  }
  void Motion(int64_t ns, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    At(ns, e);
  }
  const std::string& CurrentTitle() const { return Title(); }

 private:
  bool StartVideo() override { return true; }
  void OpenScreen() override {}
  void CloseScreen() override {}
  void Pump() override {
    while (!events.empty() && events.begin()->first <= now) {
      HandleInput(events.begin()->second);
      events.erase(events.begin());
    }
    InputBatchDone();
  }
  int64_t NowNs() override { return now; }
  void SleepUntil(int64_t ns) override {
    sleeps.push_back(ns);
    if (ns > now) now = ns;
    Pump();
  }
  void Present() override { ++presents; }
  PixelBox PictureArea() override { return picture; }
  void WarpPointer(int x, int y) override { warps.emplace_back(x, y); }
  void ShowTitle(const char* title) override { shownTitles.emplace_back(title); }
};

// Tick n of the 70.086 Hz retrace starts at ceil(n / 70.086 Hz).
int64_t TickStartNs(int64_t tick) { return (tick * 1'000'000'000'000 + RetraceMilliHz - 1) / RetraceMilliHz; }

struct PressCase {
  const char* name;
  std::vector<std::pair<Uint32, uint8_t>> events;  // one a millisecond
  uint32_t presses;
  bool downAfter;  // ButtonDown once all came
};

TEST(HostCore, EveryPressOfADriverButtonCountsOnceAndOnlyThose) {
  const PressCase cases[] = {
      {"click", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT}}, 1, true},
      {"two clicks",
       {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT}},
       2, true},
      {"a chord is one press",
       {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE}},
       1, true},
      {"held", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT}}, 1, true},
      {"a side button is no driver button", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1}}, 0, false},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualHost host;
    host.MouseReset();
    int64_t at = 0;
    for (const auto& [type, button] : c.events) host.Button(at += Ms, type, button);
    EXPECT_EQ(host.ButtonPresses(), 0u) << "before the events came";
    host.DelayMs(50);
    EXPECT_EQ(host.ButtonPresses(), c.presses);
    const uint8_t frame[FrameSize] = {};
    host.ShowFrame(frame);
    EXPECT_EQ(host.ButtonDown(), c.downAfter) << "an unseen click is down for the frame after it";
  }
}

// A frame of the editor's loop reads the button where it tests its boxes, again where it
// colours the pointer, and then copies the frame. However a click's press and release
// fall among those reads and the host's pumps, some frame's box test sees it, and the
// button is up again soon after.
TEST(HostCore, EveryClickReachesTheBoxTestsOfSomeFrameWhereverItFalls) {
  constexpr int64_t FrameNs = 20 * Ms;
  enum Gap : int64_t { BeforeTests = Ms / 2, AfterTests = 3 * Ms, AfterPointer = 7 * Ms };
  struct ClickCase {
    const char* name;
    int pressFrame;
    Gap pressGap;
    int releaseFrame;
    Gap releaseGap;
  } const cases[] = {
      {"pressed after the tests, released before the next frame's", 0, AfterTests, 1, BeforeTests},
      {"pressed after the pointer, released before the next frame's tests", 0, AfterPointer, 1, BeforeTests},
      {"pressed and released between the tests and the pointer", 0, AfterTests, 0, AfterTests},
      {"pressed after the tests, released after the pointer", 0, AfterTests, 0, AfterPointer},
      {"pressed after the tests, held through the next frame's", 0, AfterTests, 1, AfterTests},
      {"pressed before the tests, released before the next frame's", 0, BeforeTests, 1, BeforeTests},
      {"held across several frames", 0, AfterPointer, 3, AfterTests},
  };
  const uint8_t frame[FrameSize] = {};
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualHost host;
    host.MouseReset();
    const int64_t start = 100 * Ms;
    host.Button(start + c.pressFrame * FrameNs + c.pressGap, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    host.Button(start + c.releaseFrame * FrameNs + c.releaseGap, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    int framesTested = 0;
    bool lastTest = true;
    for (int f = 0; f < 8; ++f) {
      const int64_t base = start + f * FrameNs;
      host.now = base + Ms;
      lastTest = host.ButtonDown();  // the boxes
      if (lastTest) ++framesTested;
      host.now = base + 5 * Ms;
      (void)host.ButtonDown();  // the pointer's colour
      host.now = base + 10 * Ms;
      host.ShowFrame(frame);
    }
    EXPECT_GE(framesTested, 1) << "no frame's box tests saw the click";
    EXPECT_FALSE(lastTest) << "the button stays down after the click";
    EXPECT_EQ(host.ButtonPresses(), 1u);
  }
}

// A move to the next spot that comes after a click's release, before the frame that the
// click is down for, does not take the click there: that frame reads the pointer where the
// click was, the next where it went.
TEST(HostCore, AClickDownForTheFrameAfterItIsWhereItWasReleased) {
  VirtualHost host;
  host.MouseReset();
  host.picture = {0, 0, 320, 200};  // the frame at its own size
  const uint8_t frame[FrameSize] = {};
  uint16_t x = 0, y = 0;
  host.Motion(Ms, 58, 48);
  host.now = 2 * Ms;
  host.ReadMouse(x, y);
  ASSERT_EQ(std::make_pair(x, y), std::make_pair(uint16_t{50}, uint16_t{40}));
  host.Button(3 * Ms, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 58, 48);
  host.Button(4 * Ms, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 58, 48);
  host.Motion(5 * Ms, 208, 128);
  host.now = 3 * Ms;
  EXPECT_TRUE(host.ButtonDown());  // a test of this frame sees the press in part
  host.now = 6 * Ms;
  host.ShowFrame(frame);
  host.ReadMouse(x, y);
  EXPECT_TRUE(host.ButtonDown());
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(uint16_t{50}, uint16_t{40})) << "the click moved with the pointer";
  host.now = 30 * Ms;
  host.ShowFrame(frame);
  host.ReadMouse(x, y);
  EXPECT_FALSE(host.ButtonDown());
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(uint16_t{200}, uint16_t{120}));
}

// A press that opened a box (seen by part of a frame's tests only) and is let go while the
// box settles acts no more: the frame after the box does not see it as a click.
TEST(HostCore, APressHeldThroughABoxEndsThere) {
  for (const int64_t pressAt : {int64_t{0}, 3 * Ms}) {  // before the frame began, or within it
    SCOPED_TRACE(pressAt == 0 ? "held from before the frame" : "pressed within the frame");
    VirtualHost host;
    SetPlatformBackend(&host);
    host.MouseReset();
    const uint8_t frame[FrameSize] = {};
    host.Button(pressAt, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    host.Button(200 * Ms, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    host.now = 2 * Ms;
    host.ShowFrame(frame);
    host.now = 4 * Ms;
    ASSERT_TRUE(host.ButtonDown());  // the test that opens the box
    SettleAfterBox();
    EXPECT_GE(host.now, 200 * Ms) << "the settling did not wait for the release";
    host.WaitRetrace();
    host.ShowFrame(frame);
    EXPECT_FALSE(host.ButtonDown()) << "the press that opened the box acted again";
    SetPlatformBackend(nullptr);
  }
}

TEST(HostCore, RetracesAndCopiesKeepToTheTicksAndTheClockFollowsTheHost) {
  VirtualHost host;
  host.MouseReset();
  host.SetVideoMode(0x13);
  for (int64_t tick = 1; tick <= 140; ++tick) {
    host.WaitRetrace();
    ASSERT_EQ(host.sleeps.back(), TickStartNs(tick)) << "retrace " << tick;
  }
  EXPECT_EQ(host.ElapsedMs(), static_cast<uint32_t>(TickStartNs(140) / Ms));
  // A second copy within one tick waits for the next one; a copy in a new tick does not wait.
  const uint8_t frame[FrameSize] = {};
  host.now = TickStartNs(141) + 1;
  host.ShowFrame(frame);
  const size_t slept = host.sleeps.size();
  host.ShowFrame(frame);
  ASSERT_EQ(host.sleeps.size(), slept + 1);
  EXPECT_EQ(host.sleeps.back(), TickStartNs(142));
  host.now = TickStartNs(150) + 5;
  host.ShowFrame(frame);
  EXPECT_EQ(host.sleeps.size(), slept + 1);
  host.now += 1234 * Ms;
  EXPECT_EQ(host.ElapsedMs(), static_cast<uint32_t>(host.now / Ms));
}

TEST(HostCore, PointerIsTheFramePixelUnderTheHostPointerWithinTheDriversWindow) {
  VirtualHost host;
  host.MouseReset();
  host.picture = {40, 0, 640, 400};  // the frame at twice its size, 40 pixels in
  host.SetMouseWindow(300, 190, 16, 8);
  struct {
    int windowX, windowY, x, y;
  } const reads[] = {
      {40 + 2 * 108, 2 * 58, 100, 50},  // the sprite's centre 8 pixels right and down
      {40 + 2 * 109 + 1, 2 * 59 + 1, 101, 51},
      {0, 0, 16, 8},        // left of the picture: the window's corner
      {2000, 2000, 300, 190},
  };
  uint16_t x = 0, y = 0;
  int64_t at = 0;
  for (const auto& r : reads) {
    host.Motion(at += Ms, r.windowX, r.windowY);
    host.now = at;
    host.ReadMouse(x, y);
    EXPECT_EQ(x, r.x) << r.windowX;
    EXPECT_EQ(y, r.y) << r.windowY;
  }
  // Set by the program: the host pointer goes to the first window pixel of the sprite's
  // centre, and reads back as set.
  host.SetMousePosition(150, 90);
  ASSERT_EQ(host.warps.size(), 1u);
  EXPECT_EQ(host.warps[0], (std::pair<int, int>{40 + 2 * 158, 2 * 98}));
  host.ReadMouse(x, y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 90);
  // With no window the position set is kept, and nothing is warped.
  host.picture = {};
  host.SetMousePosition(20, 30);
  host.ReadMouse(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(host.warps.size(), 1u);
}

TEST(HostCore, ATitleSetIsShownAndKeptForTheWindowToCome) {
  VirtualHost host;
  EXPECT_EQ(host.CurrentTitle(), ProgramTitle);
  const std::string marked = std::string(ProgramTitle) + UnsavedMark;
  host.SetWindowTitle(marked.c_str());
  host.SetWindowTitle(ProgramTitle);
  host.SetWindowTitle(marked.c_str());
  EXPECT_EQ(host.shownTitles, (std::vector<std::string>{marked, ProgramTitle, marked}));
  EXPECT_EQ(host.CurrentTitle(), marked);
}

}  // namespace
