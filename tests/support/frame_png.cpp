/*
 * Turns frames of palette indices into RGB PNGs and reads PNGs back, through libpng's simplified
 * png_image interface. FrameRgb does the palette lookup, the WriteFramePng overloads put its
 * result in a file, and SaveFailureFrame wraps that for failing tests, turning the exception into
 * an empty path.
 */
#include "support/frame_png.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

std::vector<uint8_t> FrameRgb(const uint8_t* pixels, const uint8_t* palette) {
  std::vector<uint8_t> rgb(static_cast<size_t>(FrameSize) * 3);
  // Index 5 reads palette bytes 15 to 17; a component of 32 widens to 130 and 63 to 255.
  for (int i = 0; i < FrameSize; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = WidenComponent(palette[pixels[i] * 3 + c]);
  return rgb;
}

void WriteFramePng(const std::string& path, const uint8_t* pixels, const uint8_t* palette) {
  std::vector<uint8_t> rgb = FrameRgb(pixels, palette);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = ScreenWidth;
  image.height = ScreenHeight;
  image.format = PNG_FORMAT_RGB;
  // The row stride of 0 means tightly packed rows.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path + ": " + image.message);
}

void WriteFramePng(const std::string& path, const ScriptedPlatform::Screen& screen) {
  if (screen.pixels.size() != static_cast<size_t>(FrameSize))
    throw std::runtime_error("not a whole frame: " + path);
  WriteFramePng(path, screen.pixels.data(), screen.palette.data());
}

std::vector<uint8_t> ReadPngRgb(const std::string& path, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path + ": " + image.message);
  // Set after the header is read, so that libpng converts whatever the file holds; PNG_IMAGE_SIZE
  // depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("cannot decode " + path + ": " + image.message);
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

std::string SaveFailureFrame(const std::string& name, const uint8_t* pixels, const uint8_t* palette) {
  // Collects a folder error instead of throwing; the write below then fails and gives the empty
  // path.
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(VARNOK_BINARY_DIR) / "test-frames";
  std::filesystem::create_directories(dir, ec);
  std::string path = (dir / (name + ".png")).string();
  try {
    WriteFramePng(path, pixels, palette);
  } catch (const std::runtime_error&) {
    return "";
  }
  return path;
}
