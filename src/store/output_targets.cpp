/*
 * Sorts an output path by what already stands there and answers with a ready-made refusal message,
 * or with an empty string when writing may go ahead.
 */
#include "store/output_targets.h"

#include "base/files.h"

std::string OutputRefusal(const std::string& path, const std::string& programFile) {
  constexpr const char* place = "WriteRules";
  const std::string cannot = "cannot write " + path + ": ";
  switch (KindOfPath(path, place)) {
    case PathKind::Missing: return "";
    case PathKind::Regular: break;
    case PathKind::Directory: return cannot + "it is a directory";
    case PathKind::Link: return cannot + "it is a symbolic link (name the file it points to)";
    case PathKind::Other: return cannot + "it is not a regular file";
  }
  // Only an existing regular file gets this far; every other listed kind has returned above.
  if (SameFile(path, programFile, place))
    return cannot + "it is the editor's own program file, which holds its tables";
  return "";
}
