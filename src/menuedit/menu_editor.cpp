#include "menuedit/menu_editor.h"

#include <cstdlib>

#include "formats/text.h"
#include "menuedit/choice_editing.h"
#include "menuedit/descent.h"
#include "menuedit/menu_clicks.h"
#include "menuedit/menu_saving.h"
#include "menuedit/menu_screen.h"
#include "platform/dos_names.h"
#include "platform/keys.h"
#include "scripts/script_editor.h"
#include "shared/clock.h"
#include "shared/field_editor.h"
#include "shared/frame.h"
#include "shared/handshake.h"
#include "shared/help_texts.h"
#include "shared/start_display.h"
#include "shared/status_line.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

namespace {

// The key whose label on the status line was clicked, as the screen shows the
// line: the menu screen's or the script editor's.
std::optional<Key> StatusLabelKeyAt(const TextScreen& screen, const MouseEvent& click) {
  static constexpr KeyLabel kLabels[] = {
      {"Esc: Exit/Save", Plain(keys::kEscape)},   {"F1: Help", Extended(scan::kF1)},
      {"F3: Sub-Menu/Script", Extended(scan::kF3)}, {"F7: Move", Extended(scan::kF7)},
      {"F9: Delete", Extended(scan::kF9)},         {"ESC to Exit/Save", Plain(keys::kEscape)},
      {"F1 for Help", Extended(scan::kF1)},        {"F7 to Insert", Extended(scan::kF7)},
      {"F9 to Delete", Extended(scan::kF9)},
  };
  if (click.row != kStatusRow) return std::nullopt;
  return KeyOfLabelAt(screen.ReadScreenText(kStatusRow, 1, kScreenColumns), kLabels, click.column);
}

// What the editor does while no key waits, once the screen is shown: the
// steps of the last move or delete, then, once, the search for our temporary
// files left behind (it reads the whole directory, which may be large); then
// the next save's entry made ahead.
bool IdleStep(MenuSession& session) {
  if (StepTreeChange(session)) return true;
  if (session.leftovers_to_tidy) {
    session.leftovers_to_tidy = false;
    session.app.console().Present();
    SettleTreeAndHistory(session.app.files());
    return true;
  }
  if (session.look_only || !session.history_spare.wanted()) return false;
  session.app.console().Present();
  return session.history_spare.Prepare(session.app.files());
}

// What the key wait calls in the menu and script editors. What a finished move
// or delete put aside goes in small idle steps between looks at the keyboard,
// once its result is on the screen.
KeyWaitHooks MenuHooks(MenuSession& session) {
  return KeyWaitHooks{
      .help =
          [&session] {
            ShowHelp(session.app, session.popup,
                     HelpContext{session.app.field_cursor.active, session.m.selection_field_active,
                                 session.script.current_line},
                     session.m.column);
          },
      .label_key = [&session](const MouseEvent& click) { return StatusLabelKeyAt(session.app.screen(), click); },
      .idle_step = [&session] { return IdleStep(session); },
  };
}

}  // namespace

MenuSession::MenuSession(Platform& platform)
    : app(platform, Program::kMenuEditor), keys(app, KeyFilter::kMenuEditor, MenuHooks(*this)) {}

void LoadMenu(MenuSession& session) {
  MenuEditorState& m = session.m;
  const int level = m.menu_level;
  std::string& path_title = m.menu_path[static_cast<size_t>(level)];
  if (level > 0 && path_title.empty() && m.editing_started) path_title = m.current().title;

  const int choice = m.editing_started ? m.choice : 0;
  m.choices = MenuChoices{};
  m.choice_count = 0;
  m.menu_name = NameForLevel(level, m.menu_name, choice);
  const std::string file_name = MenuFileName(m.menu_name);
  m.menu_seen = FileSnapshot{};
  if (level > 2 || !ValidFileName(file_name)) return;

  FileSystem& files = session.app.files();
  // Opening a menu creates its file, so that a new menu choice opens on an empty sub-menu;
  // not while another program's change holds the tree: the name may be one it is renaming
  // or putting aside. The menu opens empty, and its save is refused with the lock's notice.
  if (!AnotherProgramsChange(session) && !session.look_only) files.CreateEmpty(file_name);
  UpdateClock(session.app);
  // Only the first twenty records count, however long the file.
  if (auto bytes = ReadNoting(files, file_name, kMenuFileBytes, m.menu_seen))
    m.choices = ParseMenuFile(*bytes, &m.choice_count);
}


namespace {

std::string& FieldOf(MenuChoice& c, int column) {
  switch (column) {
    case kTitleColumn: return c.title;
    case kPasswordColumn: return c.password;
    case kDriveColumn: return c.drive;
    case kDirectoryColumn: return c.directory;
    default: return c.command;
  }
}

}  // namespace

FieldResult EditTextField(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  MenuChoice& c = m.current();
  std::string& stored = FieldOf(c, m.column);
  const bool had_title = !c.title.empty();

  FieldRequest request;
  request.value = stored;
  request.width = m.field_width;
  request.attr = m.field_attr;
  request.options.upper_case =
      m.column == kPasswordColumn || m.column == kDriveColumn || m.column == kDirectoryColumn;
  request.options.letters_or_period = m.column == kDriveColumn;
  request.options.no_spaces = m.column == kDirectoryColumn;
  request.options.mask_input = m.column == kPasswordColumn;
  request.overflow_applies =
      (m.column == kDirectoryColumn || m.column == kCommandColumn) && !c.title.empty();
  request.function_keys = ChoiceFunctionKeys(session);
  // Nothing typed is kept, so there is no mode to tell, and row 25 holds the look-only line.
  request.shows_mode = !session.look_only;

  // The field editor writes the field's cells in the field's colours as it
  // opens, and they are written again in the menu's as it closes: the field
  // itself is neither lit nor dimmed here, only its column's label.
  LightColumnLabel(m, screen);
  screen.cursor.row = m.field_row;
  screen.cursor.column = m.field_column;
  if (m.column == kDirectoryColumn && request.value.empty()) request.value = "\\";
  // A Drive is stored as one character, so a blank one reads back as a blank; it is no value either way.
  // A view of the request's value, which outlives the edit.
  const std::string_view before = TrimmedView(request.value);

  // Only the exit and the keys go back to the caller: the value is taken from the result, not copied.
  FieldResult result = EditField(app, session.keys, *app.variant().fields, session.field_mode, request);
  std::string value = std::move(result.value);
  if (value != before && session.look_only) value = before;
  if (value != before) {
    m.menu_changed = true;
    // A title cannot be removed by editing; F9 deletes a choice.
    if (m.column == kTitleColumn && value.empty()) value = stored;
  }
  DimColumnLabel(m, screen, result.exit);
  if (m.column == kDriveColumn && value.empty()) value = std::string(1, m.current_drive_letter);

  if (m.column == kPasswordColumn) {
    screen.PutTextPadded(m.field_row, m.field_column, MaskedText(value), m.field_width, m.menu_attr);
  } else {
    screen.PutTextPadded(m.field_row, m.field_column, value, m.field_width, m.menu_attr);
  }
  stored = std::move(value);
  if (m.column == kTitleColumn && !had_title && !c.title.empty() && m.choice_count < kChoicesPerMenu)
    ++m.choice_count;
  return result;
}

namespace {

bool IsSelectionColumn(int column) {
  return column == kKindColumn || column == kParameterColumn || column == kReturnColumn;
}

// A click left the field as Tab does: the cursor goes to the clicked field, or
// to the clicked letter's row in the same column as Down would; elsewhere it
// stays. The keys of the status line's labels came through the key wait.
CursorPlace CursorAfterClick(const MenuEditorState& m, const MouseEvent& click) {
  const MenuClick target = MenuClickAt(m, click.row, click.column);
  CursorPlace place = StepCursor(FieldExit::kClick, m.cursor, m.menu_level);
  switch (target.kind) {
    case MenuClickKind::kField:
      place = CursorPlace{.index = IndexOf(target.choice, target.column), .kept_row = false};
      break;
    case MenuClickKind::kRow:
      place = CursorPlace{
          .index = IndexOf(target.choice, target.column), .kept_row = true, .arrival = Arrival::kAcross};
      break;
    case MenuClickKind::kNothing:
      break;
  }
  return FitCursor(place, m.menu_level, m.choices);
}

// Escape, and the save prompt said to go: the level's path entry and cursor are forgotten.
void LeaveLevel(MenuEditorState& m) {
  m.menu_path[static_cast<size_t>(m.menu_level)].clear();
  m.level_cursor[static_cast<size_t>(m.menu_level)] = 1;
  m.menu_level -= 1;
}

// A command too long for its column continues in the script editor: the
// cursor moves on to the next column and F3 opens the choice's script; on the
// way back it is put on the choice as after any function key.
void ContinueInScriptEditor(MenuSession& session) {
  MenuEditorState& m = session.m;
  m.cursor = StepCursor(FieldExit::kNext, m.cursor, m.menu_level);
  m.cursor.arrival = Arrival::kOther;
  m.column += 1;
  OpenChoice(session);
  m.cursor = FitCursor(m.cursor, m.menu_level, m.choices);
}

// Editing a level starts where it was left, with nothing changed yet.
void EnterLevel(MenuSession& session) {
  MenuEditorState& m = session.m;
  session.app.keyboard().ClearKeyboard();
  ComputeLevelAttributes(session.app, m);
  m.menu_changed = false;
  const CursorPlace start{.index = m.level_cursor[static_cast<size_t>(m.menu_level)], .kept_row = m.cursor.kept_row};
  m.cursor = FitCursor(start, m.menu_level, m.choices);
  m.keep_selection_window = false;
}

}  // namespace

void EditLevel(MenuSession& session) {
  MenuEditorState& m = session.m;
  TextScreen& screen = session.app.screen();
  EnterLevel(session);
  for (;;) {
    PlaceCursor(m);
    m.editing_started = true;
    if (m.column != kKindColumn) UpdateHints(m, screen);
    const FieldResult result = IsSelectionColumn(m.column) ? EditSelectionField(session) : EditTextField(session);
    switch (result.exit) {
      case FieldExit::kNext:
      case FieldExit::kDown:
      case FieldExit::kUp:
      case FieldExit::kPrevious: m.cursor = CursorAfterExit(result.exit, m.cursor, m.menu_level, m.choices); break;
      case FieldExit::kClick: m.cursor = CursorAfterClick(m, result.click); break;
      case FieldExit::kEscape:
        // Escape forgets the kept row whichever way the save prompt goes.
        m.cursor = StepCursor(result.exit, m.cursor, m.menu_level);
        if (SaveMenuPrompt(session)) {
          LeaveLevel(m);
          return;
        }
        m.cursor = FitCursor(m.cursor, m.menu_level, m.choices);
        break;
      case FieldExit::kFunctionKey:
        if (result.overflow_f3) {
          ContinueInScriptEditor(session);
          break;
        }
        const int level_before = m.menu_level;
        RunFunctionKey(session, result.function_key);
        // A descent: the menu was saved before it, so there is nothing to ask.
        if (m.menu_level != level_before) return;
        m.cursor = CursorAfterExit(result.exit, m.cursor, m.menu_level, m.choices);
        break;
    }
  }
}

void RunMenuEditor(Platform& platform) {
  const MenuStart start = StartMenuEditorHandshake(platform);
  MenuSession session(platform);
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  m.menu_name = start.menu_name;
  m.menu_level = start.menu_level;
  m.menu_path = start.menu_path;

  StartDisplay(app);
  TextScreen& screen = app.screen();
  m.menu_path[0] = "Main Menu";
  m.current_drive_letter = kCurrentDrive;
  app.setup = MenuEditorSetupDefaults();
  ReadSetupFile(app.files(), app.setup, app.colors);

  m.menu_attr = app.colors.Attr(ScreenElement::kMenu);
  screen.Clear(m.menu_attr);
  DrawHeaderWindow(app);
  m.first_drawing = true;
  // A move or delete cut short by a kill or a power loss is completed or undone before any menu is read.
  // Temporary files left behind are looked for only after the first screen.
  const TreeRepair repair = SettleTreeAndHistory(app.files(), nullptr, LeftoverSearch::kLater);
  std::optional<std::string> repaired = repair.line;
  session.leftovers_to_tidy = !repair.line && !repair.busy;
  // While it stays unfinished, nothing new may take the names it still needs.
  session.look_only = repair.unfinished;
  LockAttempt presence = app.files().MarkPresence(kTreeOpenFile);
  session.presence = std::move(presence.lock);
  if (!repaired && presence.holder.process > 0)
    repaired = "Another tarvo3 (process " + std::to_string(presence.holder.process) + ") has these menus open as well.";

  while (m.menu_level >= 0) {
    LoadMenu(session);
    DrawMenuScreen(app, m);
    if (session.look_only) ShowLookOnly(session);
    if (repaired) {
      ShowNotice(session, *repaired);
      repaired.reset();
    }
    EditLevel(session);
  }
  FinishTreeChange(session);
  HandBack(platform, Program::kMenuEditor, false);
}

}  // namespace tarvo
