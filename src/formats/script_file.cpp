/*
 * Names script files, drafts the first lines of a script from a program choice, and splits and
 * builds script text. SplitTextLines takes either line end while AppendScriptLine writes CR LF, so
 * lines that pass through both end alike.
 */
#include "formats/script_file.h"

#include "platform/dos_names.h"

namespace tarvo {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool StartsWithMarker(const std::string& text) { return !text.empty() && text[0] == kScriptMarker; }

}  // namespace

std::string ScriptFileName(int menu_level, std::string_view menu_name, int choice) {
  return UpperAscii(SubMenuName(menu_level, menu_name, choice)) + std::string(kScriptFileExtension);
}

std::vector<std::string> LinesFromChoice(const MenuChoice& choice) {
  std::vector<std::string> lines;
  // Only an upper-case letter makes a drive line; a blank or the script marker adds none.
  if (!choice.drive.empty() && choice.drive[0] >= 'A' && choice.drive[0] <= 'Z')
    lines.push_back(std::string(1, choice.drive[0]) + ":");
  if (!choice.directory.empty() && !StartsWithMarker(choice.directory)) lines.push_back("cd " + choice.directory);
  if (!choice.command.empty() && !StartsWithMarker(choice.command)) lines.push_back(choice.command);
  return lines;
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // The start of the next line is fixed before end moves back over a CR.
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    // Without end > start, an empty line would look at the byte before its own start. "A", CR, LF,
    // LF, "B" gives "A", an empty line and "B".
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.emplace_back(bytes.substr(start, end - start));
    start = next;
  }
  return lines;
}

void AppendScriptLine(std::string& bytes, std::string_view line) {
  bytes += line;
  bytes += kLineEnd;
}

}  // namespace tarvo
