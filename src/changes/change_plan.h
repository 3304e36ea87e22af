// A change of a menu tree as data: the plan of its steps, which every change
// (a move, a delete, an import's replace, a merge) is written as before its
// first file is touched, and which the one settling routine (settle_plan.h)
// completes or undoes, straight after a failure or at a later start.
//
// The steps, in the order the settling takes them forward (undoing goes backwards):
//   put aside  a file renamed to a hidden name (removed once the change is complete)
//   rename     a file that takes another name
//   create     a file written whole: from a staged file of the change, renamed
//              into place; or (a move's or a delete's menu) from the bytes the
//              journal holds, as a new file under the name
//   rewrite    a file that stays, written in place; its former contents are in
//              the keep file (kTreeKeepFile) at an offset
//   remove     a file that goes without being put aside (a menu left empty)
// What decides whether the change happened, when it was cut short: either the
// contents on disk of one file (a move's or a delete's menu: its former
// contents mean not, anything else that it did), or only the committed line,
// written once every step is on disk (an import's or a merge's replace).
//
// The journal (kTreeChangeJournal) is a text file of lines, fields separated by a TAB:
//   tarvo tree change 2
//   what     <what the change is, for the user: "deletion of choice C in MAINMENU.VAR">
//   decide   menu <file> <size> <hash>             the file whose contents decide, and its former
//                                                  contents (none: there was none; absent: not recorded)
//   decide   committed                             only the committed line decides
//   keep     <size> <hash>                         of the keep file, when the change has one
//   aside    <file> <hidden name>
//   rename   <old name> <new name>
//   create   <file> <size> <hash> staged <staged name>
//   create   <file> <size> <hash> content <the contents, two hex digits a byte>
//   rewrite  <file> <offset> <former size> <hash> <new size> <hash> <device>:<inode>
//   remove   <file>
//   committed                                      only when the change is known to have happened
//   end
// (hash: FNV-1a 64 of the contents, 16 hex digits; device and inode: the file
// the rewrite reached, in decimal, absent when not recorded.) The journals of
// the previous version, "tarvo tree change 1" (a move's or a delete's) and
// "tarvo tree replace 1" (an import's or a merge's), are read into the same
// plan, so that a change it left unfinished is settled by this one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace tarvo {

inline constexpr std::string_view kChangeHeader = "tarvo tree change 2";
inline constexpr std::string_view kTreeChangeV1Header = "tarvo tree change 1";
inline constexpr std::string_view kTreeReplaceHeader = "tarvo tree replace 1";

// What the user is told a replace's change is: an import, a merge, a tarvo-tree
// move or copy, an undo or a redo.
inline constexpr std::string_view kTreeReplaceWhat = "import of a menu tree";
inline constexpr std::string_view kTreeMergeWhat = "merge of a menu tree";
inline constexpr std::string_view kTreeMoveWhat = "move of a choice to another menu";
inline constexpr std::string_view kTreeCopyWhat = "copy of a choice to another menu";
inline constexpr std::string_view kTreeUndoWhat = "undo of a change of these menus";
inline constexpr std::string_view kTreeRedoWhat = "redo of a change of these menus";
// Every one of them: a replace journal telling any other is not one of ours.
inline constexpr std::array kReplaceWhats{kTreeReplaceWhat, kTreeMergeWhat, kTreeMoveWhat,
                                          kTreeCopyWhat,    kTreeUndoWhat,  kTreeRedoWhat};

enum class StepKind { kPutAside, kRename, kCreate, kRewrite, kRemove };

struct ChangeStep {
  StepKind kind = StepKind::kPutAside;
  std::string file;  // the file the step changes (of a rename: its old name)
  std::string name;  // put aside: the hidden name; rename: the new name; create: the staged name ("": from content)
  std::string before, after;  // fingerprints: rewrite: the former and the new contents; create: the new
  size_t offset = 0;          // rewrite: where the former contents are in the keep file
  std::optional<FileIdentity> identity;  // rewrite: the file it reached, when recorded
  std::optional<std::string> content;    // create without a staged file: the contents, when recorded
  bool operator==(const ChangeStep&) const = default;
};

struct ChangePlan {
  std::string what;
  std::string decided_by;  // the file whose contents decide; empty: only the committed line does
  std::string before;      // decided_by's fingerprint before the change ("none": there was none; "": not recorded)
  std::string keep;        // the keep file's fingerprint; empty: there is none
  std::vector<ChangeStep> steps;
  bool committed = false;
  bool operator==(const ChangePlan&) const = default;
};

// "<size in bytes>\t<FNV-1a 64, 16 hex digits>": what a journal records of a
// file's contents, to tell later whether the file holds them.
std::string ContentFingerprint(std::string_view bytes);
// The size a fingerprint records.
size_t FingerprintSize(const std::string& fingerprint);
// The TAB-separated fields of one journal line.
std::vector<std::string> JournalFields(std::string_view line);

// A step of a kind, of a file (and its other name), with the new contents' fingerprint.
ChangeStep MakeStep(StepKind kind, std::string file, std::string name = "", std::string after = "");

// One step as a line for a person (a test's failure message): "rename\tB.VAR\tC.VAR".
std::string StepLine(const ChangeStep& step);

// The journal's text of a plan (kChangeHeader), and back: none for text that
// is not a whole journal of that format. Names are only checked to be plain
// file names here; whether the repair obeys a plan is PlanTrusted's to say.
std::string WriteJournal(const ChangePlan& plan);
std::optional<ChangePlan> ParseJournal(std::string_view text);
// A journal of the previous version read into a plan: of a move or a delete
// (kTreeChangeV1Header), of an import or a merge (kTreeReplaceHeader).
std::optional<ChangePlan> ReadV1Change(std::string_view text);
std::optional<ChangePlan> ReadV1Replace(std::string_view text);
// Any of the three by its first line.
std::optional<ChangePlan> ReadJournal(std::string_view text);

// The one rule of which plans the repair carries out: one these programs could
// have written. A plan decided by a menu's contents is a move or a delete of
// one choice of that menu, told as such in its what line; one decided by its
// committed line is an import or a merge of tree files (menus, scripts, the
// setup file), each named once, every hidden name the one its file gets.
bool PlanTrusted(const ChangePlan& plan);

// The hidden names a change gives a file it puts aside, and a new file before it is in place.
std::string AsideName(std::string_view name);
std::string StagedName(std::string_view name);
// The name a file is told by: a hidden name's file's own name, any other as it is.
std::string ShownName(const std::string& name);

}  // namespace tarvo
