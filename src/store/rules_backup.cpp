#include "store/rules_backup.h"

#include <algorithm>
#include <ctime>

#include "base/files.h"
#include "rule_files/rules_writer.h"

namespace {

// The rules file's step of the Save: its report names it so.
constexpr const char* BackupPlace = "WriteRules";

std::string BackupName(const std::string& name) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const std::string first = KeptCopyStem(name) + stamp;
  std::string backup = first;
  for (int n = 2; KindOfPath(backup, BackupPlace) != PathKind::Missing; ++n) backup = first + "-" + std::to_string(n);
  return backup;
}

}  // namespace

std::string KeptCopyStem(const std::string& name) { return name + ".bak-"; }

bool StageForeignRulesCopy(Replacement& copy, const std::string& name, const TablesImage& stored, bool sync) {
  // A link in the file's place is replaced, never followed: what it points to stays. Any
  // other kind of file there stops the replacement itself.
  if (KindOfPath(name, BackupPlace) != PathKind::Regular) return false;
  InputFile in;
  OpenInput(in, name, BackupPlace);
  const std::string own = RulesText(stored);
  if (in.size == own.size()) {
    std::string text(own.size(), '\0');
    ReadInputExactly(in, text.data(), text.size(), 0);
    if (text == own) {
      CloseInput(in);
      return false;
    }
  }
  BeginReplacement(copy, BackupName(name), TargetKind::Document, sync, BackupPlace);
  char buffer[65536];
  for (uint64_t offset = 0; offset < in.size;) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, in.size - offset));
    ReadInputExactly(in, buffer, chunk, offset);
    WriteReplacement(copy, buffer, chunk);
    offset += chunk;
  }
  CloseInput(in);
  FinishReplacement(copy);
  return true;
}
