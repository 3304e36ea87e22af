/*
 * Holds one constant table with a row for each setup field, giving its place on the screen, its
 * setting or colour, and its help, and answers questions about that table. A field's enumerator is
 * its index in the table, which a compile-time check enforces, so lookups need no search. Tab
 * order is the table order itself; the order for Down and Up is sorted from it once, by screen
 * column and then by row. Both orders wrap at their ends. The geometry helpers work out a value
 * box's end and its marker's column from the same rows.
 */
#include "setup/setup_fields.h"

#include <algorithm>

#include "setup/setup_screen.h"

namespace tarvo {
namespace {

using enum SetupField;
using enum SetupFieldKind;

// The settings: label at column 4, value from column 39.
constexpr SetupFieldRow Setting(SetupField field, SetupFieldKind kind, int row, const char* label, int width,
                                 std::string SetupRecord::*setting, RotateChoiceFn rotate, SetupHelp help) {
  // The banner element and foreground layer only fill the row here: ScreenColumnOf looks at the
  // kind before the layer, so a setting is not taken for a colour cell.
  return {field, kind, row, 4, label, 39, width, setting, rotate, ScreenElement::kBanner, ColorLayer::kForeground,
          help};
}

constexpr SetupHelp kColorHelp = {
    "COLOR CHOICES  ",
    {"", "Enables you to customize the look of every type of screen",
     "by selecting colors which are suitable to your taste."}};

// A colour cell on its element's row: the foreground cell owns the row's label,
// the background cell the second box; each shows its colour's name.
constexpr SetupFieldRow Color(SetupField field, int row, int label_column, const char* label, int value_column,
                               ScreenElement element, ColorLayer layer) {
  // Setting and rotation are null because the colour lives in the colour scheme, found by element
  // and layer; check the kind before using either pointer.
  return {field, kColor, row, label_column, label, value_column, 10, nullptr, nullptr, element, layer, kColorHelp};
}

// Ten blanks between the brackets, to match the width of 10 in Color. The box starts at column 52,
// so its value begins at 53, just past the bracket.
constexpr const char* kBox = "[          ]";

// To add a field: give SetupRecord its value and tarvo.cfg its place (the
// member and its row of kSetupRecordFields, both in setup_file.h), add an enumerator to SetupField where Tab
// should reach the field, and a row here at the same place (the compiler checks
// that they agree). A text or password field needs nothing more. A choice field
// names its rotation (setup_screen.cpp), which keeps the value as text in its
// setting. A colour cell names its element and layer; a new ScreenElement also
// needs its cells in the colour scheme, and the compiler then lists what it
// colours (RotateColor).
constexpr std::array<SetupFieldRow, kSetupFieldCount> kSetupFieldTable = {{
    Setting(kBannerTitle, kText, 5, "Menu Banner Title.................[                                    ]", 35,
            &SetupRecord::banner_title, nullptr,
            {"MENU BANNER TITLE",
             {"Type in text for a banner which will appear at the  ",
              "top of every menu.  This banner will look similar to",
              "the 'Program Setup' banner at the top of the screen."}}),
    Setting(kExitCommand, kText, 6, "Command to run on 'Exit' program..[              ]", 13,
            &SetupRecord::exit_command, nullptr,
            {"COMMAND TO RUN ON 'EXIT' PROGRAM",
             {"Type in a DOS command or program name which you wish to",
              "run when you exit from TARVO and return to DOS.", ""}}),
    Setting(kExitPassword, kPassword, 7, "'Exit' program password...........[         ]", 8,
            &SetupRecord::exit_password, nullptr,
            {"'EXIT' PROGRAM PASSWORD",
             {"This optional password prevents unauthorized users from ",
              "exiting out of the menu and returning to the DOS prompt,",
              "thus keeping them within the menuing environment.       "}}),
    Setting(kModifyPassword, kPassword, 8, "Password to modify program........[         ]", 8,
            &SetupRecord::modify_password, nullptr,
            {"PASSWORD TO MODIFY PROGRAM",
             {"This optional password prevents unauthorized users from   ",
              "changing the program and menu setup screens.  It should   ",
              "always be used when there are program or 'Exit' passwords."}}),
    Setting(kBlankingMinutes, kChoice, 9, "Screen Blanking in Minutes........[   ]", 3,
            &SetupRecord::blanking_minutes, RotateBlanking,
            {"SCREEN BLANKING",
             {"This option will blank your screen if you do not press",
              "a key within the number of minutes that you choose.   ",
              "You can select from 'Off' (No Blanking) to 60 minutes."}}),
    Setting(kTimeFormat, kChoice, 10, "Time Format.......................[           ]", 11,
            &SetupRecord::time_format, RotateTimeFormat,
            {"TIME FORMAT",
             {"Select from among several choices for the time ", "display which appears at the top of the screen.",
              ""}}),
    Setting(kDateFormat, kChoice, 11, "Date Format.......................[                       ]", 23,
            &SetupRecord::date_format, RotateDateFormat,
            {"DATE FORMAT",
             {"Select from among several choices for the date ", "display which appears at the top of the screen.",
              ""}}),
    Setting(kReturnToMain, kChoice, 12, "Return to Main Menu by Default....[   ]", 3,
            &SetupRecord::return_to_main, ToggleReturnToMain,
            {"RETURN TO MAIN MENU BY DEFAULT",
             {"Yes:  Return to the Main Menu when returning from a program.          ",
              " No:  Return to the program sub-menu when returning to the menu.      ",
              "Individual menu items can be changed by using the Menu Changes Editor."}}),
    Color(kBannerForeground, 15, 14, "Banner................[          ]", 37, ScreenElement::kBanner,
          ColorLayer::kForeground),
    Color(kBannerBackground, 15, 52, kBox, 53, ScreenElement::kBanner, ColorLayer::kBackground),
    Color(kDesktopForeground, 16, 14, "Desktop...............[          ]", 37, ScreenElement::kDesktop,
          ColorLayer::kForeground),
    Color(kDesktopBackground, 16, 52, kBox, 53, ScreenElement::kDesktop, ColorLayer::kBackground),
    Color(kErrorActionForeground, 17, 14, "Error/Action Windows..[          ]", 37, ScreenElement::kErrorAction,
          ColorLayer::kForeground),
    Color(kErrorActionBackground, 17, 52, kBox, 53, ScreenElement::kErrorAction, ColorLayer::kBackground),
    Color(kHelpForeground, 18, 14, "Help Windows..........[          ]", 37, ScreenElement::kHelp,
          ColorLayer::kForeground),
    Color(kHelpBackground, 18, 52, kBox, 53, ScreenElement::kHelp, ColorLayer::kBackground),
    Color(kMenuForeground, 19, 14, "Menu Windows..........[          ]", 37, ScreenElement::kMenu,
          ColorLayer::kForeground),
    Color(kMenuBackground, 19, 52, kBox, 53, ScreenElement::kMenu, ColorLayer::kBackground),
    Color(kPasswordForeground, 20, 14, "Password Windows......[          ]", 37, ScreenElement::kPassword,
          ColorLayer::kForeground),
    Color(kPasswordBackground, 20, 52, kBox, 53, ScreenElement::kPassword, ColorLayer::kBackground),
}};

// Compares each row's field with its index. A row left out in the middle shifts the later ones and
// is caught there; one left out at the end leaves a value-initialized row whose field is 0, which
// does not match its index either.
constexpr bool RowsFollowTheEnumeration() {
  for (size_t i = 0; i < kSetupFieldTable.size(); ++i)
    if (static_cast<size_t>(kSetupFieldTable[i].field) != i) return false;
  return true;
}
static_assert(RowsFollowTheEnumeration(), "every SetupField needs its row, at its own place");

// Down and Up walk the screen's columns one after another.
int ScreenColumnOf(const SetupFieldRow& entry) {
  // The kind is decided first, as settings carry a layer too. Settings are column 0, foreground
  // cells 1, background cells 2.
  switch (entry.kind) {
    case kText:
    case kPassword:
    case kChoice: return 0;
    case kColor: break;
  }
  switch (entry.layer) {
    case ColorLayer::kForeground: return 1;
    case ColorLayer::kBackground: return 2;
  }
  return 2;
}

// Built on the first call and kept for the whole run; the table is constant, so the order cannot
// go stale.
const std::array<SetupField, kSetupFieldCount>& ColumnOrder() {
  static const std::array<SetupField, kSetupFieldCount> order = [] {
    std::array<SetupField, kSetupFieldCount> fields{};
    for (size_t i = 0; i < fields.size(); ++i) fields[i] = kSetupFieldTable[i].field;
    std::stable_sort(fields.begin(), fields.end(), [](SetupField a, SetupField b) {
      const SetupFieldRow &x = RowOf(a), &y = RowOf(b);
      const int column_x = ScreenColumnOf(x), column_y = ScreenColumnOf(y);
      // Settings on rows 5 to 12 come first, then the foreground cells on rows 15 to 20, then the
      // background cells on those same rows: kReturnToMain is followed by kBannerForeground, and
      // kPasswordForeground by kBannerBackground.
      return column_x != column_y ? column_x < column_y : x.row < y.row;
    });
    return fields;
  }();
  return order;
}

size_t Wrapped(size_t at, int step) {
  const auto count = static_cast<long>(kSetupFieldCount);
  // The count is added before the second remainder because C++ gives a negative remainder for a
  // negative number. With 20 fields, one back from 0 is -1, which becomes 19; one on from 19 is
  // 20, which becomes 0. The arithmetic is signed so that the -1 can exist.
  return static_cast<size_t>(((static_cast<long>(at) + step) % count + count) % count);
}

SetupField StepInTable(SetupField field, int step) {
  return static_cast<SetupField>(Wrapped(static_cast<size_t>(field), step));
}

SetupField StepInColumns(SetupField field, int step) {
  const auto& order = ColumnOrder();
  const auto at = static_cast<size_t>(std::find(order.begin(), order.end(), field) - order.begin());
  return order[Wrapped(at, step)];
}

}  // namespace

const std::array<SetupFieldRow, kSetupFieldCount>& SetupFieldTable() { return kSetupFieldTable; }

// No range check is made: the value must be one of the table's enumerators. The reference stays
// valid for the whole run.
const SetupFieldRow& RowOf(SetupField field) { return kSetupFieldTable[static_cast<size_t>(field)]; }

bool IsTyped(SetupFieldKind kind) {
  switch (kind) {
    case kText:
    case kPassword: return true;
    case kChoice:
    case kColor: return false;
  }
  return false;
}

// The column of the closing bracket. A typed field's box has one cell more than its width, so the
// exit command gives 39 + 13 + 1 = 53; a choice or colour has none, so screen blanking gives 39 +
// 3 = 42.
int BoxEndColumn(const SetupFieldRow& entry) { return entry.value_column + entry.width + (IsTyped(entry.kind) ? 1 : 0); }

// 0 stands for no marker, since columns count from 1. For screen blanking the marker is at 43,
// right after the bracket.
int MarkerColumn(const SetupFieldRow& entry) { return IsTyped(entry.kind) ? 0 : BoxEndColumn(entry) + 1; }

// The last value RotateColor reaches before it wraps; the lowest is 0 on both layers.
int HighestColor(ColorLayer layer) {
  switch (layer) {
    case ColorLayer::kForeground: return 15;
    case ColorLayer::kBackground: return 7;
  }
  return 7;
}

SetupField NextField(SetupField field) { return StepInTable(field, 1); }
SetupField PreviousField(SetupField field) { return StepInTable(field, -1); }
// Moves down a column, not along the row: from kBannerForeground this gives kDesktopForeground,
// where NextField gives kBannerBackground.
SetupField FieldBelow(SetupField field) { return StepInColumns(field, 1); }
SetupField FieldAbove(SetupField field) { return StepInColumns(field, -1); }

}  // namespace tarvo
