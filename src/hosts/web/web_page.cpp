/*
 * Links the editor with the page's script in both directions. Outward, the Page functions pass
 * pixels, paths and texts to Module.page; a box or question is opened first and then polled, with
 * a sleep between polls so that the browser can run. Inward, files and requests are taken from the
 * page's queues on demand, while VarnokPageKey puts keys straight into SDL's queue, a path that
 * PageBoxClosed also uses for the releases it makes up.
 */
#include "hosts/web/web_page.h"

#include <SDL2/SDL.h>
#include <emscripten.h>

#include <cstring>
#include <vector>

namespace {

// The view covers 320 x 200 x 4 = 256,000 bytes of the program's memory and copies nothing, so it
// shows the frame only while the caller's buffer stays unchanged.
EM_JS(void, JsPaint, (const uint8_t* rgba, int x, int y, int w, int h, int spriteX, int spriteY), {
  Module.page.paint(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x, y, w, h, spriteX, spriteY);
});
EM_JS(int, JsTakeFile, (char* buffer, int size), { return Module.page.takeFile(buffer, size); });
EM_JS(int, JsTakeRequest, (char* buffer, int size), { return Module.page.takeRequest(buffer, size); });
EM_JS(void, JsOpenBox, (const char* title, const char* text), {
  Module.page.openBox(UTF8ToString(title), UTF8ToString(text));
});
EM_JS(int, JsBoxOpen, (), { return Module.page.boxOpen() ? 1 : 0; });
EM_JS(void, JsAsk, (const char* title, const char* question, const char* yes, const char* no), {
  Module.page.ask(UTF8ToString(title), UTF8ToString(question), UTF8ToString(yes), UTF8ToString(no));
});
EM_JS(int, JsAnswer, (), { return Module.page.answer(); });
EM_JS(void, JsNumberEntry, (int open), { Module.page.numberEntry(open !== 0); });
EM_JS(void, JsDownload, (const char* path, const char* name), {
  Module.page.download(UTF8ToString(path), UTF8ToString(name));
});
EM_JS(void, JsStore, (), { Module.page.store(); });
EM_JS(void, JsEnded, (int code), { Module.page.ended(code); });

constexpr int BoxPollMs = 20;

// A queue entry longer than the buffer is asked for again with room for it.
bool TakeText(int (*take)(char*, int), std::string& text) {
  std::vector<char> buffer(1024);
  for (;;) {
    const int length = take(buffer.data(), static_cast<int>(buffer.size()));
    // Negative means that nothing is queued; text keeps what it held.
    if (length < 0) return false;
    // A length of 1,024 counts as too long too: the buffer grows to 1,025 and take is called
    // again, so the page must keep an entry queued until it fits.
    if (static_cast<size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(static_cast<size_t>(length) + 1);
  }
}

// The UTF-8 of one code point; false for none that can be typed.
bool Utf8(int codePoint, char (&text)[SDL_TEXTINPUTEVENT_TEXT_SIZE]) {
  std::memset(text, 0, sizeof text);
  // Unsigned, a negative code point such as -1 becomes 0xFFFFFFFF and fails the range check below.
  const auto c = static_cast<uint32_t>(codePoint);
  if (c == 0 || c > 0x10FFFF) return false;
  if (c < 0x80) {
    text[0] = static_cast<char>(c);
  } else if (c < 0x800) {
    text[0] = static_cast<char>(0xC0 | (c >> 6));
    text[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example 0x20AC gives E2 82 AC; the zeroes set above end the string.
    text[0] = static_cast<char>(0xE0 | (c >> 12));
    text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text[2] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text[0] = static_cast<char>(0xF0 | (c >> 18));
    text[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text[3] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

}  // namespace

// The page's keys that SDL does not see: the numeric field's, and the text of keypad keys,
// whose typing SDL's key handler prevents. They join SDL's queue in the order they came:
// a key's text right behind its key-down, as the browser's own text would.
extern "C" EMSCRIPTEN_KEEPALIVE void VarnokPageKey(int scancode, int down, int codePoint) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // A scancode outside the range, 0 included, sends no key event, but its code point can still go
  // in as text alone.
  if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    event.key.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
  }
  SDL_Event text{};
  if (down && Utf8(codePoint, text.text.text)) {
    text.type = SDL_TEXTINPUT;
    text.text.timestamp = SDL_GetTicks();
    SDL_PushEvent(&text);
  }
}

void PagePaint(const uint8_t* rgba, int x, int y, int w, int h, int spriteX, int spriteY) {
  JsPaint(rgba, x, y, w, h, spriteX, spriteY);
}
bool PageTakeFile(std::string& path) { return TakeText(JsTakeFile, path); }
bool PageTakeRequest(std::string& request) { return TakeText(JsTakeRequest, request); }

void PageShowBox(const char* title, const char* text) {
  // Presses that reach SDL meanwhile stay queued until PageBoxClosed() drops them, so the caller
  // runs that next.
  JsOpenBox(title, text);
  while (JsBoxOpen()) emscripten_sleep(BoxPollMs);
}

void PageBoxClosed() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Pumping first brings waiting input into the queue, where the flushes can find it.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_KEYDOWN);
  SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
  SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
  int count = 0;
  const Uint8* held = SDL_GetKeyboardState(&count);
  // Each key SDL still counts as down gets a key-up, so that none stays held for the editor.
  // Scancode 0 is no key.
  for (int scancode = 1; scancode < count; ++scancode) {
    if (held[scancode]) VarnokPageKey(scancode, 0, 0);
  }
}

bool PageAskYesNo(const char* title, const char* question, const char* yes, const char* no) {
  JsAsk(title, question, yes, no);
  // Below zero the question is still open; 1 is yes and any other answer no.
  int answer;
  while ((answer = JsAnswer()) < 0) emscripten_sleep(BoxPollMs);
  return answer == 1;
}

void PageNumberEntry(bool open) { JsNumberEntry(open ? 1 : 0); }
void PageDownload(const char* path, const char* name) { JsDownload(path, name); }
void PageStore() { JsStore(); }
void PageEnded(int code) { JsEnded(code); }
