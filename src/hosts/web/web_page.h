// The page around the canvas (page/page.js): its picture, its queues of files and
// requests, its message box, downloads and the browser's storage.
#pragma once

#include <cstdint>
#include <string>

// Copies rows y..y+h-1, columns x..x+w-1 of the 320x200 RGBA picture to the canvas.
void PagePaint(const uint8_t* rgba, int x, int y, int w, int h);
// The oldest file given to the page (dropped or chosen), as a path in the file system.
bool PageTakeFile(std::string& path);
// The oldest request of the page's bar ("save", "csv", "reset").
bool PageTakeRequest(std::string& request);
// The message box over the canvas; returns when the user has closed it.
void PageShowBox(const char* title, const char* text);
// Offers the file at path to the user as a download named name.
void PageDownload(const char* path, const char* name);
// Writes the program folder to the browser's storage.
void PageStore();
// The editor has ended with this exit code.
void PageEnded(int code);
