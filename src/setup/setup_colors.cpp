/*
 * Changes colours while the setup screen is showing them, writing straight into the application's
 * colour scheme. One path steps a single cell's colour and repaints what uses it; the other asks
 * first, then copies back the whole set of original colours kept in the setup state and redraws
 * the screen.
 */
#include "setup/setup_colors.h"

#include "setup/setup_screen.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

void RotateColor(SetupSession& session, int step) {
  AppContext& app = session.app;
  const SetupFieldRow& entry = RowOf(session.s.field);
  MoveMarker(session, true);
  const int highest = HighestColor(entry.layer);
  int& color = app.colors.Color(entry.element, entry.layer);
  // Both directions wrap: a foreground at 15 steps right to 0, and 0 steps left to 15; for a
  // background the top is 7. A value out of range lands on an end of the range.
  if (step > 0) color = color >= highest || color < 0 ? 0 : color + 1;
  if (step < 0) color = color <= 0 || color > highest ? highest : color - 1;
  app.screen().PutText(entry.row, entry.value_column, ColorName(color), kKeepColors);

  // Everything the element colours on this screen shows the new colour at once.
  switch (entry.element) {
    case ScreenElement::kMenu:
      // The redraw comes after the MoveMarker call at the top, so the marker is set again
      // afterwards.
      DrawSetupScreen(session);
      MoveMarker(session, true);
      break;
    case ScreenElement::kBanner:
      DrawColorSection(session, true);
      app.screen().SetRectAttr(1, 1, 3, 79, app.colors.Attr(ScreenElement::kBanner));
      break;
    case ScreenElement::kErrorAction:  // the key line, which every row redraw includes
    case ScreenElement::kDesktop:
    case ScreenElement::kHelp:
    case ScreenElement::kPassword: DrawColorSection(session, true); break;
  }
}

void RestoreOriginalColors(SetupSession& session) {
  AppContext& app = session.app;
  TextScreen& screen = app.screen();
  SetupState& s = session.s;
  s.in_prompt = true;
  s.prompt_rows = screen.SaveRect(kSetupKeyRow, 2, kSetupQuestionRow, 78);
  screen.SetRectAttr(kSetupKeyRow, kSaveHintFirst, kSetupKeyRow, 45, DimOnMenu(app));
  int answer_column = 0;
  const KeyPress answer = AskSetupQuestion(session, 45, "Restore Original Colors ( / )? ", answer_column);
  const int error = ErrorAttr(app);
  // Only Y restores; every other answer, extended keys included, is taken as No.
  if (!answer.extended() && answer.upper == 'Y') {
    s.changed = true;
    screen.PutText(kSetupQuestionRow, answer_column, "Y", error);
    app.colors = s.original_colors;
    HoldAnswer(app);
    DrawSetupScreen(session);
  } else {
    screen.PutText(kSetupQuestionRow, answer_column, "N", error);
    screen.RestoreRect(s.prompt_rows);
    HoldAnswer(app);
  }
  screen.PutText(kSetupQuestionRow, 2, std::string(77, ' '), kKeepColors);
  s.in_prompt = false;
}

}  // namespace tarvo
