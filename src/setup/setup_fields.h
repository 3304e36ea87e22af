// The fields of the setup screen: what each one is, where it stands, what it
// edits and its help, one row of kSetupFieldTable (setup_fields.cpp) per field.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/setup_file.h"

namespace tarvo {

struct SetupSession;

// In the order Tab visits them, which is the order of the table's rows.
enum class SetupField {
  kBannerTitle,
  kExitCommand,
  kExitPassword,
  kModifyPassword,
  kBlankingMinutes,
  kTimeFormat,
  kDateFormat,
  kReturnToMain,
  kBannerForeground,
  kBannerBackground,
  kDesktopForeground,
  kDesktopBackground,
  kErrorActionForeground,
  kErrorActionBackground,
  kHelpForeground,
  kHelpBackground,
  kMenuForeground,
  kMenuBackground,
  kPasswordForeground,
  kPasswordBackground,
};
// Counted up to the last enumerator: a field added after it moves this too.
constexpr size_t kSetupFieldCount = static_cast<size_t>(SetupField::kPasswordBackground) + 1;

enum class SetupFieldKind {
  kText,      // typed in the field editor
  kPassword,  // typed, upper-cased and never shown in clear
  kChoice,    // rotated through its list with Right and Left
  kColor,     // one colour of the scheme, rotated with Right and Left
};

struct SetupFieldRow;
// A choice field's operation: rotates the stored value one place forward
// (step 1, Right) or back (-1, Left), or with step 0 only shows it.
using RotateChoiceFn = void (*)(SetupSession&, const SetupFieldRow&, int step);

struct SetupHelp {
  const char* title;  // its underline stops at the title's trailing blanks
  std::array<const char*, 3> lines;
};

struct SetupFieldRow {
  SetupField field;
  SetupFieldKind kind;
  int row;
  int label_column;
  std::string_view label;  // as printed, brackets of the value box included
  int value_column;   // where the value (a colour cell: the colour's name) starts
  int width;          // a text field's longest value, else the shown value's width
  std::string SetupRecord::*setting = nullptr;  // text and choice fields
  RotateChoiceFn rotate = nullptr;              // choice fields
  ScreenElement element = ScreenElement::kBanner;   // colour fields
  ColorLayer layer = ColorLayer::kForeground;       // colour fields
  SetupHelp help{};
};

const std::array<SetupFieldRow, kSetupFieldCount>& SetupFieldTable();
const SetupFieldRow& RowOf(SetupField field);

// Text and password fields are typed in the field editor; the others rotate.
bool IsTyped(SetupFieldKind kind);
// The column of the value box's closing bracket; a text field's box keeps one
// cell more than its longest value, for the field editor's cursor.
int BoxEndColumn(const SetupFieldRow& entry);
// The column of the choice marker, right of the box; 0 for a text field.
int MarkerColumn(const SetupFieldRow& entry);
// A colour cell's highest colour: 15 for a foreground, 7 for a background.
int HighestColor(ColorLayer layer);

// Tab and Shift+Tab walk the table in its order, Down and Up the screen's
// columns (the settings, then the foreground cells, then the background cells)
// from top to bottom; every walk wraps around.
SetupField NextField(SetupField field);
SetupField PreviousField(SetupField field);
SetupField FieldBelow(SetupField field);
SetupField FieldAbove(SetupField field);

}  // namespace tarvo
