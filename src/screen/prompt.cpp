// The modal number prompt: its own frame loop over the screens beneath, fed by the key
// presses in the type-ahead buffer, one a frame.
#include "screen/prompt.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/press_pacing.h"

namespace {

constexpr uint16_t KeyPauseMs = 150;

int16_t CentredColumn(const std::string& text) {
  return static_cast<int16_t>(155 - 2 * static_cast<int>(text.size()));
}

// An optional leading "-" and digits; anything else ends the number. Empty or "-" is 0.
int16_t EntryValue(const std::string& entry) {
  size_t i = 0;
  bool negative = !entry.empty() && entry[0] == '-';
  if (negative) i = 1;
  uint16_t value = 0;  // wraps like the 16-bit result it becomes
  for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10 + (entry[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

// The typed part: a leading "-" and the digits up to the first underscore.
std::string TypedPart(const std::string& entry) {
  size_t end = !entry.empty() && entry[0] == '-' ? 1 : 0;
  while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9') ++end;
  return entry.substr(0, end);
}

// Each digit carries the typed number away from 0: one that would carry it past the top
// (past the bottom, after a minus) is not taken, as a key beyond the last place is not.
// What was typed before it is within the range, so the value cannot overflow.
bool DigitFits(const std::string& entry, size_t position, char digit, NumberRange range) {
  const bool negative = entry[0] == '-';
  int64_t value = 0;
  for (size_t i = negative ? 1 : 0; i + 1 < position; ++i) value = value * 10 + (entry[i] - '0');
  value = value * 10 + (digit - '0');
  return negative ? -value >= range.low : value <= range.high;
}

}  // namespace

std::optional<int16_t> PromptNumber(std::string_view prompt, NumberRange range, const PaintBeneath& paintBeneath,
                                    PressPacing& press) {
  const uint8_t maxDigits = range.places;
  SetMousePosition(1, 1);
  SetMouseWindow(0, 0, 303, 12);

  const std::string question(prompt.substr(0, 255));
  std::string entry(maxDigits, '_');
  size_t position = 1;
  bool finished = false;
  bool closedByKey = false;
  bool cancelled = false;
  // Left of every box beneath: the screens drawn behind the prompt take no click.
  MouseX = maxDigits;
  // Keys typed before the prompt opened are not meant for it.
  FlushKeyboardBuffer();
  SetNumberEntry(true);

  while (!finished) {
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    paintBeneath();
    DrawPanel(100, 45, 210, 82, BackBuffer);
    DrawText(CentredColumn(question), 50, 31, question);
    DrawText(CentredColumn(entry), 65, 31, entry);
    PresentFrame();
    press.PassShown();

    if (cancelled) {
      // The last key stays Escape while it is held: the main loop would take it for Quit.
      finished = ReadScanCode() != ScanEscape;
      continue;
    }
    // Each press types once; presses made during the pause wait in the buffer.
    uint8_t code = 0;
    if (!ReadKey(code)) continue;
    const bool room = position <= entry.size();
    if (code >= ScanOne && code <= ScanZero) {
      const char digit = code == ScanZero ? '0' : static_cast<char>('0' + code - 1);
      if (room && DigitFits(entry, position, digit, range)) {
        entry[position - 1] = digit;
        DelayMs(KeyPauseMs);
        ++position;
      }
    } else if (code == ScanMinus || code == ScanPadMinus) {
      if (position == 1 && room && range.low < 0) {
        entry[0] = '-';
        DelayMs(KeyPauseMs);
        position = 2;
      }
    } else if (code == ScanBackspace) {
      if (position > 1) {
        --position;
        entry[position - 1] = '_';
        DelayMs(KeyPauseMs);
      }
    } else if (code == ScanEnter) {
      finished = true;
      closedByKey = true;
      entry = TypedPart(entry);
    } else if (code == ScanEscape) {
      cancelled = true;
      closedByKey = true;
      // From here only the keyboard's state counts: a press missed earlier (a Shift
      // tapped for a digit) must not end the wait while Escape is still held.
      FlushKeyboardBuffer();
    }
    if (position == static_cast<size_t>(maxDigits) + 1) finished = true;
  }
  FlushKeyboardBuffer();
  SetNumberEntry(false);
  if (closedByKey) MouseX = 256;

  const int16_t result = EntryValue(entry);
  SetMouseWindow(0, 12, 303, 183);
  SetMousePosition(202, 65);
  // A button held through the prompt (or pressed in it) was not meant for what lies at 202, 65.
  press.SpendHeldPress();
  if (cancelled) return std::nullopt;
  return result;
}
