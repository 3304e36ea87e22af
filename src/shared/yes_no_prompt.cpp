#include "shared/yes_no_prompt.h"

namespace tarvo {

void PlaceAnswerCells(YesNoPrompt& prompt) {
  const size_t blanks = prompt.question.find("( / )");
  const int open = prompt.question_column + static_cast<int>(blanks == std::string::npos ? 0 : blanks);
  prompt.yes_column = open + 1;
  prompt.no_column = open + 3;
  prompt.answer_column = prompt.question_column + static_cast<int>(prompt.question.size());
}

KeyPress WaitForAnswer(AppContext& app, KeyWait& keys, int row, int yes_column, int no_column) {
  // A key typed before the question appeared was not meant for it.
  app.keyboard().ClearKeyboard();
  for (;;) {
    KeyPress key = keys.WaitForKey();
    if (!key.mouse) return key;
    if (!key.Clicked() || key.mouse->row != row) continue;
    const int column = key.mouse->column;
    if (column != yes_column && column != no_column) continue;
    const uint8_t letter = column == yes_column ? 'Y' : 'N';
    KeyPress answer;
    answer.raw = Plain(letter);
    answer.upper = letter;
    return answer;
  }
}

namespace {

// Shows the prompt, hides the cursor (on the answer cell) and waits for one key.
KeyPress AskYesNo(AppContext& app, KeyWait& keys, const YesNoPrompt& prompt) {
  TextScreen& screen = app.screen();
  screen.cursor.visible = false;
  screen.PutText(prompt.row, prompt.question_column, prompt.question, kKeepColors);
  screen.PutText(prompt.row, prompt.yes_column, "Y", prompt.letters_attr);
  screen.PutText(prompt.row, prompt.no_column, "N", prompt.letters_attr);
  screen.PutText(prompt.row, prompt.answer_column, std::string(1, prompt.answer_cell), prompt.answer_attr);
  // The cursor, hidden, on the answer cell, where a screen reader looks.
  screen.cursor.row = prompt.row;
  screen.cursor.column = prompt.answer_column;
  // Neither the clock redraw nor help may take the prompt for a field.
  const bool field_cursor = app.field_cursor.active;
  app.field_cursor.active = false;
  KeyPress key = WaitForAnswer(app, keys, prompt.row, prompt.yes_column, prompt.no_column);
  app.field_cursor.active = field_cursor;
  return key;
}

}  // namespace

YesNoAnswer AskAndEcho(AppContext& app, KeyWait& keys, const YesNoPrompt& prompt) {
  YesNoAnswer answer;
  answer.key = AskYesNo(app, keys, prompt);
  const KeyPress& key = answer.key;
  answer.yes = key.extended() ? prompt.yes_scan != 0 && key.raw.scan == prompt.yes_scan : key.upper == 'Y';
  app.screen().PutText(prompt.row, prompt.answer_column, answer.yes ? "Y" : "N", prompt.echo_attr);
  const bool hold = prompt.hold == AnswerHold::kAlways || (prompt.hold == AnswerHold::kAfterNo && !answer.yes);
  if (hold) HoldAnswer(app);
  return answer;
}

}  // namespace tarvo
