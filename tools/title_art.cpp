// Draws the title picture, 320x200 palette indices row by row, into a raw file.
// The picture is also the backdrop of every editor screen, so the areas under the
// panels stay in the dark part of the grey ramp (a panel shows picture + 64, the red
// ramp), and the columns beside them stay light for the dark selection arrows.
//   title_art <indices.raw>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
constexpr int Width = 320;
constexpr int Height = 200;

// Palette entries the picture draws with.
enum : uint8_t {
  Black = 0,
  White = 31,
  YellowDark = 52,
  Yellow = 60,
  YellowBright = 63,
  RedDark = 66,
  Red = 80,
  GreenBright = 35,
  Green = 36,
};
constexpr uint8_t Grey(int level) { return static_cast<uint8_t>(level); }  // 0..31

struct Rect {
  int x1, y1, x2, y2;  // inclusive
};

// What the editor screens cover: panels as drawn (x1..x2+4) and the number prompt.
constexpr Rect PanelAreas[] = {
    {20, 30, 66, 70},     // category menu
    {70, 30, 134, 182},   // object list
    {140, 30, 314, 182},  // property page
    {192, 185, 234, 197}, {252, 185, 274, 197}, {292, 185, 314, 197},  // buttons
    {100, 45, 214, 82},   // number prompt
};
// Beside the panels the selection arrows (colour 1) are drawn.
constexpr Rect ArrowAreas[] = {{62, 30, 69, 70}, {132, 30, 139, 182}};
constexpr int DarkestTint = 12;  // highest grey under a panel: white text stays legible

uint8_t Canvas[Height][Width];

void Put(int x, int y, uint8_t c) {
  if (x >= 0 && x < Width && y >= 0 && y < Height) Canvas[y][x] = c;
}
void Fill(Rect r, uint8_t c) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) Put(x, y, c);
}
void Frame(Rect r, uint8_t c) {
  for (int x = r.x1; x <= r.x2; ++x) Put(x, r.y1, c), Put(x, r.y2, c);
  for (int y = r.y1; y <= r.y2; ++y) Put(r.x1, y, c), Put(r.x2, y, c);
}
// A raised metal bar: light top-left edge, dark bottom-right edge.
void Bevel(Rect r, uint8_t face, uint8_t light, uint8_t shade) {
  Fill(r, face);
  for (int x = r.x1; x <= r.x2; ++x) Put(x, r.y1, light), Put(x, r.y2, shade);
  for (int y = r.y1; y <= r.y2; ++y) Put(r.x1, y, light), Put(r.x2, y, shade);
}
void Line(int x0, int y0, int x1, int y1, uint8_t c) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  for (;;) {
    Put(x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}
void Ring(int cx, int cy, int radius, uint8_t c) {
  for (int y = cy - radius - 1; y <= cy + radius + 1; ++y)
    for (int x = cx - radius - 1; x <= cx + radius + 1; ++x) {
      double d = std::hypot(x - cx, y - cy);
      if (std::fabs(d - radius) < 0.5) Put(x, y, c);
    }
}

// A 5x7 font of the letters the picture writes; '#' is ink.
struct Glyph {
  char code;
  const char* rows[7];
};
constexpr Glyph Font[] = {
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
    {'-', {".....", ".....", ".....", "####.", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph* FindGlyph(char code) {
  for (const Glyph& g : Font)
    if (g.code == code) return &g;
  return nullptr;
}

// Text at (x, y), each font pixel a scale x scale block; returns the width drawn.
int Text(int x, int y, std::string_view text, int scale, uint8_t colour) {
  int start = x;
  for (char ch : text) {
    const Glyph* g = FindGlyph(ch);
    if (g == nullptr) {
      std::fprintf(stderr, "title_art: no glyph for '%c'\n", ch);
      std::exit(1);
    }
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row][col] == '#')
          Fill({x + col * scale, y + row * scale, x + col * scale + scale - 1,
                y + row * scale + scale - 1},
               colour);
    x += 6 * scale;
  }
  return x - start - scale;
}
int TextWidth(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * 6 * scale - scale;
}
// The dark tactical map that fills the screen area: a grid, contour rings and a
// compass rose, all in greys low enough to stay behind the panels' text.
void DrawMap() {
  Fill({0, 28, Width - 1, 183}, Grey(3));
  for (int y = 36; y <= 180; y += 16)
    for (int x = 0; x < Width; ++x) Put(x, y, Grey(5));
  for (int x = 8; x < Width; x += 16)
    for (int y = 29; y <= 182; ++y) Put(x, y, Grey(5));
  // Contours of two hills.
  for (int r = 10; r <= 70; r += 12) Ring(232, 108, r, Grey(7));
  for (int r = 8; r <= 32; r += 12) Ring(96, 150, r, Grey(7));
  // Compass rose over the large hill.
  Line(232, 40, 232, 176, Grey(9));
  Line(164, 108, 300, 108, Grey(9));
  for (int i = 0; i < 4; ++i) {
    double a = i * M_PI / 2;
    int tx = 232 + static_cast<int>(std::lround(28 * std::sin(a)));
    int ty = 108 - static_cast<int>(std::lround(28 * std::cos(a)));
    double b = a + M_PI / 2;
    int wx = static_cast<int>(std::lround(6 * std::sin(b)));
    int wy = static_cast<int>(std::lround(-6 * std::cos(b)));
    Line(232 + wx, 108 + wy, tx, ty, Grey(11));
    Line(232 - wx, 108 - wy, tx, ty, Grey(11));
  }
  // Unit markers: small squares and a route between them.
  const int route[][2] = {{40, 160}, {96, 150}, {150, 128}, {196, 70}, {262, 58}};
  for (size_t i = 0; i + 1 < std::size(route); ++i)
    Line(route[i][0], route[i][1], route[i + 1][0], route[i + 1][1], Grey(9));
  for (const auto& p : route) {
    Frame({p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3}, Grey(11));
    Fill({p[0] - 1, p[1] - 1, p[0] + 1, p[1] + 1}, Grey(8));
  }
}

// Diagonal warning stripes, yellow on black.
void Stripes(Rect r, int phase) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      Put(x, y, ((x + y + phase) / 6) % 2 ? Black : YellowDark + 6);
}

// Lettering for the name: a vertical colour ramp from top to bottom, a dark outline
// and a shadow below right.
void Lettering(int x, int y, std::string_view text, int scale, int topColour, int bottomColour,
               uint8_t outline) {
  static uint8_t mask[Height][Width];
  std::memset(mask, 0, sizeof mask);
  uint8_t saved[Height][Width];
  std::memcpy(saved, Canvas, sizeof Canvas);
  Text(x, y, text, scale, 1);
  const int height = 7 * scale;
  for (int yy = 0; yy < Height; ++yy)
    for (int xx = 0; xx < Width; ++xx) mask[yy][xx] = Canvas[yy][xx] == 1 && saved[yy][xx] != 1;
  std::memcpy(Canvas, saved, sizeof Canvas);
  auto inMask = [&](int xx, int yy) {
    return xx >= 0 && xx < Width && yy >= 0 && yy < Height && mask[yy][xx];
  };
  for (int yy = 0; yy < Height; ++yy)
    for (int xx = 0; xx < Width; ++xx)
      if (inMask(xx - 2, yy - 2) && !inMask(xx, yy)) Put(xx, yy, Black);
  for (int yy = 0; yy < Height; ++yy)
    for (int xx = 0; xx < Width; ++xx) {
      if (inMask(xx, yy)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge = edge || inMask(xx + dx, yy + dy);
      if (edge) Put(xx, yy, outline);
    }
  for (int yy = 0; yy < Height; ++yy)
    for (int xx = 0; xx < Width; ++xx)
      if (inMask(xx, yy)) {
        int step = (yy - y) * (bottomColour - topColour) / (height - 1);
        Put(xx, yy, static_cast<uint8_t>(topColour + step));
      }
}

// A screw head: light rim, dark slot.
void Rivet(int x, int y) {
  Fill({x - 1, y - 1, x + 1, y + 1}, Grey(22));
  Put(x - 1, y - 1, Grey(28));
  Put(x + 1, y + 1, Grey(10));
  Put(x, y, Grey(8));
}

void DrawTitleBand() {
  // Top band: brushed metal with the name.
  for (int y = 0; y <= 27; ++y) Fill({0, y, Width - 1, y}, Grey(y < 2 ? 20 : 16 - y / 4));
  Fill({0, 27, Width - 1, 27}, YellowBright);
  Fill({0, 28, Width - 1, 28}, Red);
  for (int x : {5, 314}) Rivet(x, 6), Rivet(x, 21);
  const char* name = "Varnok";
  const char* kind = " - editor";
  int total = TextWidth(name, 3) + 6 + TextWidth(kind, 2);
  int x = (Width - total) / 2;
  Lettering(x, 3, name, 3, YellowBright, YellowDark + 5, RedDark + 8);
  Lettering(x + TextWidth(name, 3) + 6, 9, kind, 2, White, Grey(22), Black);
}

void DrawFrameBars() {
  // Left rail with stripes, the light columns between the screens, the bottom band.
  Stripes({0, 29, 15, 183}, 0);
  Bevel({16, 29, 19, 183}, Grey(24), Grey(28), Grey(16));
  Bevel({67, 29, 69, 183}, Grey(24), Grey(28), Grey(16));
  Bevel({135, 29, 139, 183}, Grey(24), Grey(28), Grey(16));
  Bevel({315, 29, 319, 183}, Grey(24), Grey(28), Grey(16));
  // Where the number prompt crosses the rail it sinks to the darkest tint allowed.
  Bevel({135, 45, 139, 82}, Grey(DarkestTint), Grey(DarkestTint), Grey(DarkestTint - 3));
  Fill({20, 71, 66, 74}, Grey(24));
  Fill({20, 71, 66, 71}, Grey(28));
  Fill({20, 74, 66, 74}, Grey(16));

  // Bottom band: metal, a label at the left, dark wells under the buttons.
  for (int y = 184; y < Height; ++y) Fill({0, y, Width - 1, y}, Grey(y == 184 ? 28 : 20));
  Fill({0, 199, Width - 1, 199}, Grey(12));
  Text(8, 188, "UNIT RULES EDITOR", 1, Grey(6));
  Fill({190, 184, Width - 1, 198}, Grey(20));
  for (const Rect& r : {Rect{192, 185, 234, 197}, Rect{252, 185, 274, 197},
                        Rect{292, 185, 314, 197}})
    Fill(r, Grey(4));
  // Status lamps between the buttons.
  Fill({241, 189, 245, 193}, GreenBright);
  Fill({242, 190, 244, 192}, Green);
  Fill({281, 189, 285, 193}, RedDark + 20);
  Fill({282, 190, 284, 192}, Red);
}

// Badge in the free field below the category menu: a tank seen from above.
void DrawBadge() {
  Fill({22, 78, 64, 180}, Grey(6));
  Frame({22, 78, 64, 180}, Grey(14));
  Frame({24, 80, 62, 178}, Grey(10));
  // Tracks, hull, turret, gun.
  Fill({30, 112, 35, 160}, Grey(12));
  Fill({51, 112, 56, 160}, Grey(12));
  for (int y = 114; y <= 158; y += 4) Fill({30, y, 35, y}, Grey(8)), Fill({51, y, 56, y}, Grey(8));
  Fill({36, 116, 50, 156}, Grey(16));
  Fill({38, 128, 48, 146}, Grey(21));
  Frame({38, 128, 48, 146}, Grey(13));
  Fill({42, 92, 44, 128}, Grey(19));
  Fill({41, 90, 45, 92}, Grey(14));
  Text(28, 166, "UNIT", 1, Yellow);
}

bool Inside(const Rect& r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// The rules above, checked on every pixel; the first few faults are named.
int CheckPicture() {
  int faults = 0;
  auto fault = [&](const char* what, int x, int y, int c) {
    if (++faults <= 10) std::fprintf(stderr, "title_art: (%d,%d) %s (entry %d)\n", x, y, what, c);
  };
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      uint8_t c = Canvas[y][x];
      bool underPanel = false;
      for (const Rect& r : PanelAreas) underPanel = underPanel || Inside(r, x, y);
      if (c == 37 || (c >= 40 && c <= 43)) fault("uses an entry the pointer cycles", x, y, c);
      if (underPanel && c > DarkestTint) fault("under a panel is too light", x, y, c);
      for (const Rect& r : ArrowAreas)
        if (Inside(r, x, y) && !underPanel && c < 16) fault("beside an arrow is too dark", x, y, c);
    }
  if (faults > 10) std::fprintf(stderr, "title_art: %d faults in all\n", faults);
  return faults;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: title_art <indices.raw>\n");
    return 2;
  }
  DrawMap();
  DrawTitleBand();
  DrawFrameBars();
  DrawBadge();
  if (CheckPicture() != 0) return 1;

  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(Canvas, 1, sizeof Canvas, out) != sizeof Canvas ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "title_art: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
