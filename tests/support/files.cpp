#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// Removes a tree, undoing read-only marks first so that everything can go.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Stepped with an error code: this runs in destructors, which must not throw.
  for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

#ifdef _WIN32
// The template's trailing XXXXXX become random digits; forward slashes throughout, as the
// tests join names with '/', which Windows takes as well.
std::string MadeDirectory(const std::string& templ) {
  std::random_device random;
  const std::string head = templ.substr(0, templ.size() - 6);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = head + std::to_string(100000 + random() % 900000);
    if (std::filesystem::create_directory(name)) return name.generic_string();
  }
  throw std::runtime_error("cannot make a directory for " + templ);
}

// The system's directory for temporary files: TMPDIR of a Unix parent means nothing here.
std::string TemporaryBase() {
  return std::filesystem::temp_directory_path().generic_string();
}

void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
#else
std::string MadeDirectory(const std::string& templ) {
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + templ);
  return buf.data();
}

std::string TemporaryBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
#endif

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
    std::string base = TemporaryBase();
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    path_ = MadeDirectory(base + "/varnok-test-XXXXXX");
    owner_ = getpid();
    SetVariable(RootVariable, path_);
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

// No test waits for a click: a report's message box stays off in every test process and
// its children, unless a test of the box turns it on for its child.
[[maybe_unused]] const bool NoDialog = (SetVariable("VARNOK_NO_DIALOG", "1"), true);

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

void ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::remove(path);
  WriteFileBytes(path, bytes);
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  old_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
}

std::string AssembledProgramPath() {
#ifdef _WIN32
  return std::string(VARNOK_BINARY_DIR) + "/varnok.exe";
#else
  return std::string(VARNOK_BINARY_DIR) + "/varnok";
#endif
}
