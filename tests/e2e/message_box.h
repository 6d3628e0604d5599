// Test-only reader of the message box the program shows on a report: found by its title
// on the X server, its text recognised in its pixels.
#pragma once

#include <string>

#include "e2e/x_session.h"

class MessageBoxWindow : private XConnection {
 public:
  explicit MessageBoxWindow(const std::string& display) : XConnection(display) {}

  // Waits until a box titled title is mapped and drawn (text on it); false on timeout. A
  // window other than the box may carry the same title: it is passed as besides.
  bool WaitForBox(const std::string& title, int timeoutMs, unsigned long besides = 0);
  // How many pixels of the box differ from its background: 0 for a box not drawn.
  size_t Ink();
  // The box shows this line of text (drawn in the window system's own font for boxes).
  bool ShowsLine(const std::string& line);
  // The box's window is still mapped.
  bool Open();
  // A key pressed and released with the box focused (xdotool key name).
  void PressKey(const std::string& key);
  // Clicks the middle of where the box shows this text (a button's label); false if it shows
  // none.
  bool ClickText(const std::string& text);

 private:
  // Where the box shows the line: the middle of its ink, in the box's pixels.
  bool Find(const std::string& line, int& centreX, int& centreY);
  unsigned long window_ = 0;
  std::string title_;
};
