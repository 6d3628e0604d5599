// Placeholder so that the tree links; replaced by the real implementation.
#include "shell/settings.h"
namespace { std::string Path; }
void SetProgramFile(const std::string& path) { Path = path; }
const std::string& ProgramFile() { return Path; }
std::string ResolveProgramFile(const char* argv0) { return argv0; }
uint32_t ImageEnd() { return 0; }
void LoadSettings() {}
void SaveSettings() {}
