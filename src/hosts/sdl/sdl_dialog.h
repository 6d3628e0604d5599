// The window system's message box, for the runtime error report.
#pragma once

// Shows text in a modal box with one button; does nothing where no window system answers.
void SdlShowErrorBox(const char* title, const char* text);
