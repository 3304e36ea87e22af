// Menu files <name>.VAR: up to twenty fixed 66-byte choice records, and the
// rule that names each menu after the letters of its path.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/record_fields.h"
#include "platform/files/file_system.h"

namespace tarvo {

constexpr size_t kChoiceRecordSize = 66;
constexpr int kChoicesPerMenu = 20;
constexpr size_t kMenuFileBytes = kChoicesPerMenu * kChoiceRecordSize;  // all of a file that counts
constexpr char kScriptMarker = static_cast<char>(175);  // "»"
constexpr std::string_view kMainMenuName = "MAINMENU";
constexpr std::string_view kMenuFileExtension = ".VAR";

// One choice, its eight fields as text. Kind, Return and Drive are one
// character as stored (a blank stays a blank); the others have no surrounding blanks.
// What the choice is (menu, program, script) is read with KindOf, not from the fields.
struct MenuChoice {
  std::string title, kind, return_flag, drive, directory, command, parameter, password;

  // Title, Password or Kind not empty: what F7 and F9 need.
  bool HoldsAnything() const { return !title.empty() || !password.empty() || !kind.empty(); }
  bool operator==(const MenuChoice&) const = default;
};

// The 66-byte choice record, in record order. A record whose Title is blank is
// an empty choice; the program fields are blank in a menu choice's record.
inline constexpr std::array<RecordField<MenuChoice>, 8> kChoiceRecordFields = {{
    {"title", 0, 25, &MenuChoice::title, FieldText::kTrimmed},
    {"kind", 25, 1, &MenuChoice::kind, FieldText::kAsStored},
    {"return", 26, 1, &MenuChoice::return_flag, FieldText::kAsStored, FieldUse::kProgram},
    {"drive", 27, 1, &MenuChoice::drive, FieldText::kAsStored, FieldUse::kProgram},
    {"directory", 28, 18, &MenuChoice::directory, FieldText::kTrimmed, FieldUse::kProgram},
    {"command", 46, 11, &MenuChoice::command, FieldText::kTrimmed, FieldUse::kProgram},
    {"parameter", 57, 1, &MenuChoice::parameter, FieldText::kTrimmed, FieldUse::kProgram},
    {"password", 58, 8, &MenuChoice::password, FieldText::kTrimmed},
}};
static_assert(FieldsFollowEachOther(kChoiceRecordFields) && RecordSize(kChoiceRecordFields) == kChoiceRecordSize);
// The Title and Drive fields by name, for the rules that look at them in the bytes.
inline constexpr const RecordField<MenuChoice>& kTitleField = kChoiceRecordFields[0];
inline constexpr const RecordField<MenuChoice>& kKindField = kChoiceRecordFields[1];
inline constexpr const RecordField<MenuChoice>& kDriveField = kChoiceRecordFields[3];
inline constexpr const RecordField<MenuChoice>& kDirectoryField = kChoiceRecordFields[4];
// A script choice's Directory: the marker all through.
constexpr size_t kDirectoryMarkers = 18;

// What a choice does when the shell runs it.
//
// To add a kind: name it here; say in KindOf (menu_file.cpp) how a record shows
// it and in SetKind how it is stored; the record layout stays, a kind lives in
// the Kind and Drive bytes. Every switch over ChoiceKind has no default, so the
// build then names each place that must say what the new kind does: SetKind,
// HasFilesBelow and StoresProgramFields below, the menu screen's row and cursor
// (DrawProgramColumns, PlaceCursor), F3 (OpenChoice), the shell (ActionOf),
// the tree tool's listing (KindName) and its tree file's word (KindWord).
// The few places that ask about one kind alone (`KindOf(c) == ChoiceKind::kMenu`)
// are found with grep KindOf; the Kind column offers Menu and Program only.
enum class ChoiceKind {
  kUndecided,  // nothing chosen yet: the Kind field is blank; F3 or the Kind column makes it a program
  kMenu,       // opens a sub-menu: Kind "M"
  kProgram,    // runs its Drive, Directory and Command: Kind "P" (or any other letter)
  kScript,     // runs its script file: a program whose Drive and Directory hold the script marker
};

ChoiceKind KindOf(const MenuChoice& choice);
// Stores the kind in the choice's fields. A script is a program choice: it keeps
// a program letter it has ("M" or none becomes "P"), and its Drive, Directory
// and Command give way to the marker; a program or undecided choice loses the marker.
void SetKind(MenuChoice& choice, ChoiceKind kind);
// F3 gives a choice without a kind letter the program letter "P" (a script's
// marker stays, so it is still a script). True when the letter was missing.
bool GiveProgramLetter(MenuChoice& choice);
// The choice has files below it (its sub-menus, or its script), which follow it
// when it moves and go with it when it is deleted.
bool HasFilesBelow(ChoiceKind kind);
// The record keeps the program fields (Return, Drive, Directory, Command, Parameter).
bool StoresProgramFields(ChoiceKind kind);

using MenuChoices = std::array<MenuChoice, kChoicesPerMenu>;

char ChoiceLetter(int choice);  // 1 -> 'A' ... 20 -> 'T'

// The fields of one 66-byte record as the readers take them, whatever its Title holds.
MenuChoice ChoiceOfRecord(std::string_view record);
// The choices of a menu file's bytes: whole records only, at most twenty; a record
// with a blank Title is an empty choice. count receives the number of titled choices.
MenuChoices ParseMenuFile(std::string_view bytes, int* count = nullptr);
// Records 1 to the last titled choice; empty when no choice has a title (the menu has no file).
std::string PackMenuFile(const MenuChoices& choices);
int CountTitled(const MenuChoices& choices);

std::string MenuFileName(std::string_view menu_name);
// The name of the menu at level from the previous name and the current choice (0: none).
std::string NameForLevel(int level, std::string_view previous_name, int choice);
// The base name of the sub-menu (and script) of a choice of the menu at level.
std::string SubMenuName(int level, std::string_view menu_name, int choice);

// How long the base names below the main menu can be: menus are at most two
// letters deep (a choice of a two-letter menu opens none), scripts three.
constexpr size_t kLongestMenuName = 2;
constexpr size_t kLongestScriptName = 3;
// True when stem is base followed by letters A-T only, at most max_length long
// in all: a file of the sub-tree whose base name is base (base itself included).
bool IsSubtreeStem(std::string_view stem, std::string_view base, size_t max_length);

// Writes the menu atomically; a menu without a titled choice has its file deleted.
// False when the write or the deletion failed: the former file is then as it was.
// Deferred: not waiting for the disk, for a save within a tree change whose journal holds the bytes.
bool SaveMenuFile(FileSystem& files, std::string_view menu_name, const MenuChoices& choices,
                  WriteDurability durability = WriteDurability::kSynced);

}  // namespace tarvo
