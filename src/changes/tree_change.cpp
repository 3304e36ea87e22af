#include "changes/tree_change.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "changes/tree_replace.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

constexpr std::string_view kJournalHeader = "tarvo tree change 1";
constexpr size_t kLineLimit = 72;  // what the narrowest notice window shows whole

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Fingerprint(std::string_view bytes) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
  return std::to_string(bytes.size()) + "\t" + hex;
}

std::string AsideName(std::string_view name) { return std::string(kAsidePrefix) + std::string(name); }

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

struct Journal {
  bool readable = false;
  std::string what, menu;
  std::string after;  // Fingerprint of the new menu, empty when the file goes
  std::string before;  // Fingerprint of the menu before the change ("none": there was none); empty: not recorded
  bool committed = false;  // the change happened, whatever the menu holds now
  std::optional<std::string> content;  // the new menu's bytes, when recorded
  std::vector<std::pair<std::string, std::string>> asides, renames;
};

std::string JournalText(std::string_view what, std::string_view menu, std::string_view menu_before,
                        std::string_view menu_after,
                        const std::vector<std::pair<std::string, std::string>>& asides,
                        const std::vector<std::pair<std::string, std::string>>& renames, bool committed) {
  std::string text = std::string(kJournalHeader) + "\n";
  text += "what\t" + std::string(what) + "\n";
  text += "menu\t" + std::string(menu) + "\n";
  text += "before\t" + std::string(menu_before) + "\n";
  text += "after\t" + (menu_after.empty() ? std::string("none") : Fingerprint(menu_after)) + "\n";
  // The new menu itself, so that its save within the change need not wait for the disk.
  if (!menu_after.empty()) text += "content\t" + Hex(menu_after) + "\n";
  for (const auto& [name, hidden] : asides) text += "aside\t" + name + "\t" + hidden + "\n";
  for (const auto& [from, to] : renames) text += "rename\t" + from + "\t" + to + "\n";
  if (committed) text += "committed\n";
  return text + "end\n";
}

Journal ParseJournal(std::string_view text) {
  Journal journal;
  bool header = false, ended = false, has_menu = false, has_after = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return journal;  // a journal always ends in a whole line
    const std::vector<std::string> f = JournalFields(text.substr(start, end - start));
    start = end + 1;
    if (!header) {
      if (f.size() != 1 || f[0] != kJournalHeader) return journal;
      header = true;
    } else if (ended) {
      return journal;
    } else if (f[0] == "what" && f.size() == 2) {
      journal.what = f[1];
    } else if (f[0] == "menu" && f.size() == 2 && IsPlainFileName(f[1])) {
      journal.menu = f[1];
      has_menu = true;
    } else if (f[0] == "before" && (f.size() == 3 || (f.size() == 2 && f[1] == "none"))) {
      journal.before = f.size() == 3 ? f[1] + "\t" + f[2] : f[1];
    } else if (f[0] == "after" && f.size() == 2 && f[1] == "none") {
      has_after = true;
    } else if (f[0] == "after" && f.size() == 3) {
      journal.after = f[1] + "\t" + f[2];
      has_after = true;
    } else if ((f[0] == "aside" || f[0] == "rename") && f.size() == 3 && IsPlainFileName(f[1]) &&
               IsPlainFileName(f[2])) {
      (f[0] == "aside" ? journal.asides : journal.renames).emplace_back(f[1], f[2]);
    } else if (f[0] == "content" && f.size() == 2 && FromHex(f[1])) {
      journal.content = FromHex(f[1]);
    } else if (f[0] == "committed" && f.size() == 1) {
      journal.committed = true;
    } else if (f[0] == "end" && f.size() == 1) {
      ended = true;
    } else {
      return journal;
    }
  }
  // The content is the new menu's: its fingerprint is the one recorded.
  const bool content_true = !journal.content || (!journal.after.empty() && Fingerprint(*journal.content) == journal.after);
  journal.readable = ended && has_menu && has_after && content_true;
  return journal;
}

// The menu on disk decides whether the change happened: new, or saved again
// since (neither old nor new: the journal's removal was lost to a power loss
// while a later save of the menu was not).
bool MenuIsNew(FileSystem& files, const Journal& journal) {
  if (journal.committed) return true;
  const auto bytes = files.Read(journal.menu);
  const std::string now = bytes ? Fingerprint(*bytes) : std::string();
  if (journal.after.empty() ? !bytes : now == journal.after) return true;
  if (journal.before.empty()) return false;
  return now != (journal.before == "none" ? std::string() : journal.before);
}

bool Present(FileSystem& files, const std::string& name) { return !files.List(name).empty(); }

// Our temporary files other than the journal and the files a readable journal puts aside.
std::vector<std::string> Leftovers(FileSystem& files, const Journal* journal) {
  std::vector<std::string> found;
  for (const std::string& name : files.ListHidden(kTemporaryPrefix)) {
    // The lock files are never removed: a program holding the lock would go on holding one nobody else sees.
    if (!IsOwnTemporaryFile(name) || name == kTreeChangeJournal || IsTreeLockName(name)) continue;
    // A temporary file its writer still holds is a save going on (of another program), not a leftover.
    if (name.rfind(kAsidePrefix, 0) != 0 && files.LockHolder(name)) continue;
    bool in_journal = false;
    if (journal)
      for (const auto& aside : journal->asides) in_journal = in_journal || aside.second == name;
    if (!in_journal) found.push_back(name);
  }
  if (Present(files, std::string(kProbeName))) found.emplace_back(kProbeName);
  return found;
}

std::string Plural(size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The change's line, with the temporary files' note when it fits.
std::string Line(std::string change, size_t temporaries, std::string_view verb) {
  const std::string note = Plural(temporaries, "temporary file") + " " + std::string(verb);
  if (change.empty()) return note + ".";
  if (temporaries > 0 && change.size() + note.size() + 2 <= kLineLimit) return change + "; " + note + ".";
  return change + ".";
}

std::string WhatOf(const Journal& journal) {
  return journal.what.empty() ? "change of " + journal.menu : journal.what;
}

// A step of the repair that could not be done: the file, and whether it is in
// the way (a file of the name needed exists) or missing.
struct Blocked {
  std::string file;
  bool in_the_way = false;
  std::string why;  // what the file is that the repair does not write (RepairWontWrite), else empty
  bool any() const { return !file.empty(); }
};

void Block(Blocked& blocked, const std::string& file, bool in_the_way, std::string why = "") {
  if (!blocked.any()) blocked = Blocked{file, in_the_way, std::move(why)};
}

bool RenameTarget(const Journal& journal, const std::string& name);

// True when a file the change puts aside is still under its name: the aside
// did not reach the disk (and the name is not yet the moved file's).
bool AsideLost(FileSystem& files, const Journal& journal, const std::string& name, const std::string& hidden) {
  if (Present(files, hidden) || !Present(files, name)) return false;
  for (const auto& [from, to] : journal.renames)
    if (UpperAscii(to) == UpperAscii(name)) return Present(files, from);
  return true;
}

// The menu as the change left it: the journal's content where the save did
// not reach the disk whole (the menu neither old nor new), as a new file under
// the menu's own name (never into a file, never through a symlink). Never once the
// journal says the change happened: the menu may have been saved again since.
FileError PutMenuRight(FileSystem& files, const Journal& journal) {
  if (journal.committed) return FileError::kNone;
  const auto bytes = files.Read(journal.menu);
  if (journal.after.empty()) return bytes ? files.Delete(journal.menu) : FileError::kNone;
  if (bytes && Fingerprint(*bytes) == journal.after) return FileError::kNone;
  return journal.content ? files.ReplaceEntry(journal.menu, *journal.content) : FileError::kNotFound;
}

// Completes the change: every aside and rename made (redone when it did not
// persist), the menu put right, then the files put aside removed, but only
// when nothing stood in the way.
Blocked SettleForward(FileSystem& files, const Journal& journal) {
  Blocked blocked;
  for (const auto& [name, hidden] : journal.asides)
    if (AsideLost(files, journal, name, hidden) && files.Rename(name, hidden) != FileError::kNone)
      Block(blocked, name, false);
  if (blocked.any()) return blocked;
  for (const auto& [from, to] : journal.renames) {
    if (Present(files, to)) continue;
    if (!Present(files, from))
      Block(blocked, to, false);
    else if (files.Rename(from, to) != FileError::kNone)
      Block(blocked, from, false);
  }
  if (blocked.any()) return blocked;
  if (const FileError error = PutMenuRight(files, journal); error != FileError::kNone) {
    Block(blocked, journal.menu, false, RepairWontWrite(error));
    return blocked;
  }
  for (const auto& [name, hidden] : journal.asides)
    if (Present(files, hidden) && files.Delete(hidden) != FileError::kNone) Block(blocked, hidden, false);
  return blocked;
}

bool RenameTarget(const Journal& journal, const std::string& name) {
  for (const auto& rename : journal.renames)
    if (UpperAscii(rename.second) == UpperAscii(name)) return true;
  return false;
}

// False when name is a file the change puts aside and it is not (yet) put aside.
bool AsideDone(FileSystem& files, const Journal& journal, const std::string& name) {
  for (const auto& [aside, hidden] : journal.asides)
    if (UpperAscii(aside) == UpperAscii(name)) return Present(files, hidden);
  return true;
}

// Undoes the change, backwards. A file made since under a name the undoing
// needs is never overwritten: it blocks the undoing, which then does nothing at
// all (act false: only looks for what would block), so that the tree stays as
// the change left it, for a later repair to finish.
Blocked SettleBackward(FileSystem& files, const Journal& journal, bool act) {
  Blocked blocked;
  for (auto it = journal.renames.rbegin(); it != journal.renames.rend(); ++it) {
    const auto& [from, to] = *it;
    const bool old_there = Present(files, from), new_there = Present(files, to);
    if (old_there && new_there) {
      // The new name is still the leftover's, not yet put aside: this rename never happened.
      if (AsideDone(files, journal, to)) Block(blocked, from, true);
    } else if (new_there && act && files.Rename(to, from) != FileError::kNone) {
      Block(blocked, to, false);
    } else if (!old_there && !new_there) {
      Block(blocked, from, false);
    }
  }
  for (auto it = journal.asides.rbegin(); it != journal.asides.rend(); ++it) {
    const auto& [name, hidden] = *it;
    const bool there = Present(files, name), hidden_there = Present(files, hidden);
    // Before the renames are undone a file put aside may still have a moved file under its name.
    const bool taken_by_rename = !act && there && RenameTarget(journal, name) && hidden_there;
    if (!hidden_there) {
      if (!there) Block(blocked, name, false);
    } else if (there && !taken_by_rename) {
      Block(blocked, name, true);
    } else if (act && files.Rename(hidden, name) != FileError::kNone) {
      Block(blocked, hidden, false);
    }
  }
  return blocked;
}

Blocked Undo(FileSystem& files, const Journal& journal) {
  const Blocked blocked = SettleBackward(files, journal, false);
  return blocked.any() ? blocked : SettleBackward(files, journal, true);
}

// --- Only a journal that could have come from our own move or delete is obeyed.

bool IsChoiceLetter(char c) { return c >= 'A' && c <= 'T'; }

// The letters of a menu file's name ("" for the main menu); none when it names no menu that can hold sub-menus.
std::optional<std::string> MenuLetters(std::string_view menu) {
  const std::string upper = UpperAscii(menu);
  if (upper == "MAINMENU.VAR") return std::string();
  if (upper.size() < 5 || upper.size() > 6 || upper.substr(upper.size() - 4) != ".VAR") return std::nullopt;
  const std::string letters = upper.substr(0, upper.size() - 4);
  for (char c : letters)
    if (!IsChoiceLetter(c)) return std::nullopt;
  return letters;
}

// The choice letter of a menu or script of the sub-tree of a choice of the menu with these letters; 0 when not one.
char ChoiceOf(std::string_view name, const std::string& menu_letters) {
  const std::string upper = UpperAscii(name);
  const size_t dot = upper.find('.');
  if (dot == std::string::npos || dot > 3 || dot <= menu_letters.size()) return 0;
  const std::string ext = upper.substr(dot);
  if (ext != ".VAR" && ext != ".SCR") return 0;
  if (upper.compare(0, menu_letters.size(), menu_letters) != 0) return 0;
  for (size_t i = 0; i < dot; ++i)
    if (!IsChoiceLetter(upper[i])) return 0;
  return upper[menu_letters.size()];
}

bool SameButLetter(const std::string& from, const std::string& to, size_t at, char letter) {
  std::string moved = UpperAscii(from);
  moved[at] = letter;
  return moved == UpperAscii(to);
}

bool RenamesTrusted(const Journal& journal, const std::string& letters, char& from, char& to) {
  for (const auto& [old_name, new_name] : journal.renames) {
    const char a = ChoiceOf(old_name, letters), b = ChoiceOf(new_name, letters);
    if (a == 0 || b == 0 || a == b || (from != 0 && (a != from || b != to))) return false;
    if (!SameButLetter(old_name, new_name, letters.size(), b)) return false;
    from = a;
    to = b;
  }
  return true;
}

bool AsidesTrusted(const Journal& journal, const std::string& letters, char& choice) {
  for (const auto& [name, hidden] : journal.asides) {
    if (hidden != std::string(kAsidePrefix) + name) return false;
    const char c = ChoiceOf(name, letters);
    if (journal.renames.empty()) {
      if (c == 0 || (choice != 0 && c != choice)) return false;
      choice = c;
      continue;
    }
    // A move puts aside only leftover files under names its renames take.
    bool taken = false;
    for (const auto& rename : journal.renames) taken = taken || UpperAscii(rename.second) == UpperAscii(name);
    if (!taken) return false;
  }
  return true;
}

// True when every name the journal gives is one our move or delete of one choice of its menu would give.
bool Shaped(const Journal& journal) {
  const auto letters = MenuLetters(journal.menu);
  if (!letters || (journal.asides.empty() && journal.renames.empty())) return false;
  char from = 0, to = 0, removed = 0;
  if (!RenamesTrusted(journal, *letters, from, to) || !AsidesTrusted(journal, *letters, removed)) return false;
  const std::string what = journal.renames.empty()
                               ? std::string("deletion of choice ") + removed + " in " + journal.menu
                               : std::string("move of choice ") + from + " to " + to + " in " + journal.menu;
  return journal.what == what;
}

// Sets the journal aside under a name nothing acts on; the name it got, empty when it could not be moved.
std::string RefuseJournal(FileSystem& files) {
  for (int n = 1; n < 100; ++n) {
    const std::string name = std::string(kRefusedJournal) + (n == 1 ? "" : "." + std::to_string(n));
    const FileError error = files.Rename(kTreeChangeJournal, name);
    if (error == FileError::kNone) return name;
    if (error != FileError::kExists) return "";
  }
  return "";
}

// What the journal there is to a repair run by the running user.
enum class Standing {
  kNone,
  kObeyed,   // sound, and the running user's own: its change is settled
  kOthers,   // sound, but another user's: its change stays unfinished until their repair
  kRefused,  // not one these programs wrote, or not whole: set aside, nothing else touched
  kStuck,    // refused, and the running user cannot set it aside
};

struct JournalLook {
  Standing standing = Standing::kNone;
  bool replace = false;   // an import's replace of the tree
  bool readable = false;  // a whole journal, or not even a file: "not written by these programs", not "unreadable"
  std::string text, what;
  std::string owner;  // when not the running user's
  Journal journal;    // a move's or a delete's
};

JournalLook LookAtJournal(FileSystem& files) {
  JournalLook look;
  const RecordFile record = files.ReadRecord(kTreeChangeJournal, kLargestFileRead + 1);
  if (!record.present) return look;
  look.owner = record.owner;
  // Another user's that this one may not read may well be sound: it is theirs to settle, as a sound one.
  if (record.regular && !record.own && !record.bytes) {
    look.standing = Standing::kOthers;
    look.what = "change of these menus";
    return look;
  }
  if (record.bytes && record.bytes->size() <= kLargestFileRead) look.text = *record.bytes;
  look.replace = IsTreeReplaceJournal(look.text);
  bool sound = false;
  if (look.replace) {
    const auto replace = ParseTreeReplace(look.text);
    sound = replace.has_value();
    look.what = replace ? replace->what : std::string(kTreeReplaceWhat);
  } else {
    look.journal = ParseJournal(look.text);
    sound = look.journal.readable && Shaped(look.journal);
    look.what = WhatOf(look.journal);
  }
  look.readable = !record.regular || look.replace || look.journal.readable;
  if (!sound || !record.regular)
    look.standing = record.movable ? Standing::kRefused : Standing::kStuck;
  else
    look.standing = record.UsersOwn() ? Standing::kObeyed : Standing::kOthers;
  return look;
}

// A sound journal of another user's: whose it is, and how it gets settled (state: "is unfinished", say).
std::string OthersLine(const JournalLook& look, std::string_view state) {
  return "The interrupted " + look.what + " " + std::string(state) + ": user " + look.owner +
         " made it, and only a repair run as " + look.owner + " settles it (tarvo-tree check --repair)";
}

std::string RefusedKind(const JournalLook& look) {
  return look.readable ? "A change record not written by these programs" : "An unreadable change record";
}

// After a journal that cannot be set aside: who can remove it.
std::string StuckAdvice(const JournalLook& look) {
  if (look.owner.empty()) return ", and it cannot be set aside here";
  return ", and this user cannot set it aside: user " + look.owner + " or root can remove it";
}

std::optional<std::string> RepairLocked(FileSystem& files, TreeRepair& repair);

}  // namespace

JournalOutcome RepairOutcome(FileSystem& files) {
  switch (LookAtJournal(files).standing) {
    case Standing::kNone: return JournalOutcome::kNone;
    case Standing::kObeyed: return JournalOutcome::kSettles;
    case Standing::kRefused: return JournalOutcome::kSetsAside;
    case Standing::kOthers:
    case Standing::kStuck: break;
  }
  return JournalOutcome::kLeaves;
}

std::optional<std::string> SoundTreeChange(std::string_view text) {
  const Journal journal = ParseJournal(text);
  if (!journal.readable || !Shaped(journal)) return std::nullopt;
  return journal.what;
}

std::string RepairWontWrite(FileError error) {
  if (error == FileError::kSymlink) return " is a symbolic link, which the repair does not write through";
  if (error == FileError::kChanged) return " is not the file the change wrote, and has other names too";
  return "";
}

std::string ContentFingerprint(std::string_view bytes) { return Fingerprint(bytes); }

std::vector<std::string> JournalFields(std::string_view line) {
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::optional<LockHeld> ChangeInProgress(FileSystem& files) {
  if (!Present(files, std::string(kTreeChangeJournal))) return std::nullopt;
  return files.LockHolder(kTreeLockFile);
}

std::string InProgressLine(long holder) {
  return "A change of these menus is in progress in another program" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
}

std::optional<std::string> FindUnfinishedChange(FileSystem& files) {
  // A journal whose change holds the lock is a change going on, not one cut short.
  if (const auto holder = ChangeInProgress(files)) return InProgressLine(holder->process) + ".";
  const JournalLook look = LookAtJournal(files);
  if (look.standing == Standing::kObeyed && look.replace) return DescribeTreeReplace(look.text) + ".";
  if (look.standing == Standing::kOthers) return OthersLine(look, "is unfinished") + ".";
  const size_t temporaries = Leftovers(files, look.journal.readable ? &look.journal : nullptr).size();
  if (look.standing == Standing::kNone && temporaries == 0) return std::nullopt;
  std::string change;
  const std::string journal(kTreeChangeJournal);
  if (look.standing == Standing::kRefused || look.standing == Standing::kStuck)
    change = look.readable ? "A change record " + journal + " not written by these programs is left"
                           : "An unreadable change record " + journal + " is left";
  if (look.standing == Standing::kStuck) change += StuckAdvice(look);
  if (look.standing == Standing::kObeyed)
    change = "The interrupted " + look.what + " is unfinished (" +
             (MenuIsNew(files, look.journal) ? "to complete" : "to undo") + ")";
  return Line(change, temporaries, "left behind");
}

std::optional<std::string> RepairUnfinishedChange(FileSystem& files) { return SettleTreeChange(files).line; }

TreeRepair SettleTreeChange(FileSystem& files, const TreeLock* held, LeftoverSearch search) {
  // Most starts find nothing to do, and then take no lock (nor make its file).
  if (!Present(files, std::string(kTreeChangeJournal)) &&
      (search == LeftoverSearch::kLater || Leftovers(files, nullptr).empty()))
    return {};
  TreeLock own;
  if (!held || !held->held()) {
    own = TreeLock::Take(files, 0);
    // A change going on is not unfinished; and without the lock nothing may be touched.
    if (!own.held()) return TreeRepair{std::nullopt, false, own.held_by_other(), ""};
  }
  TreeRepair repair;
  repair.line = RepairLocked(files, repair);
  return repair;
}

namespace {

// Renames the journal to a name nothing acts on; the line to tell.
std::string SetJournalAside(FileSystem& files, TreeRepair& repair, const JournalLook& look) {
  const std::string aside = RefuseJournal(files);
  repair.unfinished = aside.empty();
  if (aside.empty()) return RefusedKind(look) + " " + std::string(kTreeChangeJournal) + " could not be set aside" + StuckAdvice(look);
  return RefusedKind(look) + " was set aside as " + aside + "; nothing was changed";
}

// Completes or undoes the move or delete of the running user's own sound journal.
std::string SettleMove(FileSystem& files, TreeRepair& repair, const Journal& journal) {
  const bool forward = MenuIsNew(files, journal);
  const Blocked blocked = forward ? SettleForward(files, journal) : Undo(files, journal);
  if (blocked.any()) {
    repair.unfinished = true;
    if (blocked.in_the_way) repair.in_the_way = blocked.file;
    const std::string shown =
        blocked.file.rfind(kAsidePrefix, 0) == 0 ? blocked.file.substr(kAsidePrefix.size()) : blocked.file;
    const std::string why = blocked.in_the_way     ? " is in the way"
                            : !blocked.why.empty() ? blocked.why
                            : forward              ? " cannot be completed"
                                                   : " cannot be put back";
    return "The interrupted " + WhatOf(journal) + " stays unfinished: " + shown + why;
  }
  if (files.SyncDirectory() == FileError::kNone) files.Delete(kTreeChangeJournal);
  return "The interrupted " + WhatOf(journal) + " was " + (forward ? "completed" : "undone");
}

// The journal's change settled, or the journal refused or left; the line to tell, "" when no journal.
// refused: nothing else may be touched (what the journal names may be anyone's, or its change's).
std::string SettleJournal(FileSystem& files, TreeRepair& repair, Journal& journal, bool& refused) {
  const JournalLook look = LookAtJournal(files);
  if (look.standing == Standing::kNone) return "";
  refused = true;
  switch (look.standing) {
    case Standing::kNone:
    case Standing::kObeyed: break;
    case Standing::kOthers: repair.unfinished = true; return OthersLine(look, "stays unfinished");
    case Standing::kRefused:
    case Standing::kStuck: return SetJournalAside(files, repair, look);
  }
  if (look.replace) {
    // An import's replace of the whole tree has rules of its own.
    const std::string line = RepairTreeReplace(files, look.text, repair.unfinished, repair.in_the_way);
    // While it stays unfinished its hidden files are no leftovers: nothing else is touched.
    refused = repair.unfinished;
    return line;
  }
  refused = false;
  journal = look.journal;
  return SettleMove(files, repair, journal);
}

std::optional<std::string> RepairLocked(FileSystem& files, TreeRepair& repair) {
  Journal journal;
  bool refused = false;
  std::string change = SettleJournal(files, repair, journal, refused);
  // Nothing else is touched beside a journal refused: what it names may be anyone's.
  if (refused) return change + ".";
  size_t removed = 0, restored = 0;
  std::string kept;
  for (const std::string& name : Leftovers(files, repair.unfinished ? &journal : nullptr)) {
    if (name.rfind(kAsidePrefix, 0) == 0) {
      // Put aside by a change whose journal is gone: it goes back under its name unless that is taken.
      const std::string name_before = name.substr(kAsidePrefix.size());
      // Only a file of the running user's own goes back into the tree: what another put there is theirs to settle.
      const RecordFile record = files.ReadRecord(name, 0);
      if (record.UsersOwn() && IsPlainFileName(name_before) && !Present(files, name_before) &&
          files.Rename(name, name_before) == FileError::kNone)
        ++restored;
      else if (kept.empty())
        kept = name + " is kept: " + (!record.regular    ? std::string("it is not a regular file")
                                      : !record.own      ? "it is user " + record.owner + "'s"
                                                         : name_before + " exists");
      continue;
    }
    if (files.Delete(name) == FileError::kNone) ++removed;
  }
  if (change.empty() && restored > 0)
    change = Plural(restored, "file") + " put aside " + (restored == 1 ? "was" : "were") + " put back";
  if (change.empty()) change = kept;
  if (change.empty() && removed == 0) return std::nullopt;
  return Line(change, removed, "removed");
}

}  // namespace

TreeChange::TreeChange(FileSystem& files, std::string what, std::string menu_file, std::string menu_after)
    : files_(&files), what_(std::move(what)), menu_file_(std::move(menu_file)), menu_after_(std::move(menu_after)) {}

void TreeChange::Remove(std::string name) {
  std::string hidden = AsideName(name);
  asides_.emplace_back(std::move(name), std::move(hidden));
}

void TreeChange::Rename(std::string from, std::string to) { renames_.emplace_back(std::move(from), std::move(to)); }

bool TreeChange::Fail(TreeChangeStep step, const std::string& file, size_t asides_done, size_t renames_done) {
  failed_step_ = step;
  failed_file_ = file;
  bool back = true;
  for (size_t i = renames_done; i-- > 0;)
    back = files_->Rename(renames_[i].second, renames_[i].first) == FileError::kNone && back;
  for (size_t i = asides_done; i-- > 0;)
    back = files_->Rename(asides_[i].second, asides_[i].first) == FileError::kNone && back;
  // When something could not be put back, the journal stays: the next start finishes the undoing.
  // Otherwise it goes once the renames back are on disk, never before them.
  if (back && journal_written_ && files_->SyncDirectory() == FileError::kNone) files_->Delete(kTreeChangeJournal);
  journal_written_ = false;
  put_back_ = back;
  lock_.Release();
  return false;
}

bool TreeChange::Commit(const std::function<bool()>& save_menu) {
  return Commit([&save_menu](WriteDurability) { return save_menu(); });
}

bool TreeChange::Commit(const MenuSave& save_menu) {
  failed_step_ = TreeChangeStep::kNone;
  failed_file_.clear();
  put_back_ = true;
  if (asides_.empty() && renames_.empty())
    return save_menu(WriteDurability::kSynced) || Fail(TreeChangeStep::kSave, menu_file_, 0, 0);
  // A write-protected file cannot be removed afterwards; it keeps the change from happening at all.
  for (const auto& aside : asides_)
    if (files_->ReadOnly(aside.first)) return Fail(TreeChangeStep::kPutAside, aside.first, 0, 0);
  if (!lock_.held()) lock_ = TreeLock::Take(*files_, kTreeLockWaitMs);
  if (!lock_.held()) return Fail(TreeChangeStep::kLocked, std::string(kTreeLockFile), 0, 0);
  if (Present(*files_, std::string(kTreeChangeJournal)))
    return Fail(TreeChangeStep::kEarlierUnfinished, std::string(kTreeChangeJournal), 0, 0);
  const auto menu_before = files_->Read(menu_file_);
  before_ = menu_before ? Fingerprint(*menu_before) : "none";
  if (files_->CreateSynced(kTreeChangeJournal, JournalText(what_, menu_file_, before_, menu_after_, asides_, renames_, false)) !=
      FileError::kNone)
    return Fail(TreeChangeStep::kJournal, std::string(kTreeChangeJournal), 0, 0);
  journal_written_ = true;
  const size_t put_aside = files_->RenameEach(asides_);
  if (put_aside < asides_.size()) return Fail(TreeChangeStep::kPutAside, asides_[put_aside].first, put_aside, 0);
  const size_t renamed = files_->RenameEach(renames_);
  if (renamed < renames_.size())
    return Fail(TreeChangeStep::kRename, renames_[renamed].first, asides_.size(), renamed);
  // Neither the renames nor the menu's save wait for the disk: whatever part
  // of them a power loss keeps, the journal (on disk already, with the new
  // menu's bytes) lets the repair finish them, or undo them while the menu is
  // still the old one.
  if (!save_menu(WriteDurability::kDeferred))
    return Fail(TreeChangeStep::kSave, menu_file_, asides_.size(), renames_.size());
  pending_ = true;
  finish_stage_ = FinishStage::kMakeDurable;
  removed_ = 0;
  all_removed_ = true;
  return true;
}

bool TreeChange::FinishStep(std::chrono::steady_clock::duration budget) {
  if (!pending_) return false;
  switch (finish_stage_) {
    case FinishStage::kMakeDurable: {
      // The menu's bytes and every name of the change reach the disk before
      // anything put aside goes: a file removed can no longer be put back.
      const bool menu_synced = menu_after_.empty() || files_->SyncFile(menu_file_) == FileError::kNone;
      if (!menu_synced || files_->SyncDirectory() != FileError::kNone) return Abandon();
      finish_stage_ = FinishStage::kRemove;
      return true;
    }
    case FinishStage::kRemove: {
      const auto until = std::chrono::steady_clock::now() + budget;
      do {
        if (removed_ == asides_.size()) {
          finish_stage_ = FinishStage::kForget;
          return true;
        }
        all_removed_ = files_->Delete(asides_[removed_++].second) == FileError::kNone && all_removed_;
      } while (std::chrono::steady_clock::now() < until);
      return true;
    }
    case FinishStage::kForget:
      break;
  }
  pending_ = false;
  // The journal goes last, once the removals are on disk: files put aside never
  // outlive it. With nothing put aside the names are on disk already.
  if (all_removed_ && (removed_ == 0 || files_->SyncDirectory() == FileError::kNone)) {
    files_->Delete(kTreeChangeJournal);
    lock_.Release();
    return false;
  }
  // A file put aside that would not go is left to the next start's repair. By
  // then the menu may have been saved again with other changes, so the journal
  // says from now on that the change happened (the menu is on disk whole).
  files_->WriteAtomic(kTreeChangeJournal, JournalText(what_, menu_file_, before_, menu_after_, asides_, renames_, true));
  lock_.Release();
  return false;
}

bool TreeChange::Abandon() {
  // Nothing known durable: the journal stays as it is, and the next start settles the change.
  pending_ = false;
  abandoned_ = true;
  lock_.Release();
  return false;
}

void TreeChange::Finish() {
  while (FinishStep(std::chrono::hours(1))) {
  }
}

}  // namespace tarvo
