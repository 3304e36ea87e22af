#include "shell/shell.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "formats/hand_over.h"
#include "formats/key_file.h"
#include "formats/script_file.h"
#include "formats/setup_file.h"
#include "changes/history.h"
#include "changes/tree_change.h"
#include "platform/keys.h"
#include "platform/program_paths.h"
#include "shared/app_context.h"
#include "shared/clock.h"
#include "shared/handshake.h"
#include "shared/start_display.h"
#include "shell/shell_rules.h"
#include "shell/shell_screen.h"

namespace tarvo {
namespace {

constexpr size_t kPasswordLength = 8;  // the width of a password on disk
constexpr size_t kParametersLength = 50;
// Whoever can write the files can take the exit password out of them.
constexpr std::string_view kWritableMenus =
    "The menus can be changed by this user: the exit password does not keep them in.";

// True when this user can change the menus: the directory, the setup, a menu or a script.
bool MenusWritable(FileSystem& files, const std::function<bool(const std::string&)>& may_write) {
  if (!may_write) return false;
  if (may_write(files.Directory())) return true;
  for (std::string_view pattern : {"tarvo.cfg", "*.VAR", "*.SCR"})
    for (const std::string& name : files.List(pattern))
      if (std::optional<std::string> path = files.PathOf(name); path && may_write(*path)) return true;
  return false;
}

// A notice about a choice's Directory ("The directory \NOPE does not exist.") or
// a script line's cd ("Line 2 of AB.SCR: the directory WORK does not exist.").
std::string DirectoryNotice(std::string_view line_name, std::string_view directory, std::string_view what) {
  const std::string subject = "directory " + std::string(directory) + " " + std::string(what) + ".";
  return line_name.empty() ? "The " + subject : std::string(line_name) + ": the " + subject;
}

class Shell {
 public:
  Shell(Platform& platform, SystemLog& log, const ShellOptions& options)
      : app_(platform, Program::kShell), log_(log), options_(options) {}

  [[noreturn]] void Run() {
    StartUp();
    for (;;) HandleMenuInput(WaitInput());
  }

 private:
  // --- Start-up: settings, the editors' message, the menu to show.

  void StartUp() {
    StartDisplay(app_);
    RefuseBrokenStart(ReadSettings());

    LoadKeyboardFile(app_.keyboard(), app_.files());
    const EditorMessage message = ReadEditorMessage(app_.keyboard().queue());
    app_.keyboard().ClearKeyboard();

    // A move or delete cut short by a kill or a power loss is completed or undone before any menu is read.
    // Temporary files left behind are looked for only once the first screen shows: the search reads
    // the whole directory, which may hold thousands of other files.
    const TreeRepair repair = SettleTreeAndHistory(app_.files(), nullptr, LeftoverSearch::kLater);
    if (message != EditorMessage::kNone && IsTreeMenuName(options_.return_menu))
      OpenMenuPath(options_.return_menu);
    else
      LoadMenu();
    app_.console().StartScreen();
    // Keys typed before the menu could be seen (at the login, while an editor ended) must not run a choice.
    app_.console().DiscardTypedInput();
    Redraw();
    if (repair.line) {
      Notice(*repair.line);
    } else if (!repair.busy) {
      app_.console().Present();
      SettleTreeChange(app_.files());
    }
    if (!app_.setup.exit_password.empty() && MenusWritable(app_.files(), options_.user_may_write))
      Notice(kWritableMenus);
    // An editor started by hand hands back at once; tell the user where the editors start.
    if (message == EditorMessage::kRefusedStart)
      Notice("Start the editors from here: F3 changes the menus, F2 the program setup.");
  }

  // A setup that cannot be read would drop its exit password, and a login
  // without menus has nothing to show: neither falls back to anything.
  void RefuseBrokenStart(const std::string& setup_fault) {
    const std::string name(ExecutableName(Program::kShell));
    const std::string setup = name + ": the setup " + std::string(kSetupFileName) + " in " + MenuDirectory() + " ";
    if (setup_fault == kSetupUnreadable) app_.console().Exit(1, setup + setup_fault + ".");
    if (!setup_fault.empty())
      app_.console().Exit(1, setup + setup_fault + "; tarvo2 keeps it as " + std::string(kKeptSetupName) +
                                 " and writes a new one (start it here: printf 2 >tarvo.kbd; tarvo2); tarvo-tree check tells more.");
    if (options_.login && !app_.files().Exists(MenuFileName(kMainMenuName)))
      app_.console().Exit(1, name + ": there are no menus in " + MenuDirectory() + " (no " +
                                 MenuFileName(kMainMenuName) + "); the session ends.");
  }

  // The settings of tarvo.cfg, or the defaults when there is none. When
  // something there gives no setup, the settings stay as they were and the
  // reason is returned (SetupFileFault): the menus never lose their passwords
  // to a file that cannot be read whole.
  std::string ReadSettings() {
    FileSystem& files = app_.files();
    SetupRecord setup = SetupProgramDefaults();
    // Blanking is the setup file's to ask for: none without one.
    setup.blanking_minutes.clear();
    ColorScheme colors = DefaultColors(app_.adapter_kind);
    if (!ReadSetupFile(files, setup, colors)) {
      std::string fault = SetupFileFault(files);
      // Made whole between the two looks: it is read again.
      if (fault.empty() && files.KindOf(kSetupFileName) != EntryKind::kAbsent && !ReadSetupFile(files, setup, colors))
        fault = kSetupUnreadable;
      if (!fault.empty()) return fault;
    }
    app_.setup = setup;
    app_.colors = colors;
    return "";
  }

  // Walks down from the main menu along the letters of name, as far as they lead to sub-menus.
  void OpenMenuPath(const std::string& name) {
    LoadMenu();
    for (char letter : name) {
      const int number = letter - 'A' + 1;
      if (ActionOf(Choice(number), state_.menu_level) != ChoiceAction::kOpenMenu) break;
      Descend(number);
    }
  }

  // --- Menus.

  const MenuChoice& Choice(int number) const { return state_.choices[static_cast<size_t>(number - 1)]; }
  int& Cursor() { return state_.cursor[static_cast<size_t>(state_.menu_level)]; }

  void LoadMenu() {
    auto bytes = app_.files().ReadStart(MenuFileName(state_.menu_name), kChoicesPerMenu * kChoiceRecordSize);
    state_.choices = bytes ? ParseMenuFile(*bytes) : MenuChoices{};
    state_.rows = MakeChoiceRows(state_.choices);
    int& cursor = Cursor();
    if (state_.rows.count == 0) {
      cursor = 0;
    } else if (cursor < 1 || cursor > kChoicesPerMenu || Choice(cursor).title.empty()) {
      cursor = state_.rows.numbers[0];
    }
  }

  // A new menu level is about to show: keys typed before it would run choices
  // the user has not seen.
  void ShowNewLevel() {
    app_.keyboard().ClearKeyboard();
    Redraw();
  }

  void Descend(int number) {
    Cursor() = number;
    const std::string title = Choice(number).title;
    state_.menu_name = SubMenuName(state_.menu_level, state_.menu_name, number);
    ++state_.menu_level;
    state_.path_titles[static_cast<size_t>(state_.menu_level)] = title;
    Cursor() = 0;
    LoadMenu();
  }

  void GoUp() {
    state_.path_titles[static_cast<size_t>(state_.menu_level)].clear();
    --state_.menu_level;
    state_.menu_name = state_.menu_level == 0 ? std::string(kMainMenuName) : state_.menu_name.substr(0, 1);
    LoadMenu();
  }

  void GoToMainMenu() {
    while (state_.menu_level > 0) GoUp();
    LoadMenu();
  }

  void Redraw() { DrawShellScreen(app_, state_); }

  // --- Keys.

  long long Now() { return app_.console().NowMilliseconds(); }

  // Keys typed ahead come one after the other, as typed; a new menu level or
  // window drops those typed before it appeared. After the setup's blanking
  // minutes without a key, the screen goes blank until the next key or click,
  // which only brings it back.
  InputEvent WaitInput() {
    const long long delay = BlankingDelay(app_.setup);
    std::optional<long long> last_key;  // when this wait began: read at its first look that finds no key
    for (;;) {
      // A key waiting is taken before the clock is looked at: the clock is
      // brought up to date before every wait, where the screen is shown, and
      // not a second time on the way to the key that ended the wait.
      if (auto event = app_.keyboard().ReadInputNoWait()) return *event;
      const Wake clock = UpdateClock(app_);
      const long long now = Now();
      if (!last_key || now < *last_key) last_key = now;  // the first look, or the clock was set back
      if (delay > 0 && now - *last_key >= delay) {
        BlankUntilKey();
        last_key = Now();
        continue;
      }
      // Without a clock the wait ends when the blanking is due, and not before.
      app_.console().WaitForInput(clock, delay > 0 ? delay - (now - *last_key) : -1);
    }
  }

  Key WaitKey() {
    for (;;) {
      const InputEvent event = WaitInput();
      if (!event.mouse) return event.key;
    }
  }

  void HandleMenuInput(const InputEvent& event) {
    if (event.mouse) {
      HandleMouse(*event.mouse);
    } else {
      HandleMenuKey(event.key);
    }
  }

  // A click on a choice highlights it, on the highlighted one (the second click
  // of a double click) opens it as Enter does; the wheel moves the highlight;
  // a click on a key's label on the key line is that key. Anywhere else: nothing.
  void HandleMouse(const MouseEvent& mouse) {
    switch (mouse.action) {
      case MouseAction::kWheelUp: MoveCursor(-1); return;
      case MouseAction::kWheelDown: MoveCursor(+1); return;
      case MouseAction::kClick: break;
    }
    if (mouse.row == kScreenRows) {
      if (auto key = KeyLineLabelAt(state_.menu_level, mouse.column)) HandleMenuKey(*key);
      return;
    }
    const int number = ChoiceAt(state_, mouse.row, mouse.column);
    if (number == 0) return;
    if (number == Cursor()) {
      Select(number);
      return;
    }
    HighlightChoice(number);
  }

  void BlankUntilKey() {
    TextScreen& screen = app_.screen();
    const SavedRect shown = screen.SaveRect(1, 1, kScreenRows, kScreenColumns);
    const CursorState cursor = screen.cursor;
    screen.FillRect(1, 1, kScreenRows, kScreenColumns, 0x00);
    screen.cursor.visible = false;
    while (!app_.keyboard().ReadInputNoWait()) app_.console().WaitForInput(Wake::kKeyOnly);
    app_.console().DiscardTypedInput();
    screen.RestoreRect(shown);
    screen.cursor = cursor;
    InvalidateClock(app_);
  }

  void HandleMenuKey(Key key) {
    if (key.extended()) {
      switch (key.scan) {
        case scan::kUp: MoveCursor(-1); break;
        case scan::kDown: MoveCursor(+1); break;
        case scan::kHome: MoveCursor(-kChoicesPerMenu); break;
        case scan::kEnd: MoveCursor(+kChoicesPerMenu); break;
        case scan::kLeft: MoveAcross(-1); break;
        case scan::kRight: MoveAcross(+1); break;
        case scan::kF1: ShowKeys(); break;
        case scan::kF2: StartEditor(Program::kSetup); break;
        case scan::kF3: StartEditor(Program::kMenuEditor); break;
        default: break;
      }
      return;
    }
    const uint8_t code = key.code;
    if (code == keys::kEnter) {
      if (Cursor() > 0) Select(Cursor());
    } else if (code == keys::kEscape) {
      if (state_.menu_level > 0) {
        GoUp();
        ShowNewLevel();
      } else {
        Leave();
      }
    } else if ((code >= 'A' && code <= 'T') || (code >= 'a' && code <= 't')) {
      const int number = (code & ~0x20) - 'A' + 1;
      if (Choice(number).title.empty()) {
        app_.console().Beep();
        return;
      }
      HighlightChoice(number);
      Select(number);
    }
  }

  // Up and Down step through the titled choices, round from the last to the first;
  // Home and End go to the ends.
  void MoveCursor(int step) {
    const int count = state_.rows.count;
    if (count == 0) return;
    int index = std::max(HighlightedIndex(state_), 0);
    if (step == -kChoicesPerMenu) {
      index = 0;
    } else if (step == kChoicesPerMenu) {
      index = count - 1;
    } else {
      index = (index + step + count) % count;
    }
    HighlightChoice(state_.rows.numbers[static_cast<size_t>(index)]);
  }

  // Left and Right go to the choice beside the highlighted one in the other
  // column of a two-column menu.
  void MoveAcross(int step) {
    const int at = HighlightedIndex(state_);
    if (at < 0) return;
    HighlightChoice(state_.rows.numbers[static_cast<size_t>(ColumnNeighbour(at, state_.rows.count, step))]);
  }

  // The highlight to choice number: only the two rows it changes are drawn.
  void HighlightChoice(int number) {
    const int previous = Cursor();
    Cursor() = number;
    MoveChoiceHighlight(app_, state_, previous);
  }

  // --- Small windows.

  void ShowKeys() {
    WaitOverWindow([this] { return ShowKeysWindow(app_); });
  }

  void Notice(std::string_view text) {
    WaitOverWindow([this, text] { return ShowNotice(app_, text); });
  }

  // A window that any key or click closes; keys typed before it appeared do not.
  void WaitOverWindow(const std::function<SavedRect()>& show) {
    const CursorState cursor = app_.screen().cursor;
    const SavedRect covered = show();
    app_.keyboard().ClearKeyboard();
    WaitInput();
    // Nor does what was typed while it stood act on the menu that comes back.
    app_.console().DiscardTypedInput();
    app_.screen().RestoreRect(covered);
    app_.screen().cursor = cursor;
  }

  // A line typed by the user; none when Escape was pressed.
  std::optional<std::string> AskLine(std::string_view label, size_t max_length, bool masked) {
    PromptWindow window = ShowPrompt(app_, label, static_cast<int>(max_length), masked);
    app_.keyboard().ClearKeyboard();
    std::string typed;
    std::optional<std::string> answer;
    for (;;) {
      DrawPromptField(app_, window, typed, masked);
      app_.field_cursor = {true, app_.screen().cursor.row, app_.screen().cursor.column};
      const Key key = WaitKey();
      if (key.extended()) continue;
      if (key.code == keys::kEnter) {
        answer = typed;
        break;
      }
      if (key.code == keys::kEscape) break;
      if (key.code == keys::kBackspace) {
        if (!typed.empty()) typed.pop_back();
      } else if (key.code >= 32 && key.code != 127 && typed.size() < max_length) {
        typed.push_back(static_cast<char>(key.code));
      }
    }
    app_.field_cursor.active = false;
    app_.screen().cursor.visible = false;
    app_.screen().RestoreRect(window.covered);
    DrawChoiceRows(app_, state_);  // the cursor back on the highlighted choice
    return answer;
  }

  // True when no password is set, or the right one was typed. A wrong one says
  // so; Escape gives up quietly.
  bool PasswordGiven(std::string_view stored) {
    if (stored.empty()) return true;
    std::optional<std::string> typed = AskLine("Password:", kPasswordLength, true);
    if (!typed) return false;
    if (PasswordMatches(*typed, stored)) return true;
    Notice("Wrong password.");
    return false;
  }

  // --- Choices.

  void Select(int number) {
    const MenuChoice choice = Choice(number);
    const ChoiceAction action = ActionOf(choice, state_.menu_level);
    if (action == ChoiceAction::kNone) {
      Notice("This choice has nothing to run.");
      return;
    }
    if (!PasswordGiven(choice.password)) return;
    if (action == ChoiceAction::kOpenMenu) {
      Descend(number);
      ShowNewLevel();
      return;
    }
    // Nothing started (parameters given up, a directory refused): the user stays where they were.
    const bool started = action == ChoiceAction::kRunProgram ? RunProgram(number) : RunScript(number);
    if (!started) return;
    if (ReturnsToMain(choice, app_.setup)) {
      GoToMainMenu();
      ShowNewLevel();
    } else {
      LoadMenu();
      Redraw();
    }
  }

  std::string MenuDirectory() { return app_.files().Directory(); }

  // The full path of a DOS-style directory below the menu directory; none (after
  // a notice) when it leads outside or does not exist. line_name names the
  // script line it comes from; empty for a choice's own Directory.
  std::optional<std::string> DirectoryToRunIn(std::string_view directory, std::string_view from,
                                              std::string_view line_name) {
    const std::string outside = DirectoryNotice(line_name, directory, "leads out of the menu directory");
    std::optional<std::string> relative = MapDirectory(directory, from);
    if (!relative) {
      Notice(outside);
      return std::nullopt;
    }
    std::string path = ResolveDirectoryCase(MenuDirectory(), *relative);
    if (!IsDirectory(path)) {
      Notice(DirectoryNotice(line_name, directory, "does not exist"));
      return std::nullopt;
    }
    if (!StaysInside(MenuDirectory(), path)) {
      Notice(outside);
      return std::nullopt;
    }
    return path;
  }

  static std::string LetterOf(int number) { return std::string(1, static_cast<char>('A' + number - 1)); }

  // What the system log says of a run from the menu shown; number is the
  // choice's (0: none, for an editor or the exit command).
  RunRecord RecordOf(std::string what, int number = 0) {
    RunRecord record;
    record.user = options_.user;
    record.menu = state_.menu_name;
    record.what = std::move(what);
    if (number > 0) {
      record.letter = LetterOf(number);
      record.title = Choice(number).title;
    }
    return record;
  }

  // Starts what the user chose, with the environment a kiosk needs, and
  // records it in the system log before and after.
  int RunLogged(RunRecord record, CommandRun run) {
    record.command = run.command;
    if (!app_.setup.exit_password.empty()) run.own_shell = options_.own_path;
    log_.Record(LogLevel::kInfo, StartRecord(record));
    const long long start = Now();
    const int status = app_.console().RunCommand(run);
    log_.Record(status == 0 ? LogLevel::kInfo : LogLevel::kNotice, EndRecord(record, status, Now() - start));
    return status;
  }

  static std::function<std::string(int)> FailureLineOf(std::string what) {
    return [what](int status) { return FailureLine(what, status); };
  }

  // True when the program was started.
  bool RunProgram(int number) {
    const MenuChoice& choice = Choice(number);
    std::string parameters;
    if (choice.parameter == "Y") {
      std::optional<std::string> typed = AskLine("Parameters:", kParametersLength, false);
      if (!typed) return false;
      parameters = *typed;
    }
    std::optional<std::string> directory = DirectoryToRunIn(choice.directory, {}, {});
    if (!directory) return false;
    RunLogged(RecordOf("program", number),
              {ProgramCommandLine(choice, parameters), *directory, FailureLineOf("The program"), {}});
    return true;
  }

  // True when at least one line was started.
  bool RunScript(int number) {
    const std::string file = ScriptFileName(state_.menu_level, state_.menu_name, number);
    std::optional<std::string> bytes = app_.files().Read(file);
    if (!bytes) {
      Notice("The script " + file + " is missing.");
      return false;
    }
    const std::vector<std::string> lines = ScriptFileLines(*bytes);
    std::string relative;  // where the script's "cd" lines have led, below the menu directory
    std::string directory = MenuDirectory();
    bool started = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string line_name = "Line " + std::to_string(i + 1) + " of " + file;
      const ScriptStep step = ClassifyScriptLine(lines[i]);
      if (step.kind == ScriptStep::kSkip) continue;
      if (step.kind == ScriptStep::kChangeDirectory) {
        std::optional<std::string> next = DirectoryToRunIn(step.text, relative, line_name);
        if (!next) return started;
        directory = *next;
        relative = MapDirectory(step.text, relative).value_or("");
        continue;
      }
      started = true;
      RunRecord record = RecordOf("script", number);
      record.line = static_cast<int>(i + 1);
      if (RunLogged(record, {step.text, directory, FailureLineOf(line_name), {}}) != 0) return true;
    }
    return started;
  }

  // --- Editors and leaving.

  void StartEditor(Program kind) {
    const bool menu_editor = kind == Program::kMenuEditor;
    const std::string& path = menu_editor ? options_.menu_editor_path : options_.setup_path;
    if (path.empty()) {
      Notice(std::string(ExecutableName(kind)) + " was found neither next to tarvo nor on PATH.");
      return;
    }
    if (!PasswordGiven(app_.setup.modify_password)) return;
    const EditorStart start = menu_editor ? MenuEditorStart(state_) : SetupStart();
    if (start.hand_over && app_.files().WriteAtomic(kHandOverFile, *start.hand_over) != FileError::kNone) {
      Notice("Cannot write tarvo.tmp here.");
      return;
    }
    if (app_.files().WriteAtomic(kKeyboardFile, start.key_bytes) != FileError::kNone) {
      Notice("Cannot write tarvo.kbd here.");
      return;
    }
    const RunRecord record = RecordOf(menu_editor ? "menu editor" : "setup");
    if (app_.files().Exists(kShellProgram)) {
      // The editor starts TARVO.EXE again in its place when it ends.
      if (options_.remember_menu) options_.remember_menu(state_.menu_name);
      RunRecord in_place = record;
      in_place.command = path;
      log_.Record(LogLevel::kInfo, StartRecord(in_place) + " (in place of the shell)");
      app_.console().Exec(path);
    }
    // Nothing for the editor to start again when it ends: it runs as a child of
    // the shell and hands nothing back.
    RunLogged(record,
              {"exec " + ShellQuote(path), MenuDirectory(), FailureLineOf(std::string(ExecutableName(kind))), {}});
    // Keys an editor did not take (it ended before reading them) must not reach the next start.
    app_.files().Delete(kKeyboardFile);
    ShowMenuAgain();
  }

  // The same menu after an editor ran: the setup may have new colours and
  // passwords, and the choices on the path to the menu may have moved or gone.
  void ShowMenuAgain() {
    const std::string name = state_.menu_name;
    const int cursor = Cursor();
    const std::string setup_fault = ReadSettings();
    // An editor killed in the middle of a move or delete left it to the next start: that is now.
    const std::optional<std::string> repaired = SettleTreeAndHistory(app_.files()).line;
    state_.menu_level = 0;
    state_.menu_name = kMainMenuName;
    state_.path_titles = {};
    OpenMenuPath(name == kMainMenuName ? "" : name);
    if (state_.menu_name == name && cursor > 0 && !Choice(cursor).title.empty()) Cursor() = cursor;
    Redraw();
    if (repaired) Notice(*repaired);
    if (!setup_fault.empty())
      Notice(std::string(kSetupFileName) + " " + setup_fault + ": the setup read before stays in use.");
  }

  void Leave() {
    if (!PasswordGiven(app_.setup.exit_password)) return;
    if (!app_.setup.exit_command.empty())
      RunLogged(RecordOf("exit command"), {app_.setup.exit_command, MenuDirectory(), {}, {}});
    app_.console().Exit(0);
  }

  AppContext app_;
  SystemLog& log_;
  const ShellOptions& options_;
  ShellState state_;
};

}  // namespace

void RunShell(Platform& platform, SystemLog& log, const ShellOptions& options) {
  Shell shell(platform, log, options);
  shell.Run();
}

}  // namespace tarvo
