#include "screen/font.h"

#include <cstring>

#include "screen/frames.h"

uint8_t FontTable[256][8][4];

namespace {
// One cell per character code, in the PC code page 437 arrangement. Eight hex digits
// are the cell rows from top to bottom; in each digit bits 8, 4, 2, 1 are columns 1 to 4.
// Codes 33 to 126 keep column 4 and row 8 empty, which spaces the text; the box and
// block shapes above use the whole cell so that they join their neighbours.
constexpr uint32_t FontCells[256] = {
    0x00000000,  //   0 (blank)
    0x00000000,  //   1 control code
    0x00000000,  //   2 control code
    0x00000000,  //   3 control code
    0x00000000,  //   4 control code
    0x00000000,  //   5 control code
    0x00000000,  //   6 control code
    0x00000000,  //   7 control code
    0x00000000,  //   8 control code
    0x00000000,  //   9 control code
    0x00000000,  //  10 control code
    0x00000000,  //  11 control code
    0x00000000,  //  12 control code
    0x00000000,  //  13 control code
    0x00000000,  //  14 control code
    0x00000000,  //  15 control code
    0x00000000,  //  16 control code
    0x00000000,  //  17 control code
    0x00000000,  //  18 control code
    0x00000000,  //  19 control code
    0x00000000,  //  20 control code
    0x00000000,  //  21 control code
    0x00000000,  //  22 control code
    0x00000000,  //  23 control code
    0x00000000,  //  24 control code
    0x00000000,  //  25 control code
    0x00000000,  //  26 control code
    0x00000000,  //  27 control code
    0x00000000,  //  28 control code
    0x00000000,  //  29 control code
    0x00000000,  //  30 control code
    0x00000000,  //  31 control code
    0x00000000,  //  32 space
    0x4EE40400,  //  33 !
    0xAA000000,  //  34 "
    0xAEAAEA00,  //  35 #
    0x6C46C000,  //  36 $
    0xA2448A00,  //  37 %
    0x04A6A600,  //  38 &
    0x24000000,  //  39 '
    0x24884200,  //  40 (
    0x84224800,  //  41 )
    0x0A4A0000,  //  42 *
    0x04E40000,  //  43 +
    0x00000480,  //  44 ,
    0x00E00000,  //  45 -
    0x00000400,  //  46 .
    0x22448800,  //  47 /
    0x04AAA400,  //  48 0
    0x04C44E00,  //  49 1
    0x0C248E00,  //  50 2
    0x0C242C00,  //  51 3
    0x08AE2200,  //  52 4
    0x0E8C2C00,  //  53 5
    0x048CA400,  //  54 6
    0x0E244800,  //  55 7
    0x04A4A400,  //  56 8
    0x04A62400,  //  57 9
    0x00400400,  //  58 :
    0x00400480,  //  59 ;
    0x02484200,  //  60 <
    0x00E0E000,  //  61 =
    0x08424800,  //  62 >
    0x4A240400,  //  63 ?
    0x4AAC8600,  //  64 @
    0x04AEAA00,  //  65 A
    0x0CACAC00,  //  66 B
    0x06888600,  //  67 C
    0x0CAAAC00,  //  68 D
    0x0E8C8E00,  //  69 E
    0x0E8C8800,  //  70 F
    0x068AA600,  //  71 G
    0x0AAEAA00,  //  72 H
    0x04444400,  //  73 I
    0x02222480,  //  74 J
    0x0AACAA00,  //  75 K
    0x08888600,  //  76 L
    0x0AEAAA00,  //  77 M
    0x0CAAAA00,  //  78 N
    0x04AAA400,  //  79 O
    0x0CAC8800,  //  80 P
    0x04AAE600,  //  81 Q
    0x0CACAA00,  //  82 R
    0x06842C00,  //  83 S
    0x0E444400,  //  84 T
    0x0AAAA600,  //  85 U
    0x0AAAA400,  //  86 V
    0x0AAAEA00,  //  87 W
    0x0AA4AA00,  //  88 X
    0x0AA44400,  //  89 Y
    0x0E248E00,  //  90 Z
    0xE8888E00,  //  91 [
    0x88442200,  //  92 backslash
    0xE2222E00,  //  93 ]
    0x4A000000,  //  94 ^
    0x00000E00,  //  95 _
    0x42000000,  //  96 `
    0x004AA600,  //  97 a
    0x08CAAC00,  //  98 b
    0x00688600,  //  99 c
    0x026AA600,  // 100 d
    0x006A8600,  // 101 e
    0x048C8800,  // 102 f
    0x006A62C0,  // 103 g
    0x088CAA00,  // 104 h
    0x04044400,  // 105 i
    0x04044480,  // 106 j
    0x08ACAA00,  // 107 k
    0x08888600,  // 108 l
    0x00CEAA00,  // 109 m
    0x00CAAA00,  // 110 n
    0x004AA400,  // 111 o
    0x00CAC880,  // 112 p
    0x006A6220,  // 113 q
    0x00AC8800,  // 114 r
    0x00682E00,  // 115 s
    0x04E44200,  // 116 t
    0x00AAAE00,  // 117 u
    0x00AAA400,  // 118 v
    0x00AAEA00,  // 119 w
    0x00A4AA00,  // 120 x
    0x00AA62C0,  // 121 y
    0x00E28E00,  // 122 z
    0x24484420,  // 123 {
    0x44404440,  // 124 |
    0x84424480,  // 125 }
    0xA4000000,  // 126 ~
    0x004AAE00,  // 127 ⌂
    0x06888648,  // 128 Ç
    0xA0AAAE00,  // 129 ü
    0x246A8600,  // 130 é
    0x4A4AA600,  // 131 â
    0xA04AA600,  // 132 ä
    0x844AA600,  // 133 à
    0x404AA600,  // 134 å
    0x00688648,  // 135 ç
    0x4A6A8600,  // 136 ê
    0xA06A8600,  // 137 ë
    0x846A8600,  // 138 è
    0xA0444400,  // 139 ï
    0x4A044400,  // 140 î
    0x84044400,  // 141 ì
    0xA04AEA00,  // 142 Ä
    0x404AEA00,  // 143 Å
    0x24EC8E00,  // 144 É
    0x006BA700,  // 145 æ
    0x07AFAB00,  // 146 Æ
    0x4A4AA400,  // 147 ô
    0xA04AA400,  // 148 ö
    0x844AA400,  // 149 ò
    0x4AAAAE00,  // 150 û
    0x84AAAE00,  // 151 ù
    0xA0AA62C0,  // 152 ÿ
    0xA0EAAE00,  // 153 Ö
    0xA0AAA600,  // 154 Ü
    0x04E8E400,  // 155 ¢
    0x064E4E00,  // 156 £
    0x0A4E4400,  // 157 ¥
    0x0CACB900,  // 158 ₧
    0x024E4480,  // 159 ƒ
    0x244AA600,  // 160 á
    0x24044400,  // 161 í
    0x244AA400,  // 162 ó
    0x24AAAE00,  // 163 ú
    0x5ACAAA00,  // 164 ñ
    0x50CAAA00,  // 165 Ñ
    0x04A60E00,  // 166 ª
    0x04A40E00,  // 167 º
    0x04048A40,  // 168 ¿
    0x00E80000,  // 169 ⌐
    0x00E20000,  // 170 ¬
    0x89A4B123,  // 171 ½
    0x89A45711,  // 172 ¼
    0x04044440,  // 173 ¡
    0x005A5000,  // 174 «
    0x00A5A000,  // 175 »
    0x82828282,  // 176 ░
    0xA5A5A5A5,  // 177 ▒
    0x7D7D7D7D,  // 178 ▓
    0x44444444,  // 179 │
    0x44C44444,  // 180 ┤
    0x4C4C4444,  // 181 ╡
    0xAAAAAAAA,  // 182 ╢
    0x00EAAAAA,  // 183 ╖
    0x0C4C4444,  // 184 ╕
    0xAA2AAAAA,  // 185 ╣
    0xAAAAAAAA,  // 186 ║
    0x0E2AAAAA,  // 187 ╗
    0xAA2E0000,  // 188 ╝
    0xAAE00000,  // 189 ╜
    0x4C4C0000,  // 190 ╛
    0x00C44444,  // 191 ┐
    0x44700000,  // 192 └
    0x44F00000,  // 193 ┴
    0x00F44444,  // 194 ┬
    0x44744444,  // 195 ├
    0x00F00000,  // 196 ─
    0x44F44444,  // 197 ┼
    0x47474444,  // 198 ╞
    0xAABAAAAA,  // 199 ╟
    0xAB8F0000,  // 200 ╚
    0x0F8BAAAA,  // 201 ╔
    0xAB0F0000,  // 202 ╩
    0x0F0BAAAA,  // 203 ╦
    0xAB8BAAAA,  // 204 ╠
    0x0F0F0000,  // 205 ═
    0xAB0BAAAA,  // 206 ╬
    0x4F0F0000,  // 207 ╧
    0xAAF00000,  // 208 ╨
    0x0F0F4444,  // 209 ╤
    0x00FAAAAA,  // 210 ╥
    0xAAF00000,  // 211 ╙
    0x47470000,  // 212 ╘
    0x07474444,  // 213 ╒
    0x00FAAAAA,  // 214 ╓
    0xAAFAAAAA,  // 215 ╫
    0x4F4F4444,  // 216 ╪
    0x44C00000,  // 217 ┘
    0x00744444,  // 218 ┌
    0xFFFFFFFF,  // 219 █
    0x0000FFFF,  // 220 ▄
    0xCCCCCCCC,  // 221 ▌
    0x33333333,  // 222 ▐
    0xFFFF0000,  // 223 ▀
    0x005AA500,  // 224 α
    0x04ACAC80,  // 225 ß
    0x0E888800,  // 226 Γ
    0x00EAAA00,  // 227 π
    0x0E848E00,  // 228 Σ
    0x007AA400,  // 229 σ
    0x00AAAE80,  // 230 µ
    0x00F44200,  // 231 τ
    0x04EAE400,  // 232 Φ
    0x04AEA400,  // 233 Θ
    0x06996F00,  // 234 Ω
    0x0684AA40,  // 235 δ
    0x00F9F000,  // 236 ∞
    0x004EAE40,  // 237 φ
    0x006C8600,  // 238 ε
    0x004AAA00,  // 239 ∩
    0x0E0E0E00,  // 240 ≡
    0x04E40E00,  // 241 ±
    0x842480E0,  // 242 ≥
    0x248420E0,  // 243 ≤
    0x74444444,  // 244 ⌠
    0x4444444E,  // 245 ⌡
    0x040E0400,  // 246 ÷
    0x05A05A00,  // 247 ≈
    0x4A400000,  // 248 °
    0x00066000,  // 249 ∙
    0x00040000,  // 250 ·
    0x322A4000,  // 251 √
    0xCAA00000,  // 252 ⁿ
    0xC24E0000,  // 253 ²
    0x00666600,  // 254 ■
    0x00000000,  // 255 (blank)
};
void DrawCell(int x, int y, uint8_t code, uint8_t colour) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 8; ++row)
      if (FontTable[code][row][column] != 0) PutPixel(BackBuffer, x + 1 + column, y + 1 + row, colour);
}
}  // namespace

void CutFont() {
  for (int code = 0; code < 256; ++code)
    for (int row = 0; row < 8; ++row) {
      unsigned bits = (FontCells[code] >> (4 * (7 - row))) & 0xF;
      for (int column = 0; column < 4; ++column)
        FontTable[code][row][column] = (bits >> (3 - column)) & 1;
    }
}

void DrawGlyph(int16_t x, int16_t y, uint8_t code, uint8_t colour) { DrawCell(x, y, code, colour); }

void DrawText(int16_t x, int16_t y, uint8_t colour, std::string_view text) {
  // Every character advances 4 columns, spaces and control codes included.
  int at = x;
  for (char c : text) {
    if (c != ' ') DrawCell(at, y, static_cast<uint8_t>(c), colour);
    at += 4;
  }
}
