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
bool PagedOn(const ListRow& row) { return PressedOn(row) && StepAllowed(); }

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

void HighlightAndSelectObjectRows(const char* const* titles, ListPage page) {
  for (int16_t r = 1; r <= page.rows; ++r)
    if (InObjectRow(r)) DrawText(TextX, 9 * r + 24, 62, titles[r + page.offset]);
  for (int16_t r = 1; r <= page.rows; ++r)
    if (ButtonDown() && InObjectRow(r)) SelectedItem = static_cast<int16_t>(r + page.offset);
}

void CloseList() {
  MenuState = 0;
  SelectedItem = 0;
}

uint8_t PageIndex() { return static_cast<uint8_t>(SelectedItem); }

}  // namespace

void InfantryList() {
  const ListPage page = InfantryPages[0];
  DrawArrowAndPanel(35);
  DrawObjectRows(InfantryTitles, page);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(InfantryTitles, page);

  HighlightRow(BackRow, BackText);
  if (PressedOn(BackRow)) CloseList();

  InfantryPage(PageIndex());
}

void VehicleList() {
  const ListPage page = VehiclePages[VehicleListPage];
  const char* lowerText = VehicleListPage == 0 ? NextText : PreviousText;
  DrawArrowAndPanel(45);
  DrawObjectRows(VehicleTitles, page);
  DrawRow(LowerMore, lowerText);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(VehicleTitles, page);

  HighlightRow(BackRow, BackText);
  HighlightRow(LowerMore, lowerText);
  if (PressedOn(BackRow)) CloseList();
  if (PagedOn(LowerMore)) {
    DelayMs(100);
    VehicleListPage = VehicleListPage == 0 ? 1 : 0;
  }

  VehiclePage(PageIndex());
}

void BuildingList() {
  const ListPage page = BuildingPages[BuildingListPage];
  const char* lowerText = BuildingListPage == 0 ? NextText : PreviousText;
  DrawArrowAndPanel(55);
  DrawObjectRows(BuildingTitles, page);
  if (BuildingListPage == 1) DrawRow(UpperMore, NextText);
  DrawRow(LowerMore, lowerText);
  DrawRow(BackRow, BackText);
  HighlightAndSelectObjectRows(BuildingTitles, page);

  HighlightRow(BackRow, BackText);
  if (PressedOn(BackRow)) CloseList();
  if (BuildingListPage == 1) HighlightRow(UpperMore, NextText);
  HighlightRow(LowerMore, lowerText);
  // Each More press sees the page as the one before it left it: at row 155 both act.
  if (BuildingListPage == 1 && PagedOn(UpperMore)) {
    DelayMs(100);
    BuildingListPage = 2;
  }
  if (PagedOn(LowerMore)) {
    DelayMs(100);
    BuildingListPage = BuildingListPage == 1 ? 0 : 1;
  }

  BuildingPage(PageIndex());
}
