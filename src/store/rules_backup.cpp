#include "store/rules_backup.h"

#include <algorithm>

#include "base/files.h"
#include "rule_files/rules_writer.h"

namespace {

// The rules file's step of the Save: its report names it so.
constexpr const char* BackupPlace = "WriteRules";

}  // namespace

OldFile ReadOldFile(const std::string& name, size_t limit) {
  OldFile old;
  old.seen = FileSignature(name, BackupPlace);
  // A link in the file's place is replaced, never followed: what it points to stays. Any
  // other kind of file there stops the replacement itself.
  if (KindOfPath(name, BackupPlace) != PathKind::Regular) return old;
  InputFile in;
  OpenInput(in, name, BackupPlace);
  old.regular = true;
  old.bytes = ReadUpTo(in, uint64_t{limit} + 1);
  // Another program writing it meanwhile (an editor saving in place) shows in its size,
  // time or identity; so does a read that came up short.
  const bool whole = old.bytes.size() == std::min<uint64_t>(in.size, uint64_t{limit} + 1);
  CloseInput(in);
  old.changed = !whole || FileSignature(name, BackupPlace) != old.seen;
  return old;
}

OldFile ReadUnchangedFile(const std::string& name, size_t limit) {
  OldFile old = ReadOldFile(name, limit);
  if (old.changed) ChangedWhileRead(name, BackupPlace);
  return old;
}

bool InKeptCopy(const std::string& name, const std::string& bytes) {
  for (const std::string& path : KeptCopiesOf(name, BackupPlace)) {
    InputFile in;
    if (!TryOpenInput(in, path, BackupPlace) || in.size != bytes.size()) continue;
    if (ReadUpTo(in, in.size) == bytes) return true;
  }
  return false;
}

void StageKeptCopy(Replacement& copy, const std::string& name, const std::string& bytes, bool sync) {
  BeginReplacement(copy, KeptCopyName(name, BackupPlace), TargetKind::Document, sync, BackupPlace);
  WriteReplacement(copy, bytes.data(), bytes.size());
  FinishReplacement(copy);
}

bool StageForeignRulesCopy(Replacement& copy, const std::string& name, const OldFile& old, const TablesImage& stored,
                           bool sync) {
  if (!old.regular || old.bytes == RulesText(stored) || InKeptCopy(name, old.bytes)) return false;
  StageKeptCopy(copy, name, old.bytes, sync);
  return true;
}
