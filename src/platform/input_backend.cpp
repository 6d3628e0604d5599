#include "platform/input_backend.h"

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
