#include "setup/setup_program.h"

#include <cstdlib>

#include "formats/text.h"
#include "setup/setup_clicks.h"
#include "setup/setup_colors.h"
#include "setup/setup_help.h"
#include "setup/setup_screen.h"
#include "shared/clock.h"
#include "shared/handshake.h"
#include "shared/setup_writer.h"
#include "shared/start_display.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

SetupSession::SetupSession(Platform& platform)
    : app(platform, Program::kSetup),
      keys(app, KeyFilter::kSetup,
           {.help = [this] { ShowSetupHelp(*this); },
            .label_key = [this](const MouseEvent& click) { return SetupKeyLabelAt(app.screen(), click); }}) {
  // The help and error windows wait with the setup's own key wait; a window
  // that is open takes F1 like any other key.
  popup.wait_for_key = [this] { keys.WaitPlain(); };
}

namespace {

// An ordinary key, upper-cased; never an extended one.
bool IsKey(const KeyPress& press, uint8_t upper) { return !press.extended() && press.upper == upper; }

// Text fields are edited in the menu colours exchanged.
int EditAttr(const AppContext& app) {
  if (MenuFg(app) == MenuBg(app)) return 0x0F;
  return PackColor(MenuBg(app), MenuFg(app));
}

FieldResult EditTextField(SetupSession& session) {
  AppContext& app = session.app;
  SetupState& s = session.s;
  const SetupFieldRow& entry = RowOf(s.field);
  std::string& stored = app.setup.*entry.setting;
  const bool password = entry.kind == SetupFieldKind::kPassword;

  FieldRequest request;
  request.value = stored;
  request.width = entry.width;
  request.attr = EditAttr(app);
  request.focus = SetupFieldSpan(entry);
  request.options.upper_case = password;
  request.options.mask_input = password;
  request.restore_colors = [&session] {
    RestoreOriginalColors(session);
    return EditAttr(session.app);
  };
  app.screen().cursor.row = entry.row;
  app.screen().cursor.column = entry.value_column;
  const FieldResult result = EditField(app, session.keys, *app.variant().fields, s.insert_mode, request);
  // Between fields the keys are read outside any text field: the clock must not bring the cursor back.
  app.field_cursor.active = false;

  const std::string value = Trim(result.value);
  if (value != stored) s.changed = true;
  stored = value;
  PutTextValue(app.screen(), value, entry, MenuAttr(app));
  return result;
}

// Right or Left: a choice or a colour changes, and counts as a change even when
// it comes round to its old value.
void RotateField(SetupSession& session, int step) {
  const SetupFieldRow& entry = RowOf(session.s.field);
  switch (entry.kind) {
    case SetupFieldKind::kText:
    case SetupFieldKind::kPassword: break;
    case SetupFieldKind::kChoice:
      session.s.changed = true;
      entry.rotate(session, entry, step);
      break;
    case SetupFieldKind::kColor:
      session.s.changed = true;
      RotateColor(session, step);
      break;
  }
}

void MoveTo(SetupSession& session, SetupField field) {
  MoveMarker(session, false);
  session.s.field = field;
  MoveMarker(session, true);
}

// A click on a field goes there; on the choice or colour cell already under
// the cursor it turns it on, as Right does, so that the mouse alone can choose.
void GoToClick(SetupSession& session, const MouseEvent& click) {
  const std::optional<SetupField> field = SetupFieldAt(click.row, click.column);
  if (!field) return;
  if (*field == session.s.field && !IsTyped(RowOf(*field).kind)) {
    RotateField(session, 1);
    return;
  }
  MoveTo(session, *field);
}

// How a text field was left; false on Escape, which leaves the screen.
bool ActOnExit(SetupSession& session, const FieldResult& result) {
  const SetupField field = session.s.field;
  switch (result.exit) {
    case FieldExit::kUp:
    case FieldExit::kPrevious: MoveTo(session, FieldAbove(field)); return true;
    case FieldExit::kDown: MoveTo(session, FieldBelow(field)); return true;
    case FieldExit::kEscape: return false;
    case FieldExit::kNext:
    case FieldExit::kFunctionKey: MoveTo(session, NextField(field)); return true;
    case FieldExit::kClick: GoToClick(session, result.click); return true;
  }
  return true;
}

// A click, the wheel (as Up and Down) on a choice or colour field.
void ActOnMouse(SetupSession& session, const MouseEvent& mouse) {
  const SetupField field = session.s.field;
  switch (mouse.action) {
    case MouseAction::kWheelUp: MoveTo(session, FieldAbove(field)); break;
    case MouseAction::kWheelDown: MoveTo(session, FieldBelow(field)); break;
    case MouseAction::kClick: GoToClick(session, mouse); break;
  }
}

// A key on a choice or colour field; false on Escape.
bool ActOnKey(SetupSession& session, const KeyPress& press) {
  const SetupField field = session.s.field;
  if (press.mouse) {
    ActOnMouse(session, *press.mouse);
    return true;
  }
  if (!press.extended()) {
    switch (press.upper) {
      case keys::kEscape: return false;
      case keys::kTab:
      case keys::kEnter: MoveTo(session, NextField(field)); break;
      default: break;
    }
    return true;
  }
  switch (press.raw.scan) {
    case scan::kUp: MoveTo(session, FieldAbove(field)); break;
    case scan::kShiftTab: MoveTo(session, PreviousField(field)); break;
    case scan::kDown: MoveTo(session, FieldBelow(field)); break;
    case scan::kRight: RotateField(session, 1); break;
    case scan::kLeft: RotateField(session, -1); break;
    case scan::kF10: RestoreOriginalColors(session); break;
    default: break;
  }
  return true;
}

}  // namespace

void EditSetup(SetupSession& session) {
  AppContext& app = session.app;
  SetupState& s = session.s;
  for (bool editing = true; editing;) {
    if (s.changed && !s.changed_shown) {
      app.screen().SetRectAttr(kSetupKeyRow, kSaveHintFirst, kSetupKeyRow, kSaveHintLast, BrightOnMenu(app));
      s.changed_shown = true;
    }
    MoveMarker(session, s.marker_drawn);
    // What a screen reader speaks on reaching the field: its label and value.
    app.screen().focus = SetupFieldSpan(RowOf(s.field));
    if (IsTyped(RowOf(s.field).kind)) {
      editing = ActOnExit(session, EditTextField(session));
      continue;
    }
    // The (hidden) cursor on the choice or colour, where a screen reader looks.
    app.screen().cursor.row = RowOf(s.field).row;
    app.screen().cursor.column = RowOf(s.field).value_column;
    editing = ActOnKey(session, session.keys.WaitForKey());
  }
}

namespace {

// "tarvo.cfg was changed on disk. Overwrite ( / )? " on row 23, in the colours of
// the save question it replaces; true for Y.
bool ConfirmSetupOverwrite(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int error = ErrorAttr(app);
  // Written over "Save Changes ( / )? ", which it is longer than, inside the window's border.
  YesNoPrompt prompt(app);
  prompt.question = OverwriteQuestion(kSetupFileName);
  PlaceAnswerCells(prompt);
  screen.PutText(prompt.row, prompt.question_column, prompt.question, BrightOnMenu(app));
  prompt.letters_attr = error;
  prompt.answer_cell = 'N';
  prompt.answer_attr = error | 0x80;
  prompt.echo_attr = error;
  return AskAndEcho(app, session.keys, prompt).yes;
}

}  // namespace

bool SaveSetupPrompt(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  SetupState& s = session.s;
  if (!s.changed) return true;
  s.in_prompt = true;
  s.prompt_rows = screen.SaveRect(kSetupKeyRow, 1, kSetupQuestionRow, 78);
  // Under the question only "Esc to Exit/Save" stays lit, "/Save" bright.
  screen.SetRectAttr(kSetupKeyRow, 30, kSetupKeyRow, 78, DimOnMenu(app));
  screen.SetRectAttr(kSetupKeyRow, kSaveHintFirst, kSetupKeyRow, kSaveHintLast, BrightOnMenu(app));
  int answer_column = 0;
  const KeyPress answer = AskSetupQuestion(session, 4, "Save Changes ( / )? ", answer_column);
  const int error = ErrorAttr(app);
  if (IsKey(answer, 'Y')) {
    screen.PutText(kSetupQuestionRow, answer_column, "Y", error);
    // Another program's change to the setup is not written over unasked; N goes on editing.
    if (ChangedOnDisk(app.files(), kSetupFileName, s.setup_seen) && !ConfirmSetupOverwrite(session)) {
      screen.RestoreRect(s.prompt_rows);
      s.in_prompt = false;
      return false;
    }
    WriteSetupFile(app, session.popup, &s.setup_seen);
    HoldAnswer(app);
    return true;
  }
  if (IsKey(answer, 'N') || IsKey(answer, keys::kEnter)) {
    screen.PutText(kSetupQuestionRow, answer_column, "N", error);
    HoldAnswer(app);
    return true;
  }
  screen.RestoreRect(s.prompt_rows);
  s.in_prompt = false;
  return false;
}

void StartSetupProgram(SetupSession& session) {
  AppContext& app = session.app;
  Platform& platform = app.platform;
  StartSetupHandshake(platform);
  platform.keyboard.ClearKeyboard();
  StartDisplay(app);
  session.s.original_colors = app.colors;
  app.setup = SetupProgramDefaults();
  session.s.insert_mode = InsertMode::kUndecided;
  InvalidateClock(app);
  if (!ReadSetupFile(app.files(), app.setup, app.colors, &session.s.setup_seen))
    session.s.start_note = ReplaceInvalidSetupFile(app, session.popup, &session.s.setup_seen);
  session.s.field = SetupField::kBannerTitle;
  DrawSetupScreen(session);
}

void RunSetupScreen(SetupSession& session) {
  do {
    EditSetup(session);
  } while (!SaveSetupPrompt(session));
}

void RunSetupProgram(Platform& platform) {
  SetupSession session(platform);
  StartSetupProgram(session);
  RunSetupScreen(session);
  HandBack(platform, Program::kSetup, false);
}

}  // namespace tarvo
