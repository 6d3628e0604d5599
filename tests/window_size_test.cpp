// The first window's size for desktops of many shapes.
#include <gtest/gtest.h>

#include "screen/window_size.h"

namespace {

TEST(FirstWindowSize, LargestWholeMultipleWithinThreeQuartersOfTheDesktop) {
  struct Case {
    int desktopWidth, desktopHeight;
    WindowSize size;
  };
  const Case cases[] = {
      {1920, 1080, {960, 720}},   {3840, 2160, {1920, 1440}}, {1280, 1024, {960, 720}},
      {2560, 1440, {1280, 960}},  {3440, 1440, {1280, 960}},  {1920, 1200, {960, 720}},
      {1366, 768, {640, 480}},    // three quarters hold only one unit: still 640x480
      {800, 600, {640, 480}},     {640, 480, {640, 480}},
      {639, 480, {320, 240}},     // smaller than 640x480: the largest that fits
      {1000, 479, {320, 240}},    {300, 200, {320, 240}},  // never below the minimum
      {0, 0, {640, 480}},         {-1, 900, {640, 480}},   // unknown
      {1920, 1032, {960, 720}},   // a panel takes part of the height
      {1280, 1000, {960, 720}},   {1279, 1024, {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
    WindowSize size = FirstWindowSize(c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(size.width, c.size.width);
    EXPECT_EQ(size.height, c.size.height);
  }
}

}  // namespace
