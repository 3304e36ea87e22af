/*
 * Turns a snapshot of the tree into a nested ShownMenu value and prints that value as JSON or as
 * an indented outline. MenuOf recurses from the main menu through the titled menu choices,
 * converting code page 437 text to UTF-8 and hiding passwords as it goes. JsonOf and Outline then
 * read the finished value and never touch the snapshot, so both forms rest on the same facts. A
 * missing or unreadable file becomes a state word in its node, not an error, and the rest of the
 * tree is still shown.
 */
#include "tree/tree_show.h"

#include <nlohmann/json.hpp>

#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "platform/cp437.h"

namespace tarvo {
namespace {

using Json = nlohmann::ordered_json;

// Levels count from 0 at the main menu, so menus are opened at levels 0, 1 and 2; this limit is
// also what ends MenuOf's recursion.
constexpr int kDeepestMenuLevel = 2;

// MenuOf, JsonOf and Outline branch on these words, and the JSON prints them: a word changed here
// must change there too.
std::string KindName(const MenuChoice& choice) {
  switch (KindOf(choice)) {
    case ChoiceKind::kMenu:
      return "menu";
    case ChoiceKind::kScript:
      return "script";
    case ChoiceKind::kProgram:
      return "program";
    case ChoiceKind::kUndecided:
      return "undecided";
  }
  return "undecided";
}

ShownScript ScriptOf(const TreeSnapshot& tree, const std::string& name) {
  ShownScript script;
  const TreeFile* file = tree.Find(TreeFileKind::kScript, name);
  // A missing script still gets a name, the canonical one, so that the output says which file the
  // choice lacks.
  script.file = file ? file->stored : CanonicalFileName(TreeFileKind::kScript, name);
  if (!file) {
    script.state = "missing";
  } else if (!file->bytes) {
    script.state = "unreadable";
  } else {
    for (const std::string& line : SplitTextLines(*file->bytes)) script.lines.push_back(Cp437ToUtf8(line));
  }
  return script;
}

ShownMenu MenuOf(const TreeSnapshot& tree, const std::string& name, int level, const ShowOptions& options) {
  ShownMenu menu;
  const TreeFile* file = tree.Find(TreeFileKind::kMenu, name);
  menu.file = file ? file->stored : MenuFileName(name);
  if (!file) {
    menu.state = "missing";
    return menu;
  }
  // A menu too large to read whole shows as the programs show it: its first records.
  if (!file->MenuBytes()) {
    menu.state = "unreadable";
    return menu;
  }
  const MenuChoices parsed = ParseMenuFile(*file->MenuBytes());
  menu.choices.reserve(kChoicesPerMenu);
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    const MenuChoice& c = parsed[static_cast<size_t>(n - 1)];
    // An untitled record is skipped but the numbering goes on: with record 1 untitled, record 2
    // still shows with the letter of ChoiceLetter(2).
    if (c.title.empty()) continue;
    ShownChoice& choice = menu.choices.emplace_back();
    choice.letter = std::string(1, ChoiceLetter(n));
    choice.title = Cp437ToUtf8(c.title);
    choice.kind = KindName(c);
    if (choice.kind == "other") choice.kind_code = Cp437ToUtf8(c.kind);
    // Set before the branches on kind, so menus and scripts carry it too; an empty password stays
    // empty and is not shown as hidden.
    if (!c.password.empty()) choice.password = options.passwords ? Cp437ToUtf8(c.password) : kHiddenPassword;
    const std::string below = SubMenuName(level, name, n);
    if (choice.kind == "menu") {
      if (level < kDeepestMenuLevel)
        choice.menu = std::make_unique<ShownMenu>(MenuOf(tree, below, level + 1, options));
      continue;
    }
    choice.return_flag = Cp437ToUtf8(c.return_flag);
    if (choice.kind == "script") {
      choice.script = ScriptOf(tree, below);
      continue;
    }
    choice.drive = Cp437ToUtf8(c.drive);
    choice.directory = Cp437ToUtf8(c.directory);
    choice.command = Cp437ToUtf8(c.command);
    choice.parameter = Cp437ToUtf8(c.parameter);
  }
  if (menu.choices.empty()) menu.state = "empty";
  return menu;
}

void AddState(Json& node, const std::string& state) {
  if (!state.empty()) node[state] = true;
}

Json JsonOf(const ShownMenu& menu) {
  Json node;
  node["file"] = menu.file;
  AddState(node, menu.state);
  // An array from the start, so a missing menu gives [] and not null.
  Json choices = Json::array();
  for (const ShownChoice& c : menu.choices) {
    Json choice;
    choice["letter"] = c.letter;
    choice["title"] = c.title;
    choice["kind"] = c.kind;
    if (!c.kind_code.empty()) choice["kind_code"] = c.kind_code;
    if (!c.password.empty()) choice["password"] = c.password;
    if (c.kind == "menu") {
      if (c.menu) choice["menu"] = JsonOf(*c.menu);
    } else if (c.script) {
      choice["return"] = c.return_flag;
      Json script;
      script["file"] = c.script->file;
      AddState(script, c.script->state);
      if (c.script->state.empty()) script["lines"] = c.script->lines;
      choice["script"] = std::move(script);
    } else {
      choice["drive"] = c.drive;
      choice["directory"] = c.directory;
      choice["command"] = c.command;
      choice["parameter"] = c.parameter;
      choice["return"] = c.return_flag;
    }
    choices.push_back(std::move(choice));
  }
  node["choices"] = std::move(choices);
  return node;
}

std::string Shown(const std::string& text) { return text.empty() || text == " " ? "-" : text; }

std::string StateNote(const std::string& state) { return state.empty() ? "" : ", " + state; }

void Outline(const ShownMenu& menu, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(2 * depth), ' ');
  // Three more blanks put the detail under the title, past the letter, dot and blank: at depth 1
  // the letter stands after 2 blanks and the detail after 5.
  const std::string detail = indent + "   ";
  for (const ShownChoice& c : menu.choices) {
    out += indent + c.letter + ". " + c.title + " [";
    if (c.kind == "menu") {
      out += "menu";
      if (c.menu) out += " " + c.menu->file + StateNote(c.menu->state);
    } else if (c.script) {
      out += "script " + c.script->file + StateNote(c.script->state);
    } else if (c.kind == "undecided") {
      out += "kind not set";
    } else if (c.kind == "other") {
      out += "kind " + c.kind_code;
    } else {
      out += c.kind;
    }
    if (!c.password.empty()) out += ", password " + c.password;
    out += "]\n";
    // A menu choice at the deepest level has no menu set; it must print neither a sub-outline nor
    // the program line.
    if (c.menu) {
      Outline(*c.menu, depth + 1, out);
    } else if (c.script) {
      for (const std::string& line : c.script->lines) out += detail + line + "\n";
    } else if (c.kind != "menu") {
      out += detail + "Drive: " + Shown(c.drive) + "  Directory: " + Shown(c.directory) + "  Command: " +
             Shown(c.command) + "  Parameter: " + Shown(c.parameter) + "  Return: " + Shown(c.return_flag) + "\n";
    }
  }
}

}  // namespace

ShownMenu ShownTree(const TreeSnapshot& tree, const ShowOptions& options) {
  return MenuOf(tree, std::string(kMainMenuName), 0, options);
}

std::string ShowTreeJson(const TreeSnapshot& tree, const ShowOptions& options) {
  return JsonOf(ShownTree(tree, options)).dump(2) + "\n";
}

std::string ShowTreeOutline(const TreeSnapshot& tree, const ShowOptions& options) {
  const ShownMenu root = ShownTree(tree, options);
  std::string out = "Main Menu (" + root.file + StateNote(root.state) + ")\n";
  out.reserve(1 << 20);
  Outline(root, 1, out);
  return out;
}

}  // namespace tarvo
