// The setup screen: its drawing, the choice fields' rotations and the marker.
#pragma once

#include <string>
#include <string_view>

#include "setup/setup_session.h"

namespace tarvo {

// "PROGRAM SETUP" -> "P R O G R A M   S E T U P".
std::string SpaceOut(std::string_view text);

void DrawSetupScreen(SetupSession& session);
// With only_current_row, of the six colour rows only the one holding the current field.
void DrawColorSection(SetupSession& session, bool only_current_row);

// The text fields 1-4.
struct TextFieldSpec {
  int row;
  int max_length;
  bool password;
};
TextFieldSpec TextFieldOf(int field);
// Screen row of a field 1-20.
int RowOfField(int field);
// What a text field shows: its value, masked for a password, padded to its box.
std::string ShownTextValue(std::string_view value, const TextFieldSpec& text_field);

// MoveMarker: draws (or erases) the choice marker of the current field; for a colour
// cell returns its highest colour (15 foreground, 7 background), else 0.
int MoveMarker(SetupSession& session, bool draw);

// The four choice operations: rotate on Right/Left in last_key, else only show.
void RotateBlanking(SetupSession& session);
void RotateTimeFormat(SetupSession& session);
void RotateDateFormat(SetupSession& session);
void ToggleReturnToMain(SetupSession& session);

// Shown texts of the choice positions.
std::string BlankingText(int position);
int BlankingPosition(std::string_view stored);

}  // namespace tarvo
