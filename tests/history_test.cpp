// The tree's history: every kind of change recorded whole with the files it
// replaced, taken back and put in again exactly (names, bytes, mode, owner,
// group, links), refused where the tree was changed since, bounded, private,
// and whole after a kill at any moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "changes/history.h"
#include "changes/history_undo.h"
#include "changes/tree_change.h"
#include "formats/hand_over.h"
#include "formats/key_file.h"
#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "menuedit/menu_editor.h"
#include "setup/setup_program.h"
#include "setup/setup_session.h"
#include "support/headless_console.h"
#include "support/keys.h"
#include "support/menu_fixture.h"
#include "support/tree_tool_run.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;
constexpr uint8_t kDown = 80, kF3 = 61, kF7 = 65, kF9 = 67;
constexpr unsigned kStranger = 65534;  // another user's files: nobody's

// What a tree's file is: its bytes and identity.
struct Whole {
  std::string bytes;
  unsigned mode, owner, group;
  unsigned long links;
  bool operator==(const Whole&) const = default;
};
using TreeState = std::map<std::string, Whole>;

// Every file of the tree (not what the programs hand each other, nor what is kept beside the tree).
TreeState StateOf(const TempDir& dir) {
  TreeState state;
  for (const std::string& name : dir.Files()) {
    if (name == "TARVO.EXE" || name == kKeyboardFile || name == kHandOverFile) continue;
    struct stat st {};
    EXPECT_EQ(::lstat((dir.path() + "/" + name).c_str(), &st), 0);
    state[name] = {dir.Read(name), static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid, st.st_nlink};
  }
  return state;
}

std::string Describe(const TreeState& state) {
  std::string text;
  for (const auto& [name, f] : state)
    text += name + " " + std::to_string(f.bytes.size()) + "B mode " + std::to_string(f.mode) + " uid " +
            std::to_string(f.owner) + "\n";
  return text;
}

const std::string kScriptDirectory(18, '\xAF');

// A main menu whose C is a menu with sub-menus and scripts below it (one of
// them a stranger's, readable by its owner alone, with a password), D a
// script choice, and the setup.
void WriteTree(TempDir& dir) {
  dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() +
                                ChoiceRecord("Office", 'M') +
                                ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N'));
  dir.Write("C.VAR", ChoiceRecord("Letters", 'M') + ChoiceRecord("Sums", 'M', ' ', ' ', "", "", ' ', "SECRET"));
  dir.Write("CA.VAR", ChoiceRecord("Write", 'P', ' ', 'C', "\\W", "W", 'N'));
  dir.Write("CB.VAR", ChoiceRecord("Add", 'P', ' ', 'C', "\\S", "S", 'N'));
  dir.Write("CA.SCR", "C:\r\ncd \\W\r\n");
  dir.Write("D.SCR", "C:\r\nbackup\r\n");
  dir.Write("tarvo.cfg", PackSetupRecord(SetupRecord{}, DefaultColors(7)));
  const std::string stranger = dir.path() + "/CB.VAR";
  ::chmod(stranger.c_str(), 0600);
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(stranger.c_str(), kStranger, kStranger), 0);
  }
}

void Keys(World& world, const std::vector<Key>& keys) {
  for (const Key& k : keys) world.console.Press(k);
}

// The changes of the table, each made as the user makes it.
void SaveTitle(World& w) {
  Keys(w, {Extended(kDown), Plain('N'), Plain('o'), Plain('t'), Plain('e'), Plain(27), Plain('y')});
  EXPECT_TRUE(RunMenuEditorIn(w));
}
void SaveScript(World& w) {
  Keys(w, {Extended(kDown), Extended(kDown), Extended(kDown), Extended(kF3), Plain('d'), Plain('i'), Plain('r'),
           Plain(27), Plain('Y'), Plain(27)});
  EXPECT_TRUE(RunMenuEditorIn(w));
}
void MoveChoice(World& w) {
  Keys(w, {Extended(kDown), Extended(kDown), Extended(kF7), Plain('B'), Plain(27)});
  EXPECT_TRUE(RunMenuEditorIn(w));
}
void DeleteChoice(World& w) {
  Keys(w, {Extended(kDown), Extended(kDown), Extended(kF9), Plain('y'), Plain(27)});
  EXPECT_TRUE(RunMenuEditorIn(w));
}
void SaveSetup(World& w) {
  SetupSession session(w.platform);
  for (const Key& k : ParseKeys("<Down><Down>qz<Esc>y")) w.console.Press(k);
  w.platform.keyboard.StuffKeys(DecodeKeyBytes("2"));
  StartSetupProgram(session);
  RunSetupScreen(session);
}
// An export of the tree with its choice "Apps" called otherwise.
std::string Renamed(const TempDir& dir) {
  std::string text = Tool(dir.path(), {"export"}).out;
  text.replace(text.find("\"Apps\""), 6, "\"Programs\"");
  return text;
}
void Import(World& w) {
  const ToolRun run = Tool(w.dir.path(), {"import", "--force", "-"}, Renamed(w.dir));
  EXPECT_EQ(run.status, 0) << run.err;
}
void Merge(World& w) {
  TempDir base, theirs;
  EXPECT_EQ(Tool(base.path(), {"import", "-"}, Tool(w.dir.path(), {"export"}).out).status, 0);
  EXPECT_EQ(Tool(theirs.path(), {"import", "-"}, Renamed(w.dir)).status, 0);
  const ToolRun run = Tool(w.dir.path(), {"merge", base.path(), theirs.path()});
  EXPECT_EQ(run.status, 0) << run.err;
}

struct ChangeCase {
  const char* name;
  std::function<void(World&)> make;
  const char* logged;  // what the log's line says of it
};
const std::vector<ChangeCase>& Changes() {
  static const std::vector<ChangeCase> cases = {
      {"a title save", SaveTitle, "tarvo3  saved the main menu"},
      {"a script save", SaveScript, "saved the script of choice D \"Backup\" of the main menu (D.SCR)"},
      {"a setup save", SaveSetup, "tarvo2  saved the setup (tarvo.cfg)"},
      {"a move", MoveChoice, "moved choice C \"Office\" of the main menu to B, with 3 menus and 1 script"},
      {"a delete", DeleteChoice, "deleted choice C \"Office\" of the main menu, with 3 menus and 1 script"},
      {"an import", Import, "tarvo-tree  imported a menu tree: 1 file changed"},
      {"a merge", Merge, "tarvo-tree  merged a menu tree: 1 file changed"},
  };
  return cases;
}

TEST(History, EveryKindOfChangeIsTakenBackAndPutInAgainWhole) {
  for (const ChangeCase& c : Changes()) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    const TreeState before = StateOf(w.dir);
    c.make(w);
    const TreeState after = StateOf(w.dir);
    ASSERT_NE(after, before) << "the change changed nothing";
    const ToolRun log = Tool(w.dir.path(), {"log"});
    EXPECT_NE(log.out.find(c.logged), std::string::npos) << log.out;
    for (int round = 0; round < 2; ++round) {
      const ToolRun undo = Tool(w.dir.path(), {"undo"});
      EXPECT_EQ(undo.status, 0) << undo.err;
      EXPECT_EQ(StateOf(w.dir), before) << Describe(StateOf(w.dir)) << "---\n" << Describe(before);
      const ToolRun redo = Tool(w.dir.path(), {"redo"});
      EXPECT_EQ(redo.status, 0) << redo.err;
      EXPECT_EQ(StateOf(w.dir), after) << Describe(StateOf(w.dir)) << "---\n" << Describe(after);
    }
    EXPECT_EQ(Tool(w.dir.path(), {"redo"}).status, 1) << "nothing is left to put in again";
  }
}

TEST(History, UndoWalksBackAndRedoForward) {
  World w;
  WriteTree(w.dir);
  const TreeState start = StateOf(w.dir);
  SaveTitle(w);
  const TreeState titled = StateOf(w.dir);
  DeleteChoice(w);
  const TreeState deleted = StateOf(w.dir);
  EXPECT_EQ(Tool(w.dir.path(), {"undo"}).status, 0);
  EXPECT_EQ(StateOf(w.dir), titled);
  EXPECT_EQ(Tool(w.dir.path(), {"undo"}).status, 0);
  EXPECT_EQ(StateOf(w.dir), start);
  const ToolRun none = Tool(w.dir.path(), {"undo"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("nothing to undo"), std::string::npos) << none.err;
  EXPECT_EQ(Tool(w.dir.path(), {"redo"}).status, 0);
  EXPECT_EQ(StateOf(w.dir), titled);
  EXPECT_EQ(Tool(w.dir.path(), {"redo"}).status, 0);
  EXPECT_EQ(StateOf(w.dir), deleted);
  const ToolRun log = Tool(w.dir.path(), {"log"});
  EXPECT_EQ(std::count(log.out.begin(), log.out.end(), '\n'), 6) << log.out;
  EXPECT_EQ(log.out.rfind("   6  ", 0), 0u) << "newest first:\n" << log.out;
}

TEST(History, AnUndoOverWhatTheHistoryDoesNotKnowIsRefusedAndWritesNothing) {
  struct Case {
    const char* name;
    const char* file;
    const char* told;
  };
  for (Case c : {Case{"a menu changed by hand", "MAINMENU.VAR", "MAINMENU.VAR was changed since"},
                 Case{"a new file in the way", "CA.VAR", "CA.VAR is in the way"}}) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    DeleteChoice(w);
    w.dir.Write(c.file, "by hand");
    const TreeState by_hand = StateOf(w.dir);
    const ToolRun undo = Tool(w.dir.path(), {"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find(c.told), std::string::npos) << undo.err;
    EXPECT_EQ(StateOf(w.dir), by_hand);
    EXPECT_EQ(ReadHistory(w.files).size(), 1u) << "the refusal is no change";
  }
}

TEST(History, TheLimitDropsTheOldestEntryWhole) {
  World w;
  WriteTree(w.dir);
  EXPECT_EQ(Tool(w.dir.path(), {"log", "--keep=2"}).status, 0);
  const std::string text = Tool(w.dir.path(), {"export"}).out;
  for (const char* title : {"One", "Two", "Three"}) {
    std::string edited = text;
    edited.replace(edited.find("\"Apps\""), 6, std::string("\"") + title + "\"");
    ASSERT_EQ(Tool(w.dir.path(), {"import", "--force", "-"}, edited).status, 0);
  }
  const std::vector<HistoryEntry> kept = ReadHistory(w.files);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].number, 2);
  EXPECT_EQ(kept[1].number, 3);
  // No copy is left of the entry dropped: every one is named by a kept entry, and the entries' files are theirs.
  std::set<std::string> named = {"settings"};
  for (const HistoryEntry& entry : kept) {
    named.insert(entry.stored);
    for (const HistoryFile& f : entry.files) named.insert(f.copy);
  }
  for (const auto& e : fs::directory_iterator(HistoryPath(w.files)))
    EXPECT_TRUE(named.count(e.path().filename().string())) << e.path().filename();
  // The undo is an entry too: the history then holds it and change 3 alone, and change 2 is too old.
  EXPECT_EQ(Tool(w.dir.path(), {"undo"}).status, 0);
  const ToolRun old = Tool(w.dir.path(), {"undo"});
  EXPECT_EQ(old.status, 1);
  EXPECT_NE(old.err.find("too old"), std::string::npos) << old.err;
}

std::vector<std::string> Pending(FileSystem& files) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(HistoryPath(files)))
    if (e.path().filename().string().rfind(".pending-", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

// A save's entry goes into the file made ahead for it, former bytes and all:
// the save waits for no new file. An unused one goes with its program, or
// with the next start when the program was killed.
TEST(History, ASaveWritesItsEntryIntoTheSpareMadeAhead) {
  World w;
  WriteTree(w.dir);
  ASSERT_EQ(WriteHistorySettings(w.files, HistorySettings{}), FileError::kNone);
  const std::string before = w.dir.Read("MAINMENU.VAR");
  HistorySpare spare;
  ASSERT_TRUE(spare.Prepare(w.files));
  EXPECT_FALSE(spare.Prepare(w.files)) << "one ready is enough";
  const std::vector<std::string> made = Pending(w.files);
  ASSERT_EQ(made.size(), 1u);
  HistoryRecord record =
      HistoryRecord::BeginForSave(w.files, &spare, "tarvo3", "saved the main menu", {"MAINMENU.VAR", "changed"});
  EXPECT_EQ(Pending(w.files), made) << "no other file made for the entry";
  ASSERT_TRUE(record.Save(w.files, "MAINMENU.VAR", std::string("changed")));
  record.Seal();
  const std::vector<HistoryEntry> entries = ReadHistory(w.files);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].stored.substr(entries[0].stored.rfind('-', entries[0].stored.rfind('-') - 1)),
            made[0].substr(made[0].rfind('-', made[0].rfind('-') - 1)));
  EXPECT_EQ(std::distance(fs::directory_iterator(HistoryPath(w.files)), fs::directory_iterator()), 2)
      << "the settings and the entry, which holds the former bytes itself";
  const ToolRun undo = Tool(w.dir.path(), {"undo"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), before);
  {
    HistorySpare unused;
    ASSERT_TRUE(unused.Prepare(w.files));
    EXPECT_EQ(Pending(w.files).size(), 1u);
  }
  EXPECT_TRUE(Pending(w.files).empty());
  std::ofstream(HistoryPath(w.files) + "/.pending-1799000000-999999999-1").flush();
  SettleHistory(w.files);
  EXPECT_TRUE(Pending(w.files).empty()) << "a killed program's spare is removed";
}

TEST(History, TurnedOffRecordsNothing) {
  World w;
  WriteTree(w.dir);
  EXPECT_EQ(Tool(w.dir.path(), {"log", "--off"}).status, 0);
  DeleteChoice(w);
  EXPECT_TRUE(ReadHistory(w.files).empty());
  EXPECT_EQ(Tool(w.dir.path(), {"undo"}).status, 1);
}

TEST(History, ACopyIsReadableByNoOneWhoCouldNotReadItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  World w;
  WriteTree(w.dir);
  ::chmod(w.dir.path().c_str(), 0750);
  DeleteChoice(w);
  const std::vector<HistoryEntry> entries = ReadHistory(w.files);
  ASSERT_EQ(entries.size(), 1u);
  struct stat dir {};
  ASSERT_EQ(::stat(HistoryPath(w.files).c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 07777, 0750u) << "no more open than the menu directory";
  bool seen = false;
  for (const HistoryFile& f : entries[0].files) {
    if (f.name != "CB.VAR") continue;
    struct stat st {};
    ASSERT_EQ(::stat((HistoryPath(w.files) + "/" + f.copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, kStranger);
    EXPECT_EQ(st.st_gid, kStranger);
    seen = true;
  }
  EXPECT_TRUE(seen);
  // The log shows no password, as show shows none.
  const ToolRun shown = Tool(w.dir.path(), {"log", "1"});
  EXPECT_EQ(shown.out.find("SECRET"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("removed CB.VAR (0600"), std::string::npos) << shown.out;
}

TEST(History, LogOfOneEntryShowsItsFilesAndTheChangeAsDiffDoes) {
  World w;
  WriteTree(w.dir);
  Import(w);
  const ToolRun shown = Tool(w.dir.path(), {"log", "1"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("  changed MAINMENU.VAR (0644"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("A. Programs: title \"Apps\" -> \"Programs\""), std::string::npos) << shown.out;
  const ToolRun json = Tool(w.dir.path(), {"log", "--json"});
  EXPECT_NE(json.out.find("\"what\": \"imported a menu tree: 1 file changed\""), std::string::npos) << json.out;
  EXPECT_EQ(Tool(w.dir.path(), {"log", "7"}).status, 1);
}

TEST(History, EntriesAndSettingsReadBackAsWritten) {
  HistoryEntry entry;
  entry.time = 1767000000;
  entry.user = "ann";
  entry.program = "tarvo3";
  entry.kind = HistoryKind::kUndo;
  entry.of = 12;
  entry.what = "deleted choice D \"Word Tools\" of the main menu";
  entry.files = {{"D.VAR", "10 00000000000000ff", std::nullopt, {0600, 1000, 100, 2}, ".copy-1-2-3-1", 7, ".D.VAR.gone"},
                 {"MAINMENU.VAR", std::nullopt, "4 0000000000000001", {}, ""}};
  const std::string text = HistoryEntryText(entry);
  entry.text_size = text.size();
  EXPECT_EQ(ParseHistoryEntry(text), entry);
  for (size_t cut : {size_t{0}, text.size() / 2, text.size() - 1})
    EXPECT_FALSE(ParseHistoryEntry(text.substr(0, cut)).has_value()) << cut;
  EXPECT_FALSE(ParseHistoryEntry(text + "more\n").has_value());
  // An entry holding a copy itself: the copy's bytes follow its text.
  entry.files[0].copy = std::string(kOwnCopy);
  const std::string own = HistoryEntryText(entry);
  const std::optional<HistoryEntry> read = ParseHistoryEntry(own + "0123456789");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text_size, own.size());
  EXPECT_EQ(read->files[0].copy, kOwnCopy);
  EXPECT_EQ(read->files[0].offset, 7u);
  const HistorySettings settings{false, 50, 1000};
  EXPECT_EQ(ParseHistorySettings(HistorySettingsText(settings)), settings);
  EXPECT_FALSE(ParseHistorySettings("keep lots\n").has_value());
}

// --- Kills ------------------------------------------------------------------

// The tree of WriteTree with forty more scripts below C, so that a kill may land inside the change.
void WriteLargerTree(TempDir& dir) {
  WriteTree(dir);
  for (char menu : {'A', 'B'})
    for (char letter = 'A'; letter <= 'T'; ++letter)
      dir.Write(std::string("C") + menu + letter + ".SCR", std::string("echo ") + letter + "\r\n");
  dir.Write("TARVO.EXE", "#!/bin/sh\n");
}

// tarvo3 deleting choice C with F9 and Y, in this process, on the directory.
void DeleteWithTarvo3(const std::string& dir) {
  HeadlessConsole console;
  PosixFileSystem files(dir);
  Platform platform(console, files);
  for (const Key& k : {Extended(kDown), Extended(kDown), Extended(kF9), Plain('y'), Plain(27)}) console.Press(k);
  platform.keyboard.StuffKeys(DecodeKeyBytes("3\xAF"));
  RunUntilEnded([&] { RunMenuEditor(platform); });
}

// Runs job in a child, killed after delay_us (or let end when negative); the time it took when it ended.
double InChild(const std::function<void()>& job, int delay_us) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    job();
    _exit(0);
  }
  if (delay_us >= 0) {
    usleep(static_cast<useconds_t>(delay_us));
    kill(child, SIGKILL);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// What the next start does: the engine's repair, then the history's. True
// when the kill had cut a change short: its entry, or its journal, was there.
bool NextStart(const std::string& dir) {
  PosixFileSystem files(dir);
  bool cut_short = files.ReadRecord(kTreeChangeJournal, 0).present;
  if (fs::exists(HistoryPath(files)))
    for (const auto& e : fs::directory_iterator(HistoryPath(files)))
      cut_short = cut_short || e.path().filename().string().rfind(".pending-", 0) == 0;
  SettleTreeAndHistory(files);
  return cut_short;
}

// No entry pending, no copy that no entry names.
void ExpectHistoryClean(const std::string& dir) {
  PosixFileSystem files(dir);
  if (!fs::exists(HistoryPath(files))) return;
  std::set<std::string> named;
  for (const HistoryEntry& entry : ReadHistory(files))
    for (const HistoryFile& f : entry.files) named.insert(f.copy);
  for (const auto& e : fs::directory_iterator(HistoryPath(files))) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.rfind(".pending-", 0), 0u) << name;
    if (name.rfind(".copy-", 0) == 0) {
      EXPECT_TRUE(named.count(name)) << "a copy no entry names: " << name;
    }
  }
}

// An entry left pending by a program that ended is settled by what the tree
// holds; one of a program still running is left alone.
TEST(HistoryKills, APendingEntryIsSettledByTheTreesFiles) {
  struct Case {
    const char* name;
    bool written;  // the change reached the file
    bool running;  // its program is still running
    size_t entries, pending;
  };
  for (Case c : {Case{"the change did not happen", false, false, 0, 0},
                 Case{"the change happened", true, false, 1, 0},
                 Case{"its program still runs", true, true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("MAINMENU.VAR", "before");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixFileSystem files(dir.path());
      // Begun and never sealed: the program stops before it knows how its change went.
      new HistoryRecord(HistoryRecord::Begin(files, "tarvo3", "saved the main menu", {{"MAINMENU.VAR", "after"}}));
      if (c.written) files.WriteAtomic("MAINMENU.VAR", "after");
      if (c.running) pause();
      _exit(0);
    }
    while (!fs::exists(dir.path() + "/" + std::string(kHistoryDirectory)) ||
           (c.written && dir.Read("MAINMENU.VAR") != "after"))
      usleep(1000);
    usleep(20000);
    if (!c.running) waitpid(child, nullptr, 0);
    PosixFileSystem files(dir.path());
    SettleHistory(files);
    size_t pending = 0;
    for (const auto& e : fs::directory_iterator(HistoryPath(files)))
      pending += e.path().filename().string().rfind(".pending-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(ReadHistory(files).size(), c.entries);
    EXPECT_EQ(pending, c.pending);
    if (c.running) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
}

// A change killed at a random moment, again and again on a fresh tree: after
// the next start the tree is as before it with the history as before, or as
// after it with its entry, from which the other state comes back whole.
TEST(HistoryKills, AChangeKilledAtAnyMomentIsFoundWholeWithAMatchingHistory) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> prepare;    // the tree before the change
    std::function<void(const std::string&)> change;
    size_t entries_before;
    const char* back;  // what brings the state before back from the state after
    int rounds;
  };
  const Case cases[] = {
      {"a delete in tarvo3", [](TempDir& d) { WriteLargerTree(d); }, DeleteWithTarvo3, 0, "undo", 40},
      {"an undo of it",
       [](TempDir& d) {
         WriteLargerTree(d);
         DeleteWithTarvo3(d.path());
       },
       [](const std::string& d) { Tool(d, {"undo"}); }, 1, "redo", 30},
  };
  std::mt19937 random(20270104);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir whole;
    c.prepare(whole);
    const TreeState before = StateOf(whole);
    const double took_us = InChild([&] { c.change(whole.path()); }, -1);
    const TreeState after = StateOf(whole);
    ASSERT_NE(after, before);
    std::uniform_int_distribution<int> delay_us(static_cast<int>(0.2 * took_us), static_cast<int>(1.2 * took_us));
    int at_before = 0, cut_short = 0;
    for (int round = 0; round < c.rounds; ++round) {
      TempDir dir;
      c.prepare(dir);
      InChild([&] { c.change(dir.path()); }, delay_us(random));
      cut_short += NextStart(dir.path()) ? 1 : 0;
      PosixFileSystem files(dir.path());
      const TreeState state = StateOf(dir);
      const size_t entries = ReadHistory(files).size();
      ASSERT_TRUE((state == before && entries == c.entries_before) ||
                  (state == after && entries == c.entries_before + 1))
          << "round " << round << ": " << entries << " entries with "
          << (state == before ? "the tree before" : state == after ? "the tree after" : "neither tree");
      ExpectHistoryClean(dir.path());
      at_before += state == before ? 1 : 0;
      if (state != after) continue;
      const ToolRun back = Tool(dir.path(), {c.back});
      ASSERT_EQ(back.status, 0) << back.err;
      ASSERT_EQ(StateOf(dir), before) << "the entry holds the tree before whole";
    }
    EXPECT_GT(cut_short, 0) << "no kill cut the change short: the test proved nothing";
    std::printf("[ kills    ] %s (%.1f ms whole): %d cut short, %d before, %d after\n", c.name, took_us / 1000,
                cut_short, at_before, c.rounds - at_before);
  }
}

}  // namespace
}  // namespace tarvo::test
