/*
 * Draws the frame into the window's own surface and sends the window only the boxes that picture_
 * rewrote. A surface with 32-bit pixels in the expected channel order is drawn in place; for
 * another format the picture is kept in convertPx_ and each box converted from there. A new
 * surface, a resized buffer or a failed update makes the next drawing a whole one.
 */
#include "hosts/sdl/sdl_presenter.h"

void SdlPresenter::Show(SDL_Window* window, const uint8_t* frame, const uint32_t* palette) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  if (surface != surface_) {
    surface_ = surface;
    picture_.ForceWhole();
  }
  bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
  uint32_t* pixels = nullptr;
  int pitchPx = surface->w;
  if (!direct) {
    size_t size = static_cast<size_t>(surface->w) * surface->h;
    if (convertPx_.size() != size) {
      convertPx_.assign(size, 0);
      picture_.ForceWhole();
    }
    pixels = convertPx_.data();
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (direct) {
    pixels = static_cast<uint32_t*>(surface->pixels);
    // The pitch counts bytes, Update counts pixels: 2,624 bytes give 656, which may exceed the
    // width.
    pitchPx = surface->pitch / 4;
  }
  const std::vector<PixelBox>& rewritten = picture_.Update(frame, palette, surface->w, surface->h, pixels, pitchPx);
  rects_.clear();
  for (const PixelBox& box : rewritten) {
    if (!direct) {
      auto* target = static_cast<uint8_t*>(surface->pixels) + box.y * surface->pitch +
                     box.x * surface->format->BytesPerPixel;
      SDL_ConvertPixels(box.w, box.h, SDL_PIXELFORMAT_ARGB8888, convertPx_.data() + box.y * pitchPx + box.x,
                        pitchPx * 4, surface->format->format, target, surface->pitch);
    }
    rects_.push_back({box.x, box.y, box.w, box.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!rects_.empty() && SDL_UpdateWindowSurfaceRects(window, rects_.data(), static_cast<int>(rects_.size())) != 0)
    picture_.ForceWhole();
}
