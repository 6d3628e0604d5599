#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Removes a tree, undoing read-only marks first so that everything can go.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  for (auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

std::string MadeDirectory(const std::string& templ) {
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + templ);
  return buf.data();
}

// Every TempDir of a test process lies in one directory of the process under TMPDIR. Its
// children (a death test's child, a copy of the test program) inherit its path through
// the environment and make their directories in it; they may end without running a
// destructor, so the process that made it removes it, with whatever they left, at its exit.
constexpr const char* RootVariable = "VARNOK_TEST_ROOT";

class Root {
 public:
  Root() {
    const char* inherited = std::getenv(RootVariable);
    struct stat st;
    if (inherited && *inherited && stat(inherited, &st) == 0 && S_ISDIR(st.st_mode)) {
      path_ = inherited;
      return;
    }
    const char* base = std::getenv("TMPDIR");
    path_ = MadeDirectory(std::string(base && *base ? base : "/tmp") + "/varnok-test-XXXXXX");
    owner_ = getpid();
    setenv(RootVariable, path_.c_str(), 1);
  }
  ~Root() {
    // A forked child that exits normally must not take its parent's directories along.
    if (owner_ == getpid()) RemoveTree(path_);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t owner_ = -1;
};

Root& TheRoot() {
  static Root root;
  return root;
}

// Made before any test runs, so that every child finds it in the environment.
[[maybe_unused]] const bool RootMade = (TheRoot(), true);

}  // namespace

TempDir::TempDir() : path_(MadeDirectory(TheRoot().path() + "/dir-XXXXXX")) {}

TempDir::~TempDir() { RemoveTree(path_); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("short write to " + path);
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

std::string AssembledProgramPath() { return std::string(VARNOK_BINARY_DIR) + "/varnok"; }
