/*
 * Searches a whole tree for a text and reports the first match of each choice. FindInTree turns
 * the text into code page 437 bytes, and both it and the stored fields then go through FoldedText,
 * so that they are compared as Unicode in one letter case. Match leaves the choice's shown name
 * empty for FindInTree to fill in.
 */
#include "tree/tree_find.h"

#include <optional>

#include "platform/cp437.h"
#include "tree/tree_text.h"

namespace tarvo {
namespace {

// One letter case for the letters code page 437 has in both: ASCII, Latin-1's
// accented capitals and the Greek ones.
char32_t Folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // The sign × (0xD7) sits among the capitals but is no letter; adding 0x20 would make it ÷. É,
  // 0xC9, becomes é, 0xE9.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  return c;
}

std::u32string FoldedText(std::string_view cp437) {
  std::u32string text;
  text.reserve(cp437.size());
  // The cast matters where char is signed: a byte above 0x7F would otherwise be a negative number.
  for (char byte : cp437) text.push_back(Folded(Cp437ToUnicode(static_cast<uint8_t>(byte))));
  return text;
}

std::optional<FoundChoice> Match(const ChoicePath& path, const TreeNode& node, const std::u32string& wanted) {
  const auto holds = [&](std::string_view text) { return FoldedText(text).find(wanted) != std::u32string::npos; };
  const MenuChoice& choice = node.choice;
  const bool program = KindOf(choice) == ChoiceKind::kProgram || KindOf(choice) == ChoiceKind::kUndecided;
  const std::pair<const char*, const std::string*> fields[] = {
      {"title", &choice.title},
      {"command", program ? &choice.command : nullptr},
      {"directory", program ? &choice.directory : nullptr},
  };
  // An empty wanted text is found at once in the title, so every choice matches.
  for (const auto& [where, value] : fields)
    if (value && holds(*value)) return FoundChoice{path, "", where, *value};
  if (node.script)
    for (size_t i = 0; i < node.script->size(); ++i)
      if (holds((*node.script)[i]))
        return FoundChoice{path, "", "script line " + std::to_string(i + 1), (*node.script)[i]};
  return std::nullopt;
}

}  // namespace

std::vector<FoundChoice> FindInTree(const TreeModel& tree, std::string_view text) {
  std::vector<FoundChoice> found;
  const auto bytes = BytesOfText(text);
  if (!bytes) return found;  // a character no file can hold
  const std::u32string wanted = FoldedText(*bytes);
  for (const auto& [path, node] : tree.nodes)
    if (auto match = Match(path, node, wanted)) {
      match->choice = ShownPath(path, tree);
      found.push_back(std::move(*match));
    }
  return found;
}

std::string FoundLine(const FoundChoice& found) {
  return found.choice + ": " + found.where + " " + TomlString(found.text);
}

}  // namespace tarvo
