// Script files <name>.SCR: one DOS command per text line, kept next to the
// menu files; the name a choice's script has, the first lines a program choice
// gives it, and how the stored bytes split into lines and are written back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/menu_file.h"

namespace tarvo {

// A script holds at most twenty command lines.
constexpr int kScriptLines = 20;
constexpr std::string_view kScriptFileExtension = ".SCR";

// "DC.SCR": the sub-file base name of the choice, upper case, and ".SCR".
std::string ScriptFileName(int menu_level, std::string_view menu_name, int choice);

// The lines a program choice gives its first script: "D:", "cd \LOTUS", "LOTUS".
std::vector<std::string> LinesFromChoice(const MenuChoice& choice);

// The text lines of a file as stored: ended by CR LF or by LF alone, the last
// one possibly without an end. The bytes of each line are kept as they are.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// One script line as stored: its bytes and CR LF.
void AppendScriptLine(std::string& bytes, std::string_view line);

}  // namespace tarvo
