// The three property pages: one mechanism that walks a page's row table.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "editor/list_pages.h"
#include "editor/page_rows.h"
#include "editor/screens.h"
#include "platform/platform.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/press_pacing.h"
#include "screen/prompt.h"

namespace {

constexpr uint8_t TextColour = 31;
constexpr uint8_t HighlightColour = 62;
constexpr uint8_t ValueColour = 21;
constexpr uint8_t UnderlineColour = 23;
constexpr uint8_t ArrowColour = 1;
// Code 196 is a stroke on cell row 3: a run of them underlines a title of up to 20 characters.
constexpr std::string_view Underline = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr int16_t UnlimitedX = 185;  // "unlimited" is wider than a number and starts further left

constexpr const char* BackText = "  Back ...";
constexpr HitBox BackHighlight{132, 162, 192, 172};
constexpr HitBox BackPress{132, 162, 162, 172};

bool PointerIn(const HitBox& box) { return MouseIn(box.x1, box.y1, box.x2, box.y2); }

// The Ammo row shows -1 as "unlimited"; every other value shows as its field kind does.
bool Unlimited(const PageRow& row, int16_t value) { return row.action.kind == Act::AmmoStep && value == -1; }

// The text a row shows for a value; empty where its kind has no text for it.
std::string_view ValueText(const PageRow& row, int16_t value, PageDigits& digits) {
  if (Unlimited(row, value)) return "unlimited";
  return CodecOf(row.kind).pageText(value, digits);
}

void DrawValue(const PageRow& row, const uint8_t* record) {
  int16_t value = ReadField(record, row.field);
  int16_t x = Unlimited(row, value) ? UnlimitedX : row.valueX;
  PageDigits digits;
  DrawText(x, row.y, ValueColour, ValueText(row, value, digits));
}

// Arithmetic on the 16-bit field as the record holds it (wrapping like the field).
int16_t Incremented(int16_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value) + 1); }

void RunAction(ScreenState& screens, const PageRow& row, uint8_t* record) {
  const RowAction& action = row.action;
  int16_t value = ReadField(record, row.field);
  switch (action.kind) {
    case Act::Toggle:
      value = value == 0 ? 1 : 0;
      break;
    case Act::StepToMax:
      value = Incremented(value);
      if (value > action.max) value = 0;
      break;
    case Act::AmmoStep:
      value = Incremented(value);
      if (value > AmmoHighest) value = AmmoLowest;
      if (value == 0) value = 1;
      break;
    case Act::ArmourStep:
      value = Incremented(value);
      if (value == 6) value = 1;
      break;
    case Act::OwnerStep:
      value = static_cast<uint8_t>(value + 1);
      if (value > 2) value = 0;
      break;
    case Act::Prompt: {
      // The prompt re-enters the editor screens (the record is static and stays put) and
      // moves MouseX off every box; the rest of this pass still tests where the press was,
      // so that typing a number cannot also flip a right-column row beside it.
      uint16_t x = MouseX, y = MouseY;
      const auto paintBeneath = [&screens] { CategoryMenu(screens); };
      if (std::optional<int16_t> typed = PromptNumber(PromptText(action), action.range, paintBeneath, screens.press))
        value = *typed;
      MouseX = x;
      MouseY = y;
      break;
    }
  }
  WriteField(record, row.field, value);
}

void BackRow(ScreenState& screens) {
  DrawText(143, 170, TextColour, BackText);
  if (PointerIn(BackHighlight)) DrawText(143, 170, HighlightColour, BackText);
  if (ButtonDown() && PointerIn(BackPress)) screens.SelectedItem = 0;
}

// Rows that share a label are drawn together before any of them is tested.
void ValueRows(ScreenState& screens, std::span<const PageRow> rows, uint8_t* record) {
  for (size_t first = 0; first < rows.size();) {
    size_t end = first + 1;
    while (end < rows.size() && rows[end].secondLine) ++end;
    for (size_t i = first; i < end; ++i) {
      if (!rows[i].secondLine) DrawText(rows[i].labelX, rows[i].y, TextColour, rows[i].label);
      DrawValue(rows[i], record);
    }
    for (size_t i = first; i < end; ++i) {
      const PageRow& row = rows[i];
      if (PointerIn(row.highlight)) DrawText(row.labelX, row.y, HighlightColour, row.label);
      if (ButtonDown() && PointerIn(row.press) && screens.press.StepAllowed()) {
        DelayMs(100);
        RunAction(screens, row, record);
      }
    }
    first = end;
  }
}

// listRow: the object's row in the list shown, 0 when it is not on the list page shown.
void ShowPage(ScreenState& screens, uint8_t* record, std::string_view title, int listRow, const PageRows& page) {
  DrawPanel(140, 30, 310, 182, BackBuffer);
  if (listRow > 0) {
    int16_t y = static_cast<int16_t>(9 * listRow + 24);
    DrawText(136, y, ArrowColour, ">");
    DrawText(135, y + 1, ArrowColour, "-");
    DrawText(132, y + 1, ArrowColour, "-");
  }
  int16_t titleX = static_cast<int16_t>(225 - 2 * title.size());
  DrawText(titleX, 35, TextColour, title);
  DrawText(titleX, 40, UnderlineColour, Underline.substr(0, title.size()));

  if (!page.backAfterRows) BackRow(screens);
  ValueRows(screens, page.rows, record);
  if (page.backAfterRows) BackRow(screens);
}

int ListRow(int index, int16_t listPage, std::span<const ListPage> pages) {
  if (listPage < 0 || static_cast<size_t>(listPage) >= pages.size()) return 0;
  const ListPage& page = pages[listPage];
  return index > page.offset && index <= page.offset + page.rows ? index - page.offset : 0;
}

template <typename Record>
uint8_t* Bytes(Record& record) {
  return reinterpret_cast<uint8_t*>(&record);
}

}  // namespace

// An index outside the category draws nothing, like 0.
void InfantryPage(ScreenState& screens, uint8_t index) {
  if (index == 0 || index > InfantryCount) return;
  ShowPage(screens, Bytes(InfantryTable[index]), InfantryTitles[index], index, InfantryRows);
}

void VehiclePage(ScreenState& screens, uint8_t index) {
  if (index == 0 || index > VehicleCount) return;
  ShowPage(screens, Bytes(VehicleTable[index]), VehicleTitles[index],
           ListRow(index, screens.VehicleListPage, VehiclePages), VehicleRows);
}

void BuildingPage(ScreenState& screens, uint8_t index) {
  if (index == 0 || index > BuildingCount) return;
  ShowPage(screens, Bytes(BuildingTable[index]), BuildingTitles[index],
           ListRow(index, screens.BuildingListPage, BuildingPages), BuildingRows);
}
