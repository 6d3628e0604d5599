// Assembles the program file: the linked executable image with the encoded title
// picture appended. A program file already in the output's place may hold what a Save
// stored behind its picture (the settings block and anything after it): those bytes are
// carried over into the new file, so that a rebuild keeps the user's values.
//   append_picture <image> <picture> <program>
//
// The new file is written beside the output and renamed into place with the old file's
// permissions. An old file whose image cannot be read, or that is shorter than its image
// and picture, is kept aside as <program>.unreadable-<time> and never dropped.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "base/files.h"
#include "store/image_end.h"
#include "store/program_layout.h"

namespace {
constexpr const char* Tool = "append_picture";

bool ReadAll(const char* path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The image end of an existing program file, read by the editor's own code; false (with
// the reason on standard error) when it cannot say.
bool ImageEndOfFile(const std::string& path, uint64_t& end) {
  InputFile file;
  if (!TryOpenInput(file, path, Tool)) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", Tool, path.c_str(), std::strerror(errno));
    return false;
  }
  const auto found = TryImageEndOf(file);
  if (const auto* failure = std::get_if<ImageEndFailure>(&found)) {
    std::fprintf(stderr, "%s: %s\n", Tool, failure->detail.c_str());
    return false;
  }
  end = std::get<uint32_t>(found);
  return true;
}

// Moves an old program file that cannot be taken apart out of the way, under a name that
// says so; false (with a message) when that fails.
bool KeepAside(const std::string& program, const char* why) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string aside = program + ".unreadable-" + stamp;
  struct stat st;
  for (int n = 2; lstat(aside.c_str(), &st) == 0; ++n)
    aside = program + ".unreadable-" + stamp + "-" + std::to_string(n);
  if (rename(program.c_str(), aside.c_str()) != 0) {
    std::fprintf(stderr, "%s: %s %s, and it cannot be moved aside: %s\n", Tool, program.c_str(), why,
                 std::strerror(errno));
    return false;
  }
  std::fprintf(stderr, "%s: %s %s; kept it as %s and made a fresh program file\n", Tool,
               program.c_str(), why, aside.c_str());
  return true;
}

bool WriteAll(int fd, const std::vector<char>& bytes, size_t from = 0) {
  const char* p = bytes.data() + from;
  size_t left = bytes.size() - from;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: append_picture <image> <picture> <program>\n");
    return 2;
  }
  const std::string program = argv[3];
  std::vector<char> image, picture;
  if (!ReadAll(argv[1], image) || image.empty()) {
    std::fprintf(stderr, "%s: cannot read the executable image %s\n", Tool, argv[1]);
    return 1;
  }
  if (!ReadAll(argv[2], picture) || picture.size() != PictureSize) {
    std::fprintf(stderr, "%s: %s is not a %zu-byte title picture\n", Tool, argv[2], size_t{PictureSize});
    return 1;
  }

  // What stands behind the picture of the program file being replaced.
  std::vector<char> old;
  size_t carryFrom = 0;
  mode_t mode = 0755;
  struct stat st;
  if (lstat(program.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      std::fprintf(stderr, "%s: %s is not a regular file; move it away and build again\n", Tool,
                   program.c_str());
      return 1;
    }
    if (!ReadAll(program.c_str(), old)) {
      std::fprintf(stderr, "%s: cannot read the existing %s: %s\n", Tool, program.c_str(),
                   std::strerror(errno));
      return 1;
    }
    uint64_t end = 0;
    if (!ImageEndOfFile(program, end)) {
      if (!KeepAside(program, "cannot be read as a program file")) return 1;
      old.clear();
    } else if (end + PictureSize > old.size()) {
      if (!KeepAside(program, "is shorter than its image and title picture")) return 1;
      old.clear();
    } else {
      carryFrom = static_cast<size_t>(end + PictureSize);
      mode = st.st_mode & 07777;
    }
  } else if (errno != ENOENT) {
    std::fprintf(stderr, "%s: cannot look at %s: %s\n", Tool, program.c_str(), std::strerror(errno));
    return 1;
  }
  const size_t carried = old.size() > carryFrom ? old.size() - carryFrom : 0;

  // Written beside the output and renamed, so that a failed run leaves the old file whole.
  std::string temporary = program + ".part-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot create a file beside %s: %s\n", Tool, program.c_str(),
                 std::strerror(errno));
    return 1;
  }
  bool done = WriteAll(fd, image) && WriteAll(fd, picture) &&
              (carried == 0 || WriteAll(fd, old, carryFrom)) && fchmod(fd, mode) == 0 &&
              fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && done) {
    done = false;
    err = errno;
  }
  if (done && rename(temporary.c_str(), program.c_str()) != 0) {
    done = false;
    err = errno;
  }
  if (!done) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", Tool, program.c_str(), std::strerror(err));
    unlink(temporary.c_str());
    return 1;
  }
  if (carried > 0)
    std::printf("%s: carried the %zu bytes behind the title picture (the saved settings) over into %s\n",
                Tool, carried, program.c_str());
  return 0;
}
