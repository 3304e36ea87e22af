// Any bytes as a script file: loading keeps at most twenty lines in the table,
// and saving what was loaded writes every non-empty line of the file again, in
// order, after the lines made from the choice (none from a file of NUL bytes
// only); saving twice gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/script_file.h"
#include "fuzz/fuzz_check.h"
#include "scripts/script_lines.h"

using namespace tarvo;

namespace {

std::vector<std::string> NonEmpty(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!line.empty()) kept.push_back(line);
  return kept;
}

void Check(const MenuChoice& choice, const std::string& file) {
  ScriptEditorState script;
  FillScript(script, choice, file);
  FUZZ_CHECK(script.line_count >= 0 && script.line_count <= kScriptLines);
  FUZZ_CHECK(script.current_line == script.line_count);
  FUZZ_CHECK(script.lines[0].empty() && script.lines[kScriptLines + 1].empty());

  const std::string packed = PackScript(script);
  FUZZ_CHECK(packed.empty() || packed.ends_with("\r\n"));
  std::vector<std::string> expected = LinesFromChoice(choice);
  // A file of NUL bytes only (preallocated, or left so by a crash) holds no command.
  if (file.find_first_not_of('\0') != std::string::npos)
    for (const std::string& line : NonEmpty(SplitTextLines(file))) expected.push_back(line);
  FUZZ_CHECK(NonEmpty(SplitTextLines(packed)) == NonEmpty(expected));

  ScriptEditorState again;
  FillScript(again, MenuChoice{}, packed);
  FUZZ_CHECK(PackScript(again) == packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  Check(MenuChoice{}, file);
  Check(MenuChoice{"Lotus", "P", "N", "D", "\\LOTUS", "LOTUS", "N", ""}, file);
  return 0;
}
