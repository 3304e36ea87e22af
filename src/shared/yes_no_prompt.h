// The Yes/No questions: a question ending in "( / )?", a coloured "Y" and "N"
// in the blanks, an answer cell after it, one key read with the field cursor
// parked, and the answer echoed in the cell and held there a moment, so that
// the user sees what was taken before the question goes.
#pragma once

#include <string>

#include "shared/app_context.h"
#include "shared/key_wait.h"

namespace tarvo {

// How long an echoed answer stays before the screen moves on: half a second,
// in the 18.2 ticks a second of the programs' clock.
constexpr int kAnswerHoldTicks = 9;
inline void HoldAnswer(AppContext& app) { app.console().WaitTicks(kAnswerHoldTicks); }

// When the echoed answer is held.
enum class AnswerHold {
  kAlways,
  kAfterNo,  // a Yes goes straight on to its work, which the user then watches
  kNever,    // the caller holds it, on the keys it knows
};

struct YesNoPrompt {
  // On the program's own question row.
  explicit YesNoPrompt(const AppContext& app) : row(app.variant().yes_no_row) {}

  int row;
  int question_column = 4;
  std::string question;  // written keeping the colours on the screen
  int yes_column = 0, no_column = 0, letters_attr = 0x07;
  int answer_column = 0;
  char answer_cell = '\xDB';  // the default answer or a block, blinking
  int answer_attr = 0x87;
  int echo_attr = 0x07;         // the answer as echoed
  uint8_t yes_scan = 0;         // an extended key that also answers Yes (0: none)
  AnswerHold hold = AnswerHold::kAlways;
};

struct YesNoAnswer {
  KeyPress key;  // as read: the caller may tell Escape from No
  bool yes = false;
};

// The Y and N in the blanks of the question's "( / )" and the answer cell two
// columns after its end, the way the programs' own questions are laid out.
void PlaceAnswerCells(YesNoPrompt& prompt);
// The key that answers a question on row, with its Y and N at the columns:
// keys typed before the question appeared are dropped; a click on the Y or
// the N is that letter, other clicks and the wheel do nothing.
KeyPress WaitForAnswer(AppContext& app, KeyWait& keys, int row, int yes_column, int no_column);
// The whole question: asks, echoes Y for the Y key (or prompt.yes_scan) and N
// for any other key, and holds the echo as prompt.hold says.
YesNoAnswer AskAndEcho(AppContext& app, KeyWait& keys, const YesNoPrompt& prompt);

}  // namespace tarvo
