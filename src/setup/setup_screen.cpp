/*
 * Paints the setup window from the values in memory and steps its choice fields through their
 * lists. The field table drives both: drawing calls a choice row's rotate function with step 0,
 * the arrow keys call it with 1 or -1, so one function reads, stores and shows the value. Even
 * step 0 therefore writes the setting back in its normal form, without marking the setup as
 * changed. The frame must be drawn first, since the labels, values and questions are laid over it,
 * and the clock is invalidated last because the frame covers it.
 */
#include "setup/setup_screen.h"

#include <array>

#include "formats/text.h"
#include "shared/clock.h"
#include "shared/frame.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {
namespace {

constexpr uint8_t kChoiceMarker = 177;

// The index is the code stored in the setup, so reordering the list would change the meaning of
// saved files. The padding to a common 11 characters lets a short text cover a longer one.
constexpr std::array<const char*, 5> kTimeTexts = {"Off        ", "12:00 am   ", "12:00:00 am", "24:00      ",
                                                   "24:00:00   "};
constexpr std::array<const char*, 9> kDateTexts = {
    "Off                    ", "MM-DD-YYYY             ", "Weekday, MM-DD-YYYY    ",
    "DD.MM.YYYY             ", "Weekday, DD.MM.YYYY    ", "Month DD, YYYY         ",
    "Weekday, Month DD, YYYY", "DD Month, YYYY         ", "Weekday, DD Month, YYYY"};
// Up to position 5 the position equals the minutes, which is why BlankingPosition searches only
// from position 6.
constexpr std::array<int, 12> kBlankingMinutes = {0, 1, 2, 3, 4, 5, 10, 15, 20, 30, 45, 60};

// The remainder of a negative number is negative in C++, hence the added count: from 0 a step of
// -1 in a list of 12 gives -1, then 11. From 11 a step of 1 gives 0.
int Rotate(int position, int step, int count) { return ((position + step) % count + count) % count; }

void DrawKeyLine(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  screen.PutText(22, 3, "Press:      to Exit            for Help        to Restore Original Colors", BrightOnMenu(app));
  // With equal foreground and background the key names would vanish, so they fall back to bright
  // white on black.
  const bool keys_unseen = app.colors.Foreground(ScreenElement::kErrorAction) ==
                           app.colors.Background(ScreenElement::kErrorAction);
  const int keys = keys_unseen ? 0x0F : ErrorAttr(app);
  screen.PutText(22, 11, "Esc", keys);
  screen.PutText(22, 31, "F1", keys);
  screen.PutText(22, 46, "F10", keys);
  // An unchanged setup shows the hint in grey, or in black when the menu background is that same
  // grey 7.
  const int save_fg = session.s.changed ? 15 : (MenuBg(app) == 7 ? 0 : 7);
  screen.PutText(22, 22, "/Save", PackColor(save_fg, MenuBg(app)));
}

// A colour cell in its element's own colours: the label or box, and the colour's name.
void DrawColorCell(SetupSession& session, const SetupFieldRow& entry) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int attr = app.colors.Attr(entry.element);
  screen.PutText(entry.row, entry.label_column, entry.label, attr);
  screen.PutText(entry.row, entry.value_column, ColorName(app.colors.Color(entry.element, entry.layer)), attr);
}

// The time and date formats are stored as their position in the list; a code
// the list does not hold is taken as Off. The clock line redraws in the new format.
int RotateClockFormat(SetupSession& session, const SetupFieldRow& entry, size_t formats, int step) {
  std::string& stored = session.app.setup.*entry.setting;
  const long code = NumberOfText(stored);
  const int count = static_cast<int>(formats);
  // The bad code becomes 0 before the step is applied: with five formats a stored "7" shows Off at
  // step 0, moves to 1 with Right and to 4 with Left.
  const int position = Rotate(code < 0 || code >= count ? 0 : static_cast<int>(code), step, count);
  stored = std::to_string(position);
  InvalidateClock(session.app);
  return position;
}

void ShowChoice(SetupSession& session, const SetupFieldRow& entry, std::string_view text) {
  session.app.screen().PutText(entry.row, entry.value_column, FitWidth(text, static_cast<size_t>(entry.width)),
                               kKeepColors);
}

// A setting's label, and its value: a text field's as stored, a choice's as its rotation shows it.
void DrawSetting(SetupSession& session, const SetupFieldRow& entry) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int menu = MenuAttr(app);
  screen.PutText(entry.row, entry.label_column, entry.label, menu);
  switch (entry.kind) {
    case SetupFieldKind::kText: screen.PutText(entry.row, entry.value_column, app.setup.*entry.setting, menu); break;
    case SetupFieldKind::kPassword:
      screen.PutText(entry.row, entry.value_column, MaskedText(app.setup.*entry.setting), menu);
      break;
    // A choice row must name its rotate function, as the pointer is called without a test.
    case SetupFieldKind::kChoice: entry.rotate(session, entry, 0); break;
    case SetupFieldKind::kColor: break;
  }
}

}  // namespace

std::string SpaceOut(std::string_view text) {
  std::string spaced;
  for (char c : text) {
    spaced.push_back(c);
    spaced.push_back(' ');
  }
  // Only the blank after the last character goes; an empty text has none to remove. A text of 13
  // characters becomes 25.
  if (!spaced.empty()) spaced.pop_back();
  return spaced;
}

void PutTextValue(TextScreen& screen, std::string_view value, const SetupFieldRow& entry, int attr) {
  const bool masked = entry.kind == SetupFieldKind::kPassword;
  // The mask needs a name of its own because the view passed below points into it until the call
  // ends.
  const std::string mask = masked ? MaskedText(value) : std::string();
  screen.PutTextPadded(entry.row, entry.value_column, masked ? std::string_view(mask) : value,
                       BoxEndColumn(entry) - entry.value_column, attr);
}

void DrawColorSection(SetupSession& session, bool only_current_row) {
  TextScreen& screen = session.app.screen();
  screen.PutText(14, 14, "COLOR CHOICES:         FOREGROUND      BACKGROUND", kKeepColors);
  const int current_row = RowOf(session.s.field).row;
  for (const SetupFieldRow& entry : SetupFieldTable()) {
    // The test is on the row and not on the field, because a cell is painted in its element's
    // combined colours: changing the foreground also alters the look of the background cell beside
    // it.
    if (entry.kind != SetupFieldKind::kColor || (only_current_row && entry.row != current_row)) continue;
    DrawColorCell(session, entry);
  }
  // The key line is painted in the menu and error colours, which may be the ones just changed.
  DrawKeyLine(session);
}

void DrawSetupScreen(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  const int menu = MenuAttr(app);
  // The banner band over rows 1 to 3, under the title.
  DrawWindow(app, {.foreground = MenuFg(app),
                   .background = MenuBg(app),
                   .width = 77,
                   .height = 23,
                   .style = 2,
                   .band_first = 1,
                   .band_last = 3});
  screen.PutText(3, 1, "\xCC" + Repeat('\xCD', 77) + "\xB9", kKeepColors);
  screen.PutText(25, 1, FitWidth(session.s.start_note, 80), 0x07);
  CenterPrint(app, 2, SpaceOut("PROGRAM SETUP"));
  // Both texts fill 11 cells, so either covers the other; a mode still undecided shows as Type
  // Over.
  screen.PutText(24, 64, session.s.insert_mode == InsertMode::kOn ? " Insert \xCD\xCD\xCD" : " Type Over ", menu);
  // The choices only show their values (step 0).
  for (const SetupFieldRow& entry : SetupFieldTable())
    if (entry.kind != SetupFieldKind::kColor) DrawSetting(session, entry);
  DrawColorSection(session, false);
  // The frame was drawn over the clock.
  InvalidateClock(app);
}

void MoveMarker(SetupSession& session, bool draw) {
  const SetupFieldRow& entry = RowOf(session.s.field);
  // The mode is recorded even for a field without a marker, since EditSetup repeats it on each
  // pass. MoveTo must erase before it changes the current field, as the column is taken from that
  // field.
  session.s.marker_drawn = draw;
  const int column = MarkerColumn(entry);
  if (column == 0) return;
  const char marker[2] = {draw ? static_cast<char>(kChoiceMarker) : ' ', '\0'};
  session.app.screen().PutText(entry.row, column, marker, MenuAttr(session.app));
}

// Minutes are tried before positions: "10" is found as ten minutes at position 6, not taken as
// position 10. "7" is not in the list and counts as position 7, which is 15 minutes; "25" is
// neither and gives Off.
int BlankingPosition(std::string_view stored) {
  const long minutes = NumberOfText(stored);
  for (size_t p = 6; p < kBlankingMinutes.size(); ++p)
    if (kBlankingMinutes[p] == minutes) return static_cast<int>(p);
  // A value the list does not hold counts as its position when it is one, else as Off.
  return minutes >= 0 && minutes <= 11 ? static_cast<int>(minutes) : 0;
}

// The position must lie within the list. Numbers are right-aligned in three cells, the width of
// "Off": position 3 gives two blanks and a 3.
std::string BlankingText(int position) {
  if (position == 0) return "Off";
  const std::string digits = std::to_string(kBlankingMinutes[static_cast<size_t>(position)]);
  return std::string(3 - digits.size(), ' ') + digits;
}

void RotateBlanking(SetupSession& session, const SetupFieldRow& entry, int step) {
  std::string& stored = session.app.setup.*entry.setting;
  const int position = Rotate(BlankingPosition(stored), step, static_cast<int>(kBlankingMinutes.size()));
  const std::string text = BlankingText(position);
  ShowChoice(session, entry, text);
  // The alignment blanks are for the screen only: Right on "45" shows " 60" and stores "60". For
  // position 0 the word Off itself is stored.
  stored = TrimLeft(text);
}

void RotateTimeFormat(SetupSession& session, const SetupFieldRow& entry, int step) {
  AppContext& app = session.app;
  const int position = RotateClockFormat(session, entry, kTimeTexts.size(), step);
  // Put back the frame line where a longer clock text may remain.
  TextScreen& screen = app.screen();
  // Positions 2 and 4 need no such repair: a single step reaches them only from a shorter time
  // text or from Off.
  if (position == 0) screen.PutText(1, 5, Repeat('\xCD', 11), kKeepColors);
  if (position == 1) screen.PutText(1, 14, Repeat('\xCD', 4), kKeepColors);
  if (position == 3) screen.PutText(1, 11, Repeat('\xCD', 7), kKeepColors);
  ShowChoice(session, entry, kTimeTexts[static_cast<size_t>(position)]);
}

void RotateDateFormat(SetupSession& session, const SetupFieldRow& entry, int step) {
  AppContext& app = session.app;
  const int position = RotateClockFormat(session, entry, kDateTexts.size(), step);
  // Off restores the frame line over columns 45 to 77, any date format only over 45 to 63.
  app.screen().PutText(1, 45, Repeat('\xCD', position == 0 ? 33 : 19), kKeepColors);
  ShowChoice(session, entry, kDateTexts[static_cast<size_t>(position)]);
}

void ToggleReturnToMain(SetupSession& session, const SetupFieldRow& entry, int step) {
  std::string& stored = session.app.setup.*entry.setting;
  long value = NumberOfText(stored);
  // With two values both directions do the same. A number other than 0 shows as Yes and is kept as
  // it is at step 0; the first real step turns it into 0.
  if (step != 0) value = value == 0 ? 1 : 0;
  stored = std::to_string(value);
  ShowChoice(session, entry, value == 0 ? "No " : "Yes");
}

int DrawSetupQuestion(AppContext& app, int column, std::string_view question) {
  TextScreen& screen = app.screen();
  screen.PutText(23, column, std::string(question), BrightOnMenu(app));
  const int error = ErrorAttr(app);
  // The question must contain "(" and end where the answer belongs. "Save Changes ( / )? " at
  // column 4 has its bracket at index 13, so Y goes to column 18, N to 20 and the answer cell to
  // 24.
  const int letters = column + static_cast<int>(question.find('(')) + 1;
  screen.PutText(23, letters, "Y", error);
  screen.PutText(23, letters + 2, "N", error);
  const int answer = column + static_cast<int>(question.size());
  screen.PutText(23, answer, "N", error | 0x80);
  return answer;
}

// The key is returned unjudged and nothing is put back: the caller saves the row beforehand,
// writes the chosen letter and restores the row if editing goes on.
KeyPress AskSetupQuestion(SetupSession& session, int column, std::string_view question, int& answer_column) {
  AppContext& app = session.app;
  YesNoPrompt prompt(app);
  prompt.question_column = column;
  prompt.question = std::string(question);
  // The question and its column are set before this call; the Y and N columns that WaitForAnswer
  // gets for clicks are read from the prompt after it.
  PlaceAnswerCells(prompt);
  answer_column = DrawSetupQuestion(app, column, question);
  app.screen().cursor.row = prompt.row;
  app.screen().cursor.column = answer_column;
  return WaitForAnswer(app, session.keys, prompt.row, prompt.yes_column, prompt.no_column);
}

}  // namespace tarvo
