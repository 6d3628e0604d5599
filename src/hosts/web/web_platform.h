// The browser host of the platform services: the 320x200 frame on the page's canvas,
// 1:1 (the page scales it), SDL's browser events, the browser's clock and its timers.
#pragma once

#include <functional>
#include <memory>

#include "hosts/core/host_core.h"

class WebPlatform final : public HostCore {
 public:
  WebPlatform();
  ~WebPlatform() override;

  // Run once at the start of every frame, before the dropped files are taken: the page's
  // own requests (its bar) are carried out there, where the editor takes files too.
  void SetFrameStart(std::function<void()> run);

  // The files given to the page (dropped or chosen).
  bool TakeDroppedFile(std::string& path) override;
  // The page's numeric field while a number is typed, so that a touch keyboard opens.
  void SetNumberEntry(bool open) override;
  // The page's own question box.
  Answer AskYesNo(const char* title, const char* text) override;

 private:
  bool StartVideo() override;
  void OpenScreen() override;
  void CloseScreen() override;
  void Pump() override;
  void SleepUntil(int64_t ns) override;
  void Present() override;
  PixelBox PictureArea() override;
  void WarpPointer(int windowX, int windowY) override;
  void ShowTitle(const char* title) override;

  struct State;
  std::unique_ptr<State> state_;
};
