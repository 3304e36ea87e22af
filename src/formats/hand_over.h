// What the shell and the editors leave each other: the start and end keys put
// in the keyboard buffer, and tarvo.tmp, the titles of the menus on the path
// to the menu being edited.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo {

constexpr char kMenuEditorStartKey = '3';
constexpr char kSetupStartKey = '2';
constexpr uint8_t kNameTerminator = 175;  // "»"
constexpr char kRefusedStartKey = 20;     // Ctrl+T
constexpr char kNormalEndKey = 'S';
constexpr std::string_view kHandOverFile = "tarvo.tmp";
constexpr std::string_view kShellProgram = "TARVO.EXE";

// A menu name the shell may send: one or two letters A-T. Anything else would
// name a file the tree does not have (or one outside it), so it opens the main menu.
bool IsTreeMenuName(std::string_view name);

// tarvo.tmp's bytes: one title per line, each ended by CR LF; a CR or LF inside
// a title becomes a blank, so that a title is one line.
std::string PackPathTitles(const std::string* titles, size_t count);
// The first two titles of tarvo.tmp's bytes (CR LF lines, or LF alone from a
// hand-made file), each cut to the 25 characters a title holds.
std::array<std::string, 2> ParsePathTitles(std::string_view bytes);

}  // namespace tarvo
