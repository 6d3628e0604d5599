#include "hosts/web/web_page.h"

#include <emscripten.h>

#include <vector>

namespace {

EM_JS(void, JsPaint, (const uint8_t* rgba, int x, int y, int w, int h), {
  Module.page.paint(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x, y, w, h);
});
EM_JS(int, JsTakeFile, (char* buffer, int size), { return Module.page.takeFile(buffer, size); });
EM_JS(int, JsTakeRequest, (char* buffer, int size), { return Module.page.takeRequest(buffer, size); });
EM_JS(void, JsOpenBox, (const char* title, const char* text), {
  Module.page.openBox(UTF8ToString(title), UTF8ToString(text));
});
EM_JS(int, JsBoxOpen, (), { return Module.page.boxOpen() ? 1 : 0; });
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
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(static_cast<size_t>(length) + 1);
  }
}

}  // namespace

void PagePaint(const uint8_t* rgba, int x, int y, int w, int h) { JsPaint(rgba, x, y, w, h); }
bool PageTakeFile(std::string& path) { return TakeText(JsTakeFile, path); }
bool PageTakeRequest(std::string& request) { return TakeText(JsTakeRequest, request); }

void PageShowBox(const char* title, const char* text) {
  JsOpenBox(title, text);
  while (JsBoxOpen()) emscripten_sleep(BoxPollMs);
}

void PageDownload(const char* path, const char* name) { JsDownload(path, name); }
void PageStore() { JsStore(); }
void PageEnded(int code) { JsEnded(code); }
