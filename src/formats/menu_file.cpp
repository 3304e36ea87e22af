/*
 * Converts between the bytes of a menu file and its twenty choices, tells and sets what a choice
 * is, and forms the names of the menus and scripts below it. ParseMenuFile and PackMenuFile walk
 * the same field table, so places and widths agree in both directions. KindOf judges by the Kind
 * and Drive fields alone, and both SetKind and the packing depend on its answer. SaveMenuFile
 * packs first and takes an empty result to mean that the menu has no file.
 */
#include "formats/menu_file.h"

#include "formats/text.h"
#include "platform/dos_names.h"

namespace tarvo {
// Choices count from 1, so 4 gives 'D'. A choice of 0 would give '@', which is why NameForLevel
// asks for choice > 0 first.
char ChoiceLetter(int choice) { return static_cast<char>('A' + choice - 1); }

namespace {

// A Kind of a blank or a control character, as an empty or unwritten record has.
bool KindFieldBlank(const MenuChoice& choice) {
  // The cast keeps bytes above 127 from comparing as negative numbers where char is signed, and so
  // from passing for control characters.
  return choice.kind.empty() || static_cast<unsigned char>(choice.kind[0]) < '!';
}

}  // namespace

ChoiceKind KindOf(const MenuChoice& choice) {
  // A menu's program fields are not stored, so "M" wins over a marker in Drive.
  if (choice.kind == "M") return ChoiceKind::kMenu;
  // Asked before the blank Kind, so that a record with the marker but no letter is still a script.
  if (!choice.drive.empty() && choice.drive[0] == kScriptMarker) return ChoiceKind::kScript;
  if (KindFieldBlank(choice)) return ChoiceKind::kUndecided;
  return ChoiceKind::kProgram;
}

namespace {

// A script is told by the marker in Drive; any other kind has none there.
void DropScriptMarker(MenuChoice& choice) {
  // SetKind must store the new Kind before it calls this: while Kind is still "M", KindOf answers
  // menu and a marker left in Drive would stay.
  if (KindOf(choice) != ChoiceKind::kScript) return;
  choice.drive.clear();
  choice.directory.clear();
}

}  // namespace

void SetKind(MenuChoice& choice, ChoiceKind kind) {
  switch (kind) {
    case ChoiceKind::kUndecided:
      choice.kind.clear();
      DropScriptMarker(choice);
      break;
    case ChoiceKind::kMenu:
      choice.kind = "M";
      break;
    case ChoiceKind::kProgram:
      choice.kind = "P";
      DropScriptMarker(choice);
      break;
    case ChoiceKind::kScript:
      // A script choice is a program choice: its own letter stays.
      if (choice.kind == "M") choice.kind = "P";
      // Fills in "P" only where Kind is blank, so a script made from a choice with another letter
      // keeps that letter.
      GiveProgramLetter(choice);
      choice.drive = std::string(1, kScriptMarker);
      choice.directory = std::string(kDirectoryMarkers, kScriptMarker);
      choice.command.clear();
      break;
  }
}

bool GiveProgramLetter(MenuChoice& choice) {
  if (!KindFieldBlank(choice)) return false;
  choice.kind = "P";
  return true;
}

bool HasFilesBelow(ChoiceKind kind) {
  switch (kind) {
    case ChoiceKind::kMenu:
    case ChoiceKind::kScript: return true;
    case ChoiceKind::kProgram:
    case ChoiceKind::kUndecided: return false;
  }
  return false;
}

bool StoresProgramFields(ChoiceKind kind) {
  switch (kind) {
    case ChoiceKind::kMenu: return false;
    case ChoiceKind::kProgram:
    case ChoiceKind::kScript:
    case ChoiceKind::kUndecided: return true;
  }
  return true;
}

MenuChoice ChoiceOfRecord(std::string_view record) {
  MenuChoice choice;
  for (const RecordField<MenuChoice>& field : kChoiceRecordFields)
    choice.*field.member = ReadFieldText(record, field.offset, field.width, field.text);
  return choice;
}

MenuChoices ParseMenuFile(std::string_view bytes, int* count) {
  MenuChoices choices;
  int titled = 0;
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    // An incomplete record at the end is ignored: 140 bytes hold two records of 66, and the last 8
    // bytes are not read.
    if (bytes.size() < n * kChoiceRecordSize) break;
    std::string_view record = bytes.substr((n - 1) * kChoiceRecordSize, kChoiceRecordSize);
    // A choice's place is its number, so an untitled record leaves its slot empty and the records
    // after it are still read into their own slots.
    MenuChoice& choice = choices[static_cast<size_t>(n - 1)];
    // A title of NUL bytes is as blank as one of blanks: a zero-filled file is no menu of titled blanks.
    if (IsBlankOrNul(record.substr(kTitleField.offset, kTitleField.width))) continue;
    choice = ChoiceOfRecord(record);
    ++titled;
  }
  if (count) *count = titled;
  return choices;
}

int CountTitled(const MenuChoices& choices) {
  int count = 0;
  for (const MenuChoice& choice : choices) count += choice.title.empty() ? 0 : 1;
  return count;
}

// Untitled choices before the last titled one are written as blank records, since a choice's
// number is its place in the file. With titles in choices 1 and 3 only, the result is 198 bytes
// and the middle 66 are blank.
std::string PackMenuFile(const MenuChoices& choices) {
  int last = 0;
  for (int n = 1; n <= kChoicesPerMenu; ++n)
    if (!choices[static_cast<size_t>(n - 1)].title.empty()) last = n;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(last) * kChoiceRecordSize);
  for (int n = 1; n <= last; ++n) {
    const MenuChoice& c = choices[static_cast<size_t>(n - 1)];
    const bool titled = !c.title.empty();
    const bool program_fields = titled && StoresProgramFields(KindOf(c));
    for (const RecordField<MenuChoice>& field : kChoiceRecordFields) {
      const bool stored = field.use == FieldUse::kProgram ? program_fields : titled;
      bytes += PackFieldText(stored ? std::string_view(c.*field.member) : std::string_view{}, field.width, field.text);
    }
  }
  return bytes;
}

std::string MenuFileName(std::string_view menu_name) { return std::string(menu_name) + std::string(kMenuFileExtension); }

// Serves both going down and coming back up the tree. At level 1 a two-letter previous name means
// a return from below, so "DC" gives "D" whatever the choice; from the main menu, choice 4 gives
// "D". Deeper levels append the letter: "D" with choice 3 at level 2 gives "DC".
std::string NameForLevel(int level, std::string_view previous_name, int choice) {
  if (level <= 0) return std::string(kMainMenuName);
  std::string name;
  if (level == 1) {
    if (previous_name.size() == 2)
      name = std::string(previous_name.substr(0, 1));
    else if (choice > 0)
      name = std::string(1, ChoiceLetter(choice));
    else
      name = std::string(previous_name);
  } else {
    name = std::string(previous_name) + (choice > 0 ? std::string(1, ChoiceLetter(choice)) : std::string());
  }
  // A name has as many letters as its level; the cut matters when no choice is given and the
  // previous name is longer, as "DCA" at level 2, which becomes "DC".
  return name.substr(0, static_cast<size_t>(level));
}

std::string SubMenuName(int level, std::string_view menu_name, int choice) {
  return NameForLevel(level + 1, menu_name, choice);
}

bool IsSubtreeStem(std::string_view stem, std::string_view base, size_t max_length) {
  // The length test comes first because substr below throws when its start lies past the end of
  // stem.
  if (stem.size() < base.size() || stem.size() > max_length) return false;
  // The base is compared in upper case on both sides, but the letters after it must already be
  // upper case A-T: with base "D", "dC" belongs to the sub-tree and "Dc" does not.
  if (UpperAscii(stem.substr(0, base.size())) != UpperAscii(base)) return false;
  for (char c : stem.substr(base.size()))
    if (c < 'A' || c > 'T') return false;
  return true;
}

bool SaveMenuFile(FileSystem& files, std::string_view menu_name, const MenuChoices& choices,
                  WriteDurability durability) {
  const std::string name = MenuFileName(menu_name);
  const std::string bytes = PackMenuFile(choices);
  // No choices left: no file, whether there was one or not.
  if (bytes.empty()) {
    const FileError error = files.Delete(name);
    return error == FileError::kNone || error == FileError::kNotFound;
  }
  const FileError error =
      durability == WriteDurability::kSynced ? files.WriteAtomic(name, bytes) : files.WriteDeferred(name, bytes);
  return error == FileError::kNone;
}

}  // namespace tarvo
