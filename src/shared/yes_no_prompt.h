// The Yes/No prompts of the menu changes editor: a question ending in "( / )?",
// a coloured "Y" and "N" in the blanks, an answer cell after it, one key read
// with the field cursor parked, and the answer echoed in the cell.
#pragma once

#include <string>

#include "shared/app_context.h"
#include "shared/key_wait.h"

namespace tarvo {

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
};

// The Y and N in the blanks of the question's "( / )" and the answer cell two
// columns after its end, the way the programs' own questions are laid out.
void PlaceAnswerCells(YesNoPrompt& prompt);
// Shows the prompt, hides the cursor and waits for one key.
KeyPress AskYesNo(AppContext& app, KeyWait& keys, const YesNoPrompt& prompt);
// Writes the answer ('Y' or 'N') in the answer cell.
void EchoAnswer(AppContext& app, const YesNoPrompt& prompt, char answer, int attr);

}  // namespace tarvo
