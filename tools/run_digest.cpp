// Digests of one long scripted editing run: every frame the program presents (pixels and
// palette), RULES.INI and the stored tables after each session. Two builds that print the
// same lines behave the same on this run. The run has two sessions, each a program start of
// its own (a forked process) over one copy of the program file in a fresh directory: the
// first visits every screen, edits through the pages and the number prompt, restores the
// defaults, edits again and saves; the second starts from what the first saved, edits, saves
// and quits with Escape.
// Usage: run_digest <program file>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "support/child.h"
#include "support/files.h"
#include "support/scripted_run.h"

namespace {

constexpr uint8_t ScanEscape = 1, ScanOne = 2, ScanZero = 11, ScanMinus = 12, ScanBackspace = 14,
                  ScanEnter = 28, Release = 0x80;
constexpr size_t BlockBytes = 2932;

uint64_t Fnv(const uint8_t* data, size_t size, uint64_t hash = 14695981039346656037ull) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

class Script {
 public:
  explicit Script(ScriptedPlatform& platform, uint32_t seed) : platform_(platform), random_(seed) {}

  Script& Frame(std::optional<std::pair<int, int>> move, bool button, std::optional<uint8_t> scanCode = {}) {
    ScriptInput input;
    input.move = move;
    input.buttons = button ? 1 : 0;
    input.scanCode = scanCode;
    platform_.Add(input);
    return *this;
  }
  Script& Click(int x, int y, int held = 1) {
    for (int i = 0; i < held; ++i) Frame(std::make_pair(x, y), true);
    return Frame(std::nullopt, false);
  }
  Script& Key(uint8_t code) {
    Frame(std::nullopt, false, code);
    return Frame(std::nullopt, false, static_cast<uint8_t>(code | Release));
  }
  Script& Number(const std::string& digits) {
    for (char c : digits)
      Key(c == '-' ? ScanMinus : c == '0' ? ScanZero : static_cast<uint8_t>(ScanOne + (c - '1')));
    return Key(ScanEnter);
  }
  // Every screen kind: the three lists with both pages of the long ones, a page of each kind.
  Script& Tour() {
    Click(40, 35).Click(90, 38).Click(90, 65);                         // infantry, two rows
    Click(40, 45).Click(90, 38).Click(90, 155).Click(90, 56).Click(90, 155);  // vehicles, both pages
    Click(40, 55).Click(90, 65).Click(90, 155).Click(90, 47).Click(90, 155);  // buildings, both pages
    Click(90, 20).Click(90, 155);
    return *this;
  }
  // Pseudo-random presses, moves and keys over the editor's screens (never the Quit box);
  // a held press now and then, digits and Enter to answer any prompt that opens.
  Script& Wander(int steps) {
    std::uniform_int_distribution<int> x(0, 319), y(0, 168), kind(0, 9), held(1, 4), digit(0, 9);
    for (int i = 0; i < steps; ++i) {
      const int k = kind(random_);
      if (k < 5) {
        Click(x(random_), y(random_), k == 0 ? held(random_) : 1);
      } else if (k < 7) {
        Frame(std::make_pair(x(random_), y(random_)), false);
      } else if (k == 7) {
        Key(static_cast<uint8_t>(ScanOne + digit(random_)));
      } else if (k == 8) {
        Key(ScanBackspace).Key(ScanEnter);
      } else {
        Number(std::to_string(digit(random_) * 37)).Key(ScanEnter);
      }
    }
    return *this;
  }

 private:
  ScriptedPlatform& platform_;
  std::mt19937 random_;
};

// The price prompt on the light tank's page, a number typed, Enter; then Escape in a prompt.
void EditPrices(Script& s) {
  s.Click(40, 45).Click(90, 38).Click(180, 72).Frame(std::nullopt, false).Number("900");
  s.Click(180, 72).Frame(std::nullopt, false).Key(ScanOne).Key(ScanEscape);
  s.Click(40, 35).Click(90, 47).Click(180, 72).Frame(std::nullopt, false).Number("-12");
}

void FirstSession(Script& s) {
  s.Frame(std::nullopt, true).Frame(std::nullopt, false);  // the title ends on a press
  s.Tour();
  EditPrices(s);
  s.Wander(600);
  s.Click(210, 175);  // Defaults
  s.Tour().Wander(600);
  s.Click(255, 175);  // Save
  s.Wander(300).Click(255, 175, 3);
  s.Wander(100).Frame(std::nullopt, false, ScanEscape).Frame(std::nullopt, false);
}

void SecondSession(Script& s) {
  s.Frame(std::nullopt, true).Frame(std::nullopt, false);
  s.Tour().Wander(400);
  EditPrices(s);
  s.Click(255, 175);
  s.Frame(std::nullopt, false, ScanEscape).Frame(std::nullopt, false);
}

// One program start in the current directory; prints a line per presented frame.
void Session(const std::string& program, int number) {
  ScriptedPlatform platform;
  platform.answers.assign(64, Answer::Yes);
  Script script(platform, 1000u + static_cast<uint32_t>(number));
  if (number == 1)
    FirstSession(script);
  else
    SecondSession(script);
  int frame = 0;
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    const uint64_t hash = Fnv(palette.data(), palette.size(), Fnv(pixels, 64000));
    std::printf("session %d frame %d %s\n", number, frame++, Hex(hash).c_str());
  };
  int code = -1;
  try {
    code = RunScripted(platform, program);
  } catch (const ScriptExhausted&) {
    std::printf("session %d: the script ran out\n", number);
  }
  std::printf("session %d exit %d questions %zu\n", number, code, platform.questions.size());
  std::fflush(stdout);
}

// RULES.INI, and what the program file holds behind the bytes it had at first (the
// executable itself differs from build to build): those bytes kept, and the rest.
void PrintFiles(const std::vector<uint8_t>& original, const std::string& program, int session) {
  const std::vector<uint8_t> rules = ReadFileBytes("RULES.INI");
  const std::vector<uint8_t> file = ReadFileBytes(program);
  const bool kept = file.size() >= original.size() && std::equal(original.begin(), original.end(), file.begin());
  const size_t block = file.size() >= BlockBytes ? file.size() - BlockBytes : 0;
  std::printf("session %d RULES.INI %zu bytes %s\n", session, rules.size(), Hex(Fnv(rules.data(), rules.size())).c_str());
  std::printf("session %d program file: %s, %zu bytes added, last block %s\n", session,
              kept ? "its first bytes kept" : "ITS FIRST BYTES CHANGED", file.size() - original.size(),
              Hex(Fnv(file.data() + block, file.size() - block)).c_str());
}

int Run(const std::string& programFile) {
  if (!std::filesystem::is_regular_file(programFile)) {
    std::fprintf(stderr, "run_digest: no program file at %s\n", programFile.c_str());
    return 2;
  }
  TempDir dir;
  const std::string program = dir.file("varnok");
  std::filesystem::copy_file(programFile, program);
  const std::vector<uint8_t> original = ReadFileBytes(program);
  ScopedCwd cwd(dir.path());
  for (int session = 1; session <= 2; ++session) {
    const ChildResult child = RunInChild([&] { Session(program, session); });
    std::fputs(child.out.c_str(), stdout);
    std::printf("session %d status %d stderr %s\n", session, child.status,
                Hex(Fnv(reinterpret_cast<const uint8_t*>(child.err.data()), child.err.size())).c_str());
    if (!std::filesystem::exists("RULES.INI")) {
      std::fprintf(stderr, "run_digest: session %d saved no RULES.INI\n%s", session, child.err.c_str());
      return 1;
    }
    PrintFiles(original, program, session);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program file>\n", argv[0]);
    return 2;
  }
  // The questions before dropping unsaved edits are part of the run, answered Yes.
  unsetenv("VARNOK_NO_DIALOG");
  try {
    return Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_digest: %s\n", e.what());
    return 1;
  }
}
