// The release files as a user gets them: each archive unpacked in an empty directory holds
// what its read-me names, and the program in it starts to the title picture (the Linux one
// under Xvfb, the Windows one under Wine); the Windows program carries its icon, version,
// manifest and security flags, read back with the MinGW tools.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>

#include "e2e/x_session.h"
#include "store/program_layout.h"
#include "screen/program_icon.h"
#include "store/settings.h"
#include "support/files.h"

// Last: the X headers' macros (None, Status) would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

constexpr int StartTimeoutMs = 60000;  // Wine starts slowly the first time in a prefix
constexpr int WaitMs = 20000;
const std::string Version = VARNOK_VERSION;
const std::string Folder = "varnok-" + Version;

std::string Archive(const std::string& name) { return std::string(VARNOK_DIST_DIR) + "/" + name; }

// Runs a command to its end with its output in a file; its exit code and that output.
struct CommandResult {
  std::optional<int> code;
  std::string out;
};
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd = ".") {
  TempDir logs;
  const pid_t pid = SpawnProcess(argv, cwd, {}, logs.file("out"), logs.file("err"));
  CommandResult r{WaitForExit(pid, 120000), ReadFileText(logs.file("out"))};
  if (r.code != 0) ADD_FAILURE() << argv[0] << " failed: " << ReadFileText(logs.file("err"));
  return r;
}

std::set<std::string> FilesUnder(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory()) names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// The frame shows the title picture drawn at build time: nearly every pixel in its colour
// (scaling may blend a few at the edges of areas), and no panel of the editor yet.
bool ShowsTitle(const std::vector<Rgb>& frame) {
  static const std::vector<uint8_t> title = ReadFileBytes(VARNOK_BINARY_DIR "/title.idx");
  int same = 0;
  for (size_t i = 0; i < frame.size() && i < title.size(); ++i) same += frame[i] == PaletteColour(title[i]);
  return same > 320 * 200 * 95 / 100 && !PanelFrameAt(frame, 20, 30);
}

// The icons the window manager is given for the program's window, by size: _NET_WM_ICON
// holds width, height and the ARGB pixels of each, one after the other.
std::map<int, std::vector<uint32_t>> WindowIcons(const std::string& displayName) {
  std::map<int, std::vector<uint32_t>> icons;
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return icons;
  std::vector<::Window> pending{DefaultRootWindow(display)};
  while (!pending.empty() && icons.empty()) {
    const ::Window w = pending.back();
    pending.pop_back();
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
      const bool ours = std::string(name) == "Varnok - editor";
      XFree(name);
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (ours && XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                                     XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
        for (unsigned long at = 0; at + 2 <= count;) {
          const unsigned long width = v[at], height = v[at + 1];
          if (width == 0 || width != height || at + 2 + width * height > count) break;
          icons[static_cast<int>(width)].assign(v + at + 2, v + at + 2 + width * height);
          at += 2 + width * height;
        }
        XFree(data);
      }
    }
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
      pending.insert(pending.end(), children, children + n);
      if (children) XFree(children);
    }
  }
  XCloseDisplay(display);
  return icons;
}

// Ends the prefix's Wine processes: the desktop of a session belongs to its X server.
void StopWine() {
  const pid_t pid = SpawnProcess({VARNOK_WINE_RUN, "--stop"}, ".", {"WINEPREFIX=" VARNOK_WINE_PREFIX});
  WaitForExit(pid, WaitMs);
}

// A program started in the directory it was unpacked to, on its own X server.
class Started {
 public:
  Started(const std::vector<std::string>& argv, const std::string& dir, std::vector<std::string> env) : dir_(dir) {
    if (!server_.Start()) throw std::runtime_error(server_.error());
    env.push_back("DISPLAY=" + server_.display());
    env.push_back("VARNOK_NO_DIALOG=1");
    pid_ = SpawnProcess(argv, dir, env, dir + "/stdout.txt", dir + "/stderr.txt");
    window_ = std::make_unique<ProgramWindow>(server_.display());
  }
  ~Started() {
    if (pid_ > 0) KillProcess(pid_);
  }
  ProgramWindow& window() { return *window_; }
  const std::string& display() const { return server_.display(); }
  pid_t pid() const { return pid_; }
  std::string output() const { return ReadFileText(dir_ + "/stdout.txt") + ReadFileText(dir_ + "/stderr.txt"); }
  // Past the title to the editor, then Quit: it ends with 0.
  void QuitFromTheEditor() {
    ASSERT_TRUE(ClickPastTitle(*window_, WaitMs)) << "a click did not end the title screen";
    Quit();
  }
  // Quit from the editor's menu: it ends with 0.
  void Quit() {
    window_->PointAt(QuitArea.x, QuitArea.y);
    window_->Click();
    EXPECT_EQ(WaitForExit(pid_, WaitMs), 0) << output();
    pid_ = -1;
  }

 private:
  std::string dir_;
  XvfbServer server_;
  pid_t pid_ = -1;
  std::unique_ptr<ProgramWindow> window_;
};

// Starts the unpacked program, waits for the title, quits, and checks that nothing was
// written: no RULES.INI, no settings block.
// The window's icons, as its window manager sees them, are handed back in icons.
void StartsToTheTitle(const std::vector<std::string>& argv, const std::string& dir, const std::string& program,
                      const std::vector<std::string>& env, std::map<int, std::vector<uint32_t>>& icons) {
  const uintmax_t size = fs::file_size(program);
  {
    Started s(argv, dir, env);
    ASSERT_TRUE(s.window().WaitForWindow(StartTimeoutMs)) << "no window appeared: " << s.output();
    ASSERT_TRUE(s.window().WaitForFrame(ShowsTitle, WaitMs)) << "the title picture is not shown";
    icons = WindowIcons(s.display());
    s.QuitFromTheEditor();
  }
  EXPECT_FALSE(fs::exists(dir + "/RULES.INI"));
  EXPECT_EQ(fs::file_size(program), size);
}

TEST(Release, ChecksumsMatchTheArchives) {
  const CommandResult r = RunCommand({"sha256sum", "-c", "SHA256SUMS"}, VARNOK_DIST_DIR);
  EXPECT_EQ(r.out, "varnok-" + Version + "-linux-x86_64.tar.gz: OK\nvarnok-" + Version +
                       "-windows-x64.zip: OK\nvarnok-" + Version + "-web.zip: OK\n");
}

// The page as it is served, with the program file it starts from: the title picture
// behind an image end of 64 bytes, and no tables yet.
TEST(Release, WebArchiveHoldsThePageItsProgramFileAndTheReadMe) {
  TempDir dir;
  RunCommand({"unzip", "-q", Archive("varnok-" + Version + "-web.zip"), "-d", dir.path()});
  const std::string top = dir.file(Folder);
  EXPECT_EQ(FilesUnder(top),
            (std::set<std::string>{"LICENSE", "README.md", "SDL2-LICENSE.txt", "favicon.ico", "icon-192.png",
                                   "icon-512.png", "icon-maskable-512.png", "index.html", "manifest.webmanifest",
                                   "offline.js", "page.js", "varnok", "varnok.js", "varnok.wasm"}));
  EXPECT_EQ(std::filesystem::file_size(top + "/varnok"), 64u + PictureSize);
  const std::string readme = ReadFileText(top + "/README.md");
  EXPECT_NE(readme.find("python3 -m http.server"), std::string::npos);
  EXPECT_NE(readme.find("static web host"), std::string::npos);
  EXPECT_NE(ReadFileText(top + "/index.html").find("<canvas id=\"canvas\""), std::string::npos);
}

TEST(Release, LinuxArchiveUnpacksToAProgramThatStartsToTheTitle) {
  TempDir dir;
  RunCommand({"tar", "-xzf", Archive("varnok-" + Version + "-linux-x86_64.tar.gz"), "-C", dir.path()});
  const std::string top = dir.file(Folder);
  EXPECT_EQ(FilesUnder(top), (std::set<std::string>{"LICENSE", "README.md", "SDL2-LICENSE.txt", "varnok"}));
  const std::string readme = ReadFileText(top + "/README.md");
  EXPECT_TRUE(std::regex_search(readme, std::regex("glibc 2\\.[0-9]+ or newer"))) << readme;
  for (const char* says : {"X11 session", "Xwayland", "SDL2-LICENSE.txt", "`libx11-6`", "`libxext6`"})
    EXPECT_NE(readme.find(says), std::string::npos) << says;
  EXPECT_EQ(readme.find("libsdl2"), std::string::npos) << "the read-me still asks for an SDL package";
  EXPECT_EQ(readme.find('\r'), std::string::npos);
  EXPECT_NE(ReadFileText(top + "/SDL2-LICENSE.txt").find("Sam Lantinga"), std::string::npos);
  // Stripped: no symbol table left, only the dynamic symbols it needs.
  EXPECT_EQ(RunCommand({"objdump", "-h", top + "/varnok"}).out.find(".symtab"), std::string::npos);
  EXPECT_EQ(RunCommand({"objdump", "-h", top + "/varnok"}).out.find(".debug_"), std::string::npos);
  std::map<int, std::vector<uint32_t>> icons;
  StartsToTheTitle({top + "/varnok"}, top, top + "/varnok", {"SDL_VIDEODRIVER=x11"}, icons);
  ASSERT_EQ(icons.count(34), 1u) << "the window has not the program's icon";
  EXPECT_TRUE(icons[34] == ProgramIconPixels(34));
}

// The Linux program carries SDL2 and libstdc++: it asks only for glibc's libraries and
// libgcc_s, and for no glibc symbol version newer than 2.34.
TEST(Release, LinuxProgramNeedsNoSdlLibraryAndGlibc234) {
  TempDir dir;
  RunCommand({"tar", "-xzf", Archive("varnok-" + Version + "-linux-x86_64.tar.gz"), "-C", dir.path()});
  const std::string program = dir.file(Folder) + "/varnok";
  const std::string dynamic = RunCommand({"readelf", "-d", program}).out;
  std::set<std::string> needed;
  const std::regex neededLine("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]");
  for (std::sregex_iterator m(dynamic.begin(), dynamic.end(), neededLine), end; m != end; ++m) needed.insert((*m)[1]);
  EXPECT_EQ(needed, (std::set<std::string>{"libc.so.6", "libm.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2"}))
      << dynamic;

  const std::string symbols = RunCommand({"objdump", "-T", program}).out;
  const std::regex glibcVersion("GLIBC_2\\.([0-9]+)");
  int newest = 0;
  for (std::sregex_iterator m(symbols.begin(), symbols.end(), glibcVersion), end; m != end; ++m)
    newest = std::max(newest, std::stoi((*m)[1]));
  EXPECT_GT(newest, 0) << "no glibc symbol versions";
  EXPECT_LE(newest, 34) << "asks for glibc 2." << newest;
}

// A key leaves the title and the editor keeps running: the pointer is warped through core
// X, never through XInput2, whose library is not even loaded; X11 itself is loaded at run time.
TEST(Release, LinuxProgramTakesAKeyWithoutXInput) {
  TempDir dir;
  RunCommand({"tar", "-xzf", Archive("varnok-" + Version + "-linux-x86_64.tar.gz"), "-C", dir.path()});
  const std::string top = dir.file(Folder);
  Started s({top + "/varnok"}, top, {"SDL_VIDEODRIVER=x11"});
  ASSERT_TRUE(s.window().WaitForWindow(StartTimeoutMs)) << "no window appeared: " << s.output();
  ASSERT_TRUE(s.window().WaitForFrame(ShowsTitle, WaitMs)) << "the title picture is not shown";
  s.window().TapKey("space");
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 20, 30); }, WaitMs))
      << "a key did not end the title screen: " << s.output();
  const std::string maps = ReadFileText("/proc/" + std::to_string(s.pid()) + "/maps");
  EXPECT_NE(maps.find("/libX11.so"), std::string::npos);
  EXPECT_EQ(maps.find("/libXi.so"), std::string::npos);
  EXPECT_EQ(maps.find("SDL2"), std::string::npos);
  s.Quit();
}

// On a machine without one of the X libraries SDL loads, the start names the library and
// the package that holds it. The library is hidden in a mount namespace of the test's own.
TEST(Release, LinuxProgramWithoutAnXLibraryNamesItAndItsPackage) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace can be made here";
  TempDir dir;
  RunCommand({"tar", "-xzf", Archive("varnok-" + Version + "-linux-x86_64.tar.gz"), "-C", dir.path()});
  const std::string top = dir.file(Folder);
  const struct {
    const char* library;
    const char* package;
  } missing[] = {{"libX11.so.6", "libx11-6"}, {"libXext.so.6", "libxext6"}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.library);
    const std::string script = std::string("lib=$(ldconfig -p | awk '$1 == \"") + m.library +
                               "\" { print $NF; exit }') && [ -n \"$lib\" ] && mount --bind /dev/null \"$lib\" && "
                               "exec ./varnok";
    TempDir logs;
    const pid_t pid = SpawnProcess({"unshare", "-rm", "sh", "-c", script}, top, {"DISPLAY=:99", "WAYLAND_DISPLAY="},
                                   logs.file("out"), logs.file("err"));
    const std::optional<int> code = WaitForExit(pid, WaitMs);
    const std::string err = ReadFileText(logs.file("err"));
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_NE(*code, 0);
    EXPECT_NE(err.find(std::string("The X library ") + m.library + " is missing: install the package " + m.package),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find(m.library == std::string("libX11.so.6") ? "libXext.so.6" : "libX11.so.6"), std::string::npos)
        << "names a library that is there: " << err;
    EXPECT_FALSE(fs::exists(top + "/RULES.INI"));
  }
}

class WindowsRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    RunCommand({"unzip", "-q", Archive("varnok-" + Version + "-windows-x64.zip"), "-d", dir_.path()});
    top_ = dir_.file(Folder);
    exe_ = top_ + "/varnok.exe";
  }
  TempDir dir_;
  std::string top_, exe_;
};

TEST_F(WindowsRelease, UnpacksToTheProgramAndItsTextsInCrLf) {
  EXPECT_EQ(FilesUnder(top_), (std::set<std::string>{"LICENSE.txt", "README.txt", "SDL2-LICENSE.txt", "varnok.exe"}));
  for (const char* text : {"README.txt", "LICENSE.txt", "SDL2-LICENSE.txt"}) {
    SCOPED_TRACE(text);
    const std::string t = ReadFileText(top_ + "/" + text);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    size_t bare = 0;
    for (size_t i = 0; i < t.size(); ++i) bare += t[i] == '\n' && (i == 0 || t[i - 1] != '\r');
    EXPECT_EQ(bare, 0u) << "lines without CR";
  }
  const std::string readme = ReadFileText(top_ + "/README.txt");
  for (const char* says : {"Program Files", "not code-signed", "replaced", "read-only, hidden and system", "005"})
    EXPECT_NE(readme.find(says), std::string::npos) << says;
  EXPECT_NE(ReadFileText(top_ + "/SDL2-LICENSE.txt").find("Sam Lantinga"), std::string::npos);
}

TEST_F(WindowsRelease, ProgramStartsToTheTitleUnderWine) {
  std::map<int, std::vector<uint32_t>> icons;
  StartsToTheTitle({VARNOK_WINE_RUN, exe_}, top_, exe_, {"WINEPREFIX=" VARNOK_WINE_PREFIX}, icons);
  StopWine();
  // The window class takes the program file's icon resource: its 32-pixel image.
  ASSERT_EQ(icons.count(32), 1u) << "the window has not the program's icon";
  EXPECT_TRUE(icons[32] == ProgramIconPixels(32));
}

// The section flags and header fields, as objdump shows them.
TEST_F(WindowsRelease, HeaderKeepsTheSecurityFlagsAndCarriesNoTime) {
  const std::string headers = RunCommand({"x86_64-w64-mingw32-objdump", "-p", exe_}).out;
  for (const char* flag : {"HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"})
    EXPECT_NE(headers.find(flag), std::string::npos) << flag;
  EXPECT_TRUE(std::regex_search(headers, std::regex("Time/Date\\s+Thu Jan  1 00:00:00 1970"))) << headers.substr(0, 600);
  EXPECT_TRUE(std::regex_search(headers, std::regex("Subsystem\\s+00000002"))) << "not a window program";
  const std::string sections = RunCommand({"x86_64-w64-mingw32-objdump", "-h", exe_}).out;
  EXPECT_EQ(sections.find(".debug_"), std::string::npos) << "not stripped";
}

// The resources live inside the image: the editor's own code still finds the picture
// right behind the last section, and no settings block follows it.
TEST_F(WindowsRelease, ResourcesLieInsideTheImageAndThePictureFollowsIt) {
  const std::string sections = RunCommand({"x86_64-w64-mingw32-objdump", "-h", exe_}).out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sections, m, std::regex("\\.rsrc\\s+([0-9a-f]+)\\s+[0-9a-f]+\\s+[0-9a-f]+\\s+([0-9a-f]+)")))
      << sections;
  const uint64_t rsrcEnd = std::stoull(m[2], nullptr, 16) + std::stoull(m[1], nullptr, 16);
  const uint32_t end = ImageEnd(exe_);
  EXPECT_GE(end, rsrcEnd);
  const std::vector<uint8_t> bytes = ReadFileBytes(exe_);
  ASSERT_EQ(bytes.size(), uint64_t{end} + PictureSize);
  EXPECT_EQ(std::string(bytes.begin() + end, bytes.begin() + end + 6), "ORBGIF");
}

TEST_F(WindowsRelease, VersionAndManifestResources) {
  const std::string rc = RunCommand({"x86_64-w64-mingw32-windres", "-i", exe_, "-O", "rc"}).out;
  const std::string fileVersion = std::regex_replace(Version, std::regex("\\."), ", ") + ", 0";
  for (const std::string& line :
       {"FILEVERSION " + fileVersion, "PRODUCTVERSION " + fileVersion, std::string("VALUE \"ProductName\", \"Varnok editor\""),
        "VALUE \"FileVersion\", \"" + Version + "\"", "VALUE \"ProductVersion\", \"" + Version + "\"",
        std::string("VALUE \"OriginalFilename\", \"varnok.exe\""), std::string("VALUE \"FileDescription\", \"")})
    EXPECT_NE(rc.find(line), std::string::npos) << line;
  // The manifest, as windres prints it: each line quoted, quotes doubled.
  ASSERT_NE(rc.find("1 24 /* RT_MANIFEST */"), std::string::npos);
  for (const char* part :
       {">PerMonitorV2, System</dpiAwareness>", ">true</dpiAware>", "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\"",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        ">true</longPathAware>", ">UTF-8</activeCodePage>", "level=\"\"asInvoker\"\""})
    EXPECT_NE(rc.find(part), std::string::npos) << part;
}

// One resource of a .res file.
struct Resource {
  uint32_t type = 0, name = 0;
  std::vector<uint8_t> data;
};

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// The resources with numbered types and names; a .res file is a row of records, each a
// header (sizes, type, name, fields) and the data, both padded to four bytes.
std::vector<Resource> ReadRes(const std::vector<uint8_t>& res) {
  std::vector<Resource> out;
  size_t at = 0;
  while (at + 32 <= res.size()) {
    const uint32_t dataSize = Le32(&res[at]), headerSize = Le32(&res[at + 4]);
    if (headerSize < 16 || at + headerSize + dataSize > res.size()) break;
    if (Le16(&res[at + 8]) == 0xFFFF && Le16(&res[at + 12]) == 0xFFFF) {
      Resource r{Le16(&res[at + 10]), Le16(&res[at + 14]), {}};
      r.data.assign(res.begin() + static_cast<long>(at + headerSize),
                    res.begin() + static_cast<long>(at + headerSize + dataSize));
      out.push_back(std::move(r));
    }
    at += (headerSize + dataSize + 3) & ~size_t{3};
  }
  return out;
}

// An icon image as ARGB pixels, top row first: a PNG, or a 32-bit bitmap (bottom row first).
std::vector<uint32_t> IconImagePixels(const std::vector<uint8_t>& data, int& size) {
  std::vector<uint32_t> pixels;
  if (data.size() > 8 && std::memcmp(data.data(), "\x89PNG", 4) == 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
    image.format = PNG_FORMAT_BGRA;  // ARGB words on a little-endian machine
    size = static_cast<int>(image.width);
    pixels.resize(size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
  }
  size = static_cast<int>(Le32(&data[4]));
  if (Le16(&data[14]) != 32) return {};
  const uint8_t* rows = data.data() + Le32(&data[0]);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) pixels.push_back(Le32(rows + 4 * (size_t(y) * size_t(size) + size_t(x))));
  return pixels;
}

// The first icon group, the one Explorer and the window class take, in every size of the
// program's icon picture, pixel for pixel.
TEST_F(WindowsRelease, IconResourceIsTheProgramIconInEverySize) {
  TempDir out;
  RunCommand({"x86_64-w64-mingw32-windres", "-i", exe_, "-O", "res", "-o", out.file("varnok.res")});
  const std::vector<Resource> resources = ReadRes(ReadFileBytes(out.file("varnok.res")));
  auto group = std::find_if(resources.begin(), resources.end(), [](const Resource& r) { return r.type == 14; });
  ASSERT_NE(group, resources.end()) << "no icon group";
  EXPECT_EQ(group->name, 1u);
  const uint32_t count = Le16(&group->data[4]);
  std::set<int> sizes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = &group->data[6 + 14 * i];
    const uint32_t id = Le16(entry + 12);
    auto image = std::find_if(resources.begin(), resources.end(),
                              [&](const Resource& r) { return r.type == 3 && r.name == id; });
    ASSERT_NE(image, resources.end()) << "icon image " << id;
    int size = 0;
    const std::vector<uint32_t> pixels = IconImagePixels(image->data, size);
    SCOPED_TRACE("size " + std::to_string(size));
    EXPECT_EQ(size, entry[0] == 0 ? 256 : entry[0]);
    EXPECT_TRUE(pixels == ProgramIconPixels(size)) << "not the program's icon picture";
    sizes.insert(size);
  }
  EXPECT_EQ(sizes, (std::set<int>{std::begin(ProgramIconSizes), std::end(ProgramIconSizes)}));
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}

}  // namespace
