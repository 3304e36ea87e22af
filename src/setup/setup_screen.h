// The setup screen: its drawing, the choice fields' rotations and the marker.
#pragma once

#include <string>
#include <string_view>

#include "setup/setup_session.h"

namespace tarvo {

// "PROGRAM SETUP" -> "P R O G R A M   S E T U P".
std::string SpaceOut(std::string_view text);

// The whole screen from the values in memory: frame, key line, fields, colours.
void DrawSetupScreen(SetupSession& session);
// With only_current_row, of the colour rows only the one holding the current field.
void DrawColorSection(SetupSession& session, bool only_current_row);

// Puts what a text field shows: its value, masked for a password, padded to its box.
void PutTextValue(TextScreen& screen, std::string_view value, const SetupFieldRow& entry, int attr);

// Draws (or erases) the choice marker of the current field; text
// fields have none.
void MoveMarker(SetupSession& session, bool draw);
// A question of the setup on row 23 from column: its text bright on the menu
// background, the Y and N inside its "( / )" in the error colours, and the
// answer cell after it holding a blinking N. Returns the answer cell's column.
int DrawSetupQuestion(AppContext& app, int column, std::string_view question);

// A question of the setup drawn so and its answer read: the cursor (hidden)
// on the answer cell, keys typed before it dropped, a click on its Y or N as
// that key (WaitForAnswer). The answer cell's column goes to answer_column.
KeyPress AskSetupQuestion(SetupSession& session, int column, std::string_view question, int& answer_column);

// The choice fields' rotations (RotateChoiceFn).
void RotateBlanking(SetupSession& session, const SetupFieldRow& entry, int step);
void RotateTimeFormat(SetupSession& session, const SetupFieldRow& entry, int step);
void RotateDateFormat(SetupSession& session, const SetupFieldRow& entry, int step);
void ToggleReturnToMain(SetupSession& session, const SetupFieldRow& entry, int step);

// Shown texts of the choice positions.
std::string BlankingText(int position);
int BlankingPosition(std::string_view stored);

}  // namespace tarvo
