// The three object lists: rows of display names, paging rows and "  Back ...".
#include "editor/screens.h"

#include "editor/list_pages.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/press_pacing.h"

namespace {

// A fixed row below the object rows: its text position and its box (62, top, 122, bottom).
struct ListRow {
  int16_t textY;
  int16_t top;
  int16_t bottom;
};

constexpr ListRow UpperMore{154, 146, 156};
constexpr ListRow LowerMore{162, 154, 164};
constexpr ListRow BackRow{170, 162, 172};

constexpr int16_t TextX = 73;
constexpr const char* NextText = "> More ...";
constexpr const char* PreviousText = "< More ...";
constexpr const char* BackText = "  Back ...";

bool InRow(const ListRow& row) { return MouseIn(62, row.top, 122, row.bottom); }
bool PressedOn(const ListRow& row) { return ButtonDown() && InRow(row); }
// A More row turns one page per click; held, it goes on turning after the repeat delay.
bool PagedOn(ScreenState& screens, const ListRow& row) { return PressedOn(row) && screens.press.StepAllowed(); }

void DrawRow(const ListRow& row, const char* text) { DrawText(TextX, row.textY, 31, text); }
void HighlightRow(const ListRow& row, const char* text) {
  if (InRow(row)) DrawText(TextX, row.textY, 62, text);
}

// Row r's text is at 9r + 24; its box starts 8 above it, as the pointer's centre lies 8 below MouseY.
bool InObjectRow(int16_t r) { return MouseIn(62, 9 * r + 16, 122, 9 * r + 24); }

// Steps shared by every list: the arrow at the open category and the panel, and the
// object rows drawn, then (after the caller's fixed rows) highlighted and selected.
void DrawArrowAndPanel(int16_t cy) {
  DrawGlyph(66, cy, '>', 1);
  DrawGlyph(62, cy + 1, '-', 1);
  DrawGlyph(65, cy + 1, '-', 1);
  DrawPanel(70, 30, 130, 182, BackBuffer);
}

void DrawObjectRows(const char* const* titles, ListPage page) {
  for (int16_t r = 1; r <= page.rows; ++r) DrawText(TextX, 9 * r + 24, 31, titles[r + page.offset]);
}

void HighlightAndSelectObjectRows(ScreenState& screens, const char* const* titles, ListPage page) {
  for (int16_t r = 1; r <= page.rows; ++r)
    if (InObjectRow(r)) DrawText(TextX, 9 * r + 24, 62, titles[r + page.offset]);
  for (int16_t r = 1; r <= page.rows; ++r)
    if (ButtonDown() && InObjectRow(r)) screens.SelectedItem = static_cast<int16_t>(r + page.offset);
}

void CloseList(ScreenState& screens) {
  screens.MenuState = 0;
  screens.SelectedItem = 0;
}

uint8_t PageIndex(const ScreenState& screens) { return static_cast<uint8_t>(screens.SelectedItem); }

}  // namespace

void InfantryList(ScreenState& screens) {
  const ListPage page = InfantryPages[0];
  DrawArrowAndPanel(35);
  DrawObjectRows(InfantryTitles, page);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(screens, InfantryTitles, page);

  HighlightRow(BackRow, BackText);
  if (PressedOn(BackRow)) CloseList(screens);

  InfantryPage(screens, PageIndex(screens));
}

void VehicleList(ScreenState& screens) {
  const ListPage page = VehiclePages[screens.VehicleListPage];
  const char* lowerText = screens.VehicleListPage == 0 ? NextText : PreviousText;
  DrawArrowAndPanel(45);
  DrawObjectRows(VehicleTitles, page);
  DrawRow(LowerMore, lowerText);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(screens, VehicleTitles, page);

  HighlightRow(BackRow, BackText);
  HighlightRow(LowerMore, lowerText);
  if (PressedOn(BackRow)) CloseList(screens);
  if (PagedOn(screens, LowerMore)) {
    DelayMs(100);
    screens.VehicleListPage = screens.VehicleListPage == 0 ? 1 : 0;
  }

  VehiclePage(screens, PageIndex(screens));
}

void BuildingList(ScreenState& screens) {
  const ListPage page = BuildingPages[screens.BuildingListPage];
  const char* lowerText = screens.BuildingListPage == 0 ? NextText : PreviousText;
  DrawArrowAndPanel(55);
  DrawObjectRows(BuildingTitles, page);
  if (screens.BuildingListPage == 1) DrawRow(UpperMore, NextText);
  DrawRow(LowerMore, lowerText);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(screens, BuildingTitles, page);

  HighlightRow(BackRow, BackText);
  if (PressedOn(BackRow)) CloseList(screens);
  if (screens.BuildingListPage == 1) HighlightRow(UpperMore, NextText);
  HighlightRow(LowerMore, lowerText);
  // Each More press sees the page as the one before it left it: at row 155 both act.
  if (screens.BuildingListPage == 1 && PagedOn(screens, UpperMore)) {
    DelayMs(100);
    screens.BuildingListPage = 2;
  }
  if (PagedOn(screens, LowerMore)) {
    DelayMs(100);
    screens.BuildingListPage = screens.BuildingListPage == 1 ? 0 : 1;
  }

  BuildingPage(screens, PageIndex(screens));
}
