/*
 * Button and keyboard reads go to one InputEvents model, while dropped paths wait in a queue
 * beside it. As UpdateInput runs first, even a flush or a forget covers input that arrived just
 * before it.
 */
#include "platform/input_backend.h"

#include <utility>

bool InputBackend::ButtonDown() {
  UpdateInput();
  return input_.ButtonDown();
}

uint32_t InputBackend::ButtonPresses() {
  UpdateInput();
  return input_.Presses();
}

uint8_t InputBackend::ReadScanCode() {
  UpdateInput();
  return input_.ScanCode();
}

bool InputBackend::ReadKey(uint8_t& code) {
  UpdateInput();
  return input_.NextKey(code);
}

bool InputBackend::KeyWaiting() {
  UpdateInput();
  return input_.KeyWaiting();
}

void InputBackend::FlushKeyboardBuffer() {
  UpdateInput();
  input_.FlushKeyboard();
}

void InputBackend::ForgetClicks() {
  UpdateInput();
  input_.ForgetClicks();
}

void InputBackend::SetMousePosition(int x, int y) {
  // Goes first because it also runs UpdateInput: a pointer move still pending there is applied
  // before the new position, not over it.
  ForgetClicks();
  PlacePointer(x, y);
}

bool InputBackend::TakeDroppedFile(std::string& path) {
  UpdateInput();
  // With nothing waiting, path keeps its old value.
  if (drops_.empty()) return false;
  path = std::move(drops_.front());
  drops_.pop_front();
  return true;
}
