#include "scripts/script_editor.h"

#include <algorithm>
#include <string_view>

#include "formats/script_file.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "shared/clock.h"
#include "shared/field_editor.h"
#include "shared/frame.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {
namespace {

constexpr std::string_view kInstruction = "Enter a SCRIPT of up to 20 lines and 70 characters per line.";
constexpr int kTextColumn = 5;
constexpr int kGrey = 7;

// The colours the editor paints with, from the scheme and the menu editor's attributes.
struct ScriptColors {
  int banner, grey_on_banner, action, grey_on_action, menu, field;
};

ScriptColors ColorsOf(const ScriptSession& session) {
  const ColorScheme& c = session.app.colors;
  ScriptColors colors;
  colors.banner = c.Attr(ScreenElement::kBanner);
  colors.grey_on_banner = PackColor(kGrey, c.Background(ScreenElement::kBanner));
  colors.action = c.Attr(ScreenElement::kErrorAction);
  colors.grey_on_action = PackColor(kGrey, c.Background(ScreenElement::kErrorAction));
  colors.menu = session.menu_attr;
  colors.field = session.field_attr;
  return colors;
}

int RowOf(int line) { return line + 3; }

// ScriptFunctionKeys compares this with the line number: the lines that hold text.
// Counted, not stepped, so that two steps can never both take one line off.
int NonEmptyLines(const ScriptEditorState& s) {
  return static_cast<int>(std::count_if(s.lines.begin() + 1, s.lines.begin() + 1 + kScriptLines,
                                        [](const std::string& line) { return !line.empty(); }));
}
char LetterOf(int line) { return static_cast<char>('A' + line - 1); }
// A hand-written line may be longer than its row; the screen shows its first 70 characters.
std::string Shown(const std::string& line) { return line.substr(0, std::min(line.size(), kScriptLineWidth)); }

void WriteLines(ScriptSession& session, int first, int last) {
  TextScreen& screen = session.app.screen();
  for (int k = first; k <= last; ++k) {
    screen.FillRect(RowOf(k), kTextColumn, RowOf(k), 78, session.menu_attr);
    screen.PutText(RowOf(k), kTextColumn, Shown(session.script.line(k)), kKeepColors);
  }
}

void DrawScriptScreen(ScriptSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const ColorScheme& c = app.colors;
  const ScriptColors colors = ColorsOf(session);
  screen.FillRect(1, 1, kScreenRows, kScreenColumns, colors.menu);
  DrawHeaderWindow(app);
  CenterTitle(app, 1, " *** SCRIPT:  " + session.title + " *** ", c.Foreground(ScreenElement::kBanner),
              c.Background(ScreenElement::kBanner));
  CenterTitle(app, 2, kInstruction, 0, 0);
  for (int k = 1; k <= kScriptLines; ++k) {
    screen.PutText(RowOf(k), 2, std::string(1, LetterOf(k)) + ". ", kKeepColors);
    screen.PutText(RowOf(k), kTextColumn, Shown(session.script.line(k)), kKeepColors);
  }
  screen.PutText(kStatusRow, 1, kScriptKeyLine, colors.action);
  // The clock was drawn on the screen now covered.
  InvalidateClock(app);
}

// The F7/F9 hints follow the acceptance rules.
void DrawHints(ScriptSession& session) {
  const ScriptEditorState& s = session.script;
  const ScriptColors colors = ColorsOf(session);
  TextScreen& screen = session.app.screen();
  if (s.line_count == 0 || s.line_count < s.current_line) {
    PaintStatusRegion(screen, script_hint::kInsertAndDelete, colors.grey_on_banner);
  } else if (s.lines[kScriptLines].empty()) {
    PaintStatusRegion(screen, script_hint::kInsertAndDelete, colors.banner);
  } else {
    PaintStatusRegion(screen, script_hint::kInsert, colors.grey_on_banner);
    PaintStatusRegion(screen, script_hint::kDelete, colors.banner);
  }
}

// Edits the current line and stores it; returns the FieldExit.
FieldResult EditLine(ScriptSession& session) {
  ScriptEditorState& s = session.script;
  TextScreen& screen = session.app.screen();
  const int row = RowOf(s.current_line);
  std::string& line = s.line(s.current_line);

  FieldRequest request;
  request.value = Shown(line);
  request.width = static_cast<int>(kScriptLineWidth);
  request.attr = session.field_attr;
  request.function_keys = ScriptFunctionKeys(s);
  // What the field gives back when nobody touched it: only a different value is an edit,
  // so a long or untidy hand-written line stays whole in the file.
  const std::string unedited = Trim(request.value);
  screen.cursor.row = row;
  screen.cursor.column = kTextColumn;
  const FieldResult result = EditField(session.app, session.keys, *session.app.variant().fields, session.field_mode, request);
  if (result.value != unedited) {
    s.changed = true;
    line = result.value;
  }

  screen.SetRectAttr(row, 1, row, kScreenColumns, session.menu_attr);
  screen.PutText(row, kTextColumn, FitWidth(Shown(line), kScriptLineWidth), session.menu_attr);
  s.line_count = NonEmptyLines(s);
  return result;
}

void InsertLine(ScriptSession& session) {
  ScriptEditorState& s = session.script;
  for (int k = kScriptLines; k > s.current_line; --k) s.line(k) = s.line(k - 1);
  s.line(s.current_line).clear();
  WriteLines(session, s.current_line, kScriptLines);
  // Only non-empty lines are saved, and none of them changed; an empty line
  // adds nothing to the count either.
  s.line_count = NonEmptyLines(s);
}

// Asks "Delete Line X ( / )?"; true on Y.
bool ConfirmDelete(ScriptSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const ColorScheme& c = app.colors;
  const ScriptColors colors = ColorsOf(session);
  const int line = session.script.current_line;
  screen.PutText(kPromptRow, 1, std::string(79, ' '), kKeepColors);
  screen.SetRectAttr(RowOf(line), 1, RowOf(line), kScreenColumns, colors.field);
  PaintStatusRegion(screen, script_hint::kAllButExit, colors.grey_on_action);
  YesNoPrompt prompt(app);
  prompt.question_column = 47;
  prompt.question = "Delete Line " + std::string(1, LetterOf(line)) + " ( / )?";
  prompt.yes_column = 62;
  prompt.no_column = 64;
  prompt.letters_attr = colors.banner;
  prompt.answer_column = 68;
  prompt.answer_attr =
      PackColor(c.Foreground(ScreenElement::kErrorAction) + kBlinking, c.Background(ScreenElement::kErrorAction));
  prompt.echo_attr = colors.banner;
  prompt.hold = AnswerHold::kAfterNo;
  const bool yes = AskAndEcho(app, session.keys, prompt).yes;
  app.field_cursor.active = true;
  if (yes) return true;
  screen.FillRect(kPromptRow, 1, kPromptRow, 75, colors.menu);
  screen.SetRectAttr(RowOf(line), 1, RowOf(line), kScreenColumns, colors.menu);
  return false;
}

void DeleteLine(ScriptSession& session) {
  ScriptEditorState& s = session.script;
  TextScreen& screen = session.app.screen();
  if (!s.line(s.current_line).empty() && !ConfirmDelete(session)) return;
  s.line(kScriptLines + 1).clear();
  for (int k = s.current_line; k <= kScriptLines; ++k) s.line(k) = s.line(k + 1);
  WriteLines(session, s.current_line, kScriptLines);
  // A line emptied by Ctrl-D was taken off the count by its edit already.
  s.line_count = NonEmptyLines(s);
  s.changed = true;
  screen.FillRect(kPromptRow, 1, kPromptRow, 75, session.menu_attr);
  screen.SetRectAttr(RowOf(s.current_line), 1, RowOf(s.current_line), kScreenColumns, session.menu_attr);
}

// A click on a line (its letter or its text) goes to it, as the arrows would.
void GoToClickedLine(ScriptEditorState& s, const MouseEvent& click) {
  const int line = click.row - RowOf(1) + 1;
  if (line >= 1 && line <= kScriptLines) s.current_line = line;
}

// The editing loop: one line after another until Escape.
void RunEditingLoop(ScriptSession& session) {
  ScriptEditorState& s = session.script;
  for (;;) {
    if (s.current_line > kScriptLines) s.current_line = 1;
    if (s.current_line < 1) s.current_line = kScriptLines;
    DrawHints(session);
    const FieldResult result = EditLine(session);
    switch (result.exit) {
      case FieldExit::kNext:
      case FieldExit::kDown: ++s.current_line; break;
      case FieldExit::kUp:
      case FieldExit::kPrevious: --s.current_line; break;
      case FieldExit::kEscape: return;
      case FieldExit::kFunctionKey: break;
      case FieldExit::kClick: GoToClickedLine(s, result.click); break;
    }
    DrawHints(session);
    if (result.exit != FieldExit::kFunctionKey) continue;
    // The edit may have changed the count the key was accepted with.
    if (!ScriptFunctionKeys(session.script).Takes(result.function_key)) continue;
    if (result.function_key == scan::kF7) InsertLine(session);
    if (result.function_key == scan::kF9) DeleteLine(session);
  }
}

enum class SaveAnswer { kYes, kNo, kGoOn };

SaveAnswer AskSaveChanges(ScriptSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const ColorScheme& c = app.colors;
  const ScriptColors colors = ColorsOf(session);
  PaintStatusRegion(screen, script_hint::kAllButExit, colors.grey_on_action);
  YesNoPrompt prompt(app);
  prompt.question = "Save Changes ( / )? ";
  prompt.yes_column = 18;
  prompt.no_column = 20;
  prompt.letters_attr = colors.banner;
  prompt.answer_column = 24;
  prompt.answer_attr = PackColor(c.Foreground(ScreenElement::kBanner) + kBlinking, c.Background(ScreenElement::kMenu));
  prompt.echo_attr = colors.banner;
  // Only a real No is held: any other key goes back to the lines at once.
  prompt.hold = AnswerHold::kNever;
  const YesNoAnswer answer = AskAndEcho(app, session.keys, prompt);
  app.field_cursor.active = true;
  if (answer.yes) return SaveAnswer::kYes;
  if (answer.key.upper != 'N') return SaveAnswer::kGoOn;
  HoldAnswer(app);
  return SaveAnswer::kNo;
}

// Back from the save prompt into the editing loop, on the current line.
void ResumeEditing(ScriptSession& session) {
  session.app.screen().FillRect(kPromptRow, 1, kPromptRow, 60, session.menu_attr);
  DrawHints(session);
}

void CloseEditor(ScriptSession& session, const SavedRect& under) {
  ScriptEditorState& s = session.script;
  session.app.screen().RestoreRect(under);
  InvalidateClock(session.app);
  session.host.ReturnToMenu(s.row_repaint);
  s.row_repaint = false;
  s.current_line = 0;
}

}  // namespace

FunctionKeys ScriptFunctionKeys(const ScriptEditorState& s) {
  return FunctionKeys{.f7 = s.lines[kScriptLines].empty() && s.line_count >= s.current_line,
                      .f9 = s.line_count > 0 && s.line_count >= s.current_line};
}

void RunScriptEditor(ScriptSession& session) {
  ScriptEditorState& s = session.script;
  s.changed = false;
  s.row_repaint = false;
  if (!session.host.LoadScript()) {
    session.host.ReturnToMenu(false);
    s.current_line = 0;
    return;
  }
  if (s.current_line == 0) s.current_line = 1;
  s.line_count = NonEmptyLines(s);
  const SavedRect under = session.app.screen().SaveRect(1, 1, kScreenRows, kScreenColumns);
  DrawScriptScreen(session);

  for (;;) {
    RunEditingLoop(session);
    if (!s.changed) break;
    const SaveAnswer answer = AskSaveChanges(session);
    if (answer == SaveAnswer::kNo) break;
    // A script that could not be written stays in the editor, so nothing typed is lost.
    if (answer == SaveAnswer::kYes && session.host.SaveScript()) break;
    ResumeEditing(session);
  }
  CloseEditor(session, under);
}

}  // namespace tarvo
