// The page around the canvas (page/page.js): its picture, its queues of files and
// requests, its message box and question, downloads and the browser's storage.
#pragma once

#include <cstdint>
#include <string>

// The pointer's own layer on the page: the sprite's 17x17 square, so that its colour
// cycle redraws that square alone.
constexpr int PagePointerSize = 17;

// Copies rows y..y+h-1, columns x..x+w-1 of the 320x200 RGBA picture to the canvas (none
// when w or h is 0), and the 17x17 square at (spriteX, spriteY) to the pointer's layer.
void PagePaint(const uint8_t* rgba, int x, int y, int w, int h, int spriteX, int spriteY);
// The oldest file given to the page (dropped or chosen), as a path in the file system.
bool PageTakeFile(std::string& path);
// The oldest request of the page's bar ("save", "csv", "reset").
bool PageTakeRequest(std::string& request);
// The message box over the canvas; returns when the user has closed it.
void PageShowBox(const char* title, const char* text);
// After a box or question: the key or click that closed it was its own, and keys held on
// the canvas when it opened were let go where the editor does not see it.
void PageBoxClosed();
// A question over the canvas with the buttons yes and no, no the default; true for yes.
bool PageAskYesNo(const char* title, const char* question, const char* yes, const char* no);
// A number is being typed (open) or no longer: the page's numeric field takes the keys,
// so that a touch keyboard opens.
void PageNumberEntry(bool open);
// Offers the file at path to the user as a download named name.
void PageDownload(const char* path, const char* name);
// Writes the program folder to the browser's storage.
void PageStore();
// The editor has ended with this exit code.
void PageEnded(int code);
