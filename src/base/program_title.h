// The name the editor goes by: its window, its message boxes, its text-screen report.
#pragma once

constexpr const char* ProgramTitle = "Varnok - editor";
// Follows the window's title while the working tables hold what no Save has stored.
constexpr const char* UnsavedMark = " *";
