// The yardstick for the editor's window: a bare SDL2 program that renders a changing
// 320x200 texture into the largest centred 4:3 rectangle of its window through SDL's
// default renderer, a given number of times a second, until its window is closed or it
// is ended.
// Usage: sdl_reference [renders per second, default 10] [width height, default 960 720]
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  int rate = argc > 1 ? std::atoi(argv[1]) : 10;
  int width = argc > 3 ? std::atoi(argv[2]) : 960, height = argc > 3 ? std::atoi(argv[3]) : 720;
  if (rate <= 0 || width <= 0 || height <= 0) return 2;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Varnok - reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200)
               : nullptr;
  if (!texture) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  std::vector<uint32_t> pixels(320 * 200);
  Uint64 period = SDL_GetPerformanceFrequency() / rate, next = SDL_GetPerformanceCounter();
  for (uint32_t render = 0;; ++render) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) return 0;
    for (int i = 0; i < 320 * 200; ++i) pixels[i] = 0xFF000000u | ((i * 2654435761u + render * 40503u) >> 8);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect picture = w * 3 >= h * 4 ? SDL_Rect{(w - h * 4 / 3) / 2, 0, h * 4 / 3, h}
                                      : SDL_Rect{0, (h - w * 3 / 4) / 2, w, w * 3 / 4};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
    next += period;
    Uint64 now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
  }
}
