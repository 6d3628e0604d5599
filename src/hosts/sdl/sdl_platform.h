// The SDL2 host of the platform services (the real program's window).
#pragma once

#include <memory>

#include "hosts/core/host_core.h"

// The methods run on the thread that owns the window; waits go through SleepUntil, which keeps
// handling host events.
class SdlPlatform final : public HostCore {
 public:
  SdlPlatform();
  ~SdlPlatform() override;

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

  void Handle(const SDL_Event& event);
  void Closed();
  void AnswerClose();
  void HandleQueued();

  struct State;
  // StartVideo hands SDL's event watch the address of this State, so it must stay in place while
  // SDL runs.
  std::unique_ptr<State> state_;
};
