// Checks a program file as a user gets it: the editor's own code finds the title picture
// behind the executable image and decodes it to the picture drawn at build time, and no
// settings block follows, so the first start shows the default tables.
//   program_check <program> <title indices>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rules/tables.h"
#include "screen/picture.h"
#include "store/program_layout.h"
#include "store/settings.h"

namespace {
constexpr size_t FrameBytes = 64000;

bool Fail(const std::string& program, const std::string& why) {
  std::fprintf(stderr, "program_check: %s %s\n", program.c_str(), why.c_str());
  return false;
}

bool Check(const std::string& program, const std::string& indicesPath) {
  std::ifstream in(indicesPath, std::ios::binary);
  const std::vector<char> indices{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (indices.size() != FrameBytes) return Fail(indicesPath, "is not a 320x200 picture");

  const uint32_t end = ImageEnd(program);
  if (std::filesystem::file_size(program) != SettingsOffset(end))
    return Fail(program, "does not end with its title picture (a settings block or other bytes follow)");

  // Filled with what the picture never holds, so that a picture not found shows.
  std::vector<uint8_t> frame(FrameBytes, 0xFF);
  LoadPicture(program.c_str(), PictureMagic, frame.data(), 320, false, end);
  if (std::memcmp(frame.data(), indices.data(), FrameBytes) != 0)
    return Fail(program, "does not show the title picture behind its image");

  LoadSettings(program);
  if (std::memcmp(&InfantryTable[1], &DefaultInfantry[1], sizeof(InfantryRecord) * InfantryCount) != 0 ||
      std::memcmp(&VehicleTable[1], &DefaultVehicles[1], sizeof(VehicleRecord) * VehicleCount) != 0 ||
      std::memcmp(&BuildingTable[1], &DefaultBuildings[1], sizeof(BuildingRecord) * BuildingCount) != 0)
    return Fail(program, "does not start with the default tables");
  std::printf("%s: image of %llu bytes, title picture behind it, default tables\n", program.c_str(),
              static_cast<unsigned long long>(end));
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: program_check <program> <title indices>\n");
    return 2;
  }
  return Check(argv[1], argv[2]) ? 0 : 1;
}
