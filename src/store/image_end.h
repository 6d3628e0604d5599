// Where the executable image of a program file ends: the title picture and the settings
// block follow it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/files.h"

// The end of a PE image, the MZ header formula for any other MZ file, or the end of an
// ELF image; any other format is error 11, headers cut short error 100 (the report).
uint32_t ImageEndOf(InputFile& file);

// Why the image end could not be read: the report's code and the reason in words.
struct ImageEndFailure {
  int code;
  std::string detail;
};
// ImageEndOf that gives the failure back instead of the report.
std::variant<uint32_t, ImageEndFailure> TryImageEndOf(InputFile& file);
