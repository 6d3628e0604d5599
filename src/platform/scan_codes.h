// The scan codes (set 1 make codes) the program tests, and how a key the user's layout
// labels with a digit or a minus comes to carry the code of that character's key.
#pragma once

#include <cstdint>

constexpr uint8_t ScanEscape = 0x01;
constexpr uint8_t ScanOne = 0x02;  // keys 1..9 are 2..10
constexpr uint8_t ScanZero = 0x0B;
constexpr uint8_t ScanMinus = 0x0C;
constexpr uint8_t ScanBackspace = 0x0E;
constexpr uint8_t ScanEnter = 0x1C;
constexpr uint8_t ScanPadMinus = 0x4A;
constexpr uint8_t BreakBit = 0x80;  // a release sends the make code with this bit set

// The make code of a key that typed `typed` (0: no character): a digit or a minus gets
// the code of the key that carries it on a US keyboard, so that the number prompt reads
// what the user's own layout shows; any other key, and the keypad minus, keeps its own.
uint8_t LayoutScanCode(uint8_t make, char32_t typed);
