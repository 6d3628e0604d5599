// Assembles the program file: the linked executable image with the encoded title
// picture appended, written as an executable file in one step.
//   append_picture <image> <picture> <program.out>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr size_t PictureSize = 27784;

bool ReadAll(const char* path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: append_picture <image> <picture> <program.out>\n");
    return 2;
  }
  std::vector<char> image, picture;
  if (!ReadAll(argv[1], image) || image.empty()) {
    std::fprintf(stderr, "append_picture: cannot read the executable image %s\n", argv[1]);
    return 1;
  }
  if (!ReadAll(argv[2], picture) || picture.size() != PictureSize) {
    std::fprintf(stderr, "append_picture: %s is not a %zu-byte title picture\n", argv[2],
                 PictureSize);
    return 1;
  }
  // Written beside the target and renamed, so that a failed run leaves no half file.
  std::string temporary = std::string(argv[3]) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "append_picture: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (chmod(temporary.c_str(), 0755) != 0 || std::rename(temporary.c_str(), argv[3]) != 0) {
    std::fprintf(stderr, "append_picture: cannot install %s\n", argv[3]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
