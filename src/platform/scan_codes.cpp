/*
 * Picks a key's code by the character typed, falling back to its own make code.
 */
#include "platform/scan_codes.h"

uint8_t LayoutScanCode(uint8_t make, char32_t typed) {
  // Tested first, as a keypad minus that typed '-' would otherwise become ScanMinus.
  if (make == ScanPadMinus) return make;
  if (typed == U'-') return ScanMinus;
  if (typed == U'0') return ScanZero;
  // The digit codes are consecutive: '7' gives 2 + 6 = 8.
  if (typed >= U'1' && typed <= U'9') return static_cast<uint8_t>(ScanOne + (typed - U'1'));
  return make;
}
