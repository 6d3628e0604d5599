// Frames as PNG pictures: for failure output of screen tests and for tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"

// The colour a 6-bit palette component shows as: (v << 2) | (v >> 4), of the low 6 bits.
inline uint8_t WidenComponent(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The 320x200 frame of palette indices as 8-bit RGB, row by row.
std::vector<uint8_t> FrameRgb(const uint8_t* pixels, const uint8_t* palette);

// Writes the 320x200 frame through palette (256 entries of three 6-bit components) as
// an RGB PNG at path. Throws std::runtime_error when the file cannot be written.
void WriteFramePng(const std::string& path, const uint8_t* pixels, const uint8_t* palette);
void WriteFramePng(const std::string& path, const ScriptedPlatform::Screen& screen);

// Reads a PNG back as 8-bit RGB rows. Throws std::runtime_error on a bad file.
std::vector<uint8_t> ReadPngRgb(const std::string& path, int& width, int& height);

// Writes the frame to <build>/test-frames/<name>.png and returns the path, for an
// assertion message; an empty string if it could not be written.
std::string SaveFailureFrame(const std::string& name, const uint8_t* pixels, const uint8_t* palette);
