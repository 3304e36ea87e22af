#include "tree/tree_show.h"

#include "menuedit/menu_file.h"
#include "platform/cp437.h"
#include "scripts/script_file.h"

namespace tarvo {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kDeepestMenuLevel = 2;

std::string KindName(const MenuChoice& choice) {
  if (choice.IsMenu()) return "menu";
  if (choice.IsScript()) return "script";
  if (choice.kind == "P") return "program";
  if (choice.kind.empty() || choice.kind == " ") return "undecided";
  return "other";
}

Json ScriptModel(const TreeSnapshot& tree, const std::string& name) {
  Json script;
  const TreeFile* file = tree.Find(TreeFileKind::kScript, name);
  script["file"] = file ? file->stored : CanonicalFileName(TreeFileKind::kScript, name);
  if (!file) {
    script["missing"] = true;
    return script;
  }
  if (!file->bytes) {
    script["unreadable"] = true;
    return script;
  }
  Json lines = Json::array();
  for (const std::string& line : SplitTextLines(*file->bytes)) lines.push_back(Cp437ToUtf8(line));
  script["lines"] = std::move(lines);
  return script;
}

Json MenuModel(const TreeSnapshot& tree, const std::string& name, int level, const ShowOptions& options) {
  Json menu;
  const TreeFile* file = tree.Find(TreeFileKind::kMenu, name);
  menu["file"] = file ? file->stored : MenuFileName(name);
  Json choices = Json::array();
  if (!file) {
    menu["missing"] = true;
  } else if (!file->bytes) {
    menu["unreadable"] = true;
  } else {
    const MenuChoices parsed = ParseMenuFile(*file->bytes);
    for (int n = 1; n <= kChoicesPerMenu; ++n) {
      const MenuChoice& c = parsed[static_cast<size_t>(n - 1)];
      if (c.title.empty()) continue;
      Json choice;
      choice["letter"] = std::string(1, ChoiceLetter(n));
      choice["title"] = Cp437ToUtf8(c.title);
      const std::string kind = KindName(c);
      choice["kind"] = kind;
      if (kind == "other") choice["kind_code"] = Cp437ToUtf8(c.kind);
      if (!c.password.empty())
        choice["password"] = options.passwords ? Cp437ToUtf8(c.password) : std::string(kHiddenPassword);
      const std::string below = SubMenuName(level, name, n);
      if (kind == "menu") {
        if (level < kDeepestMenuLevel) choice["menu"] = MenuModel(tree, below, level + 1, options);
      } else if (kind == "script") {
        choice["return"] = Cp437ToUtf8(c.return_flag);
        choice["script"] = ScriptModel(tree, below);
      } else {
        choice["drive"] = Cp437ToUtf8(c.drive);
        choice["directory"] = Cp437ToUtf8(c.directory);
        choice["command"] = Cp437ToUtf8(c.command);
        choice["parameter"] = Cp437ToUtf8(c.parameter);
        choice["return"] = Cp437ToUtf8(c.return_flag);
      }
      choices.push_back(std::move(choice));
    }
    if (choices.empty()) menu["empty"] = true;
  }
  menu["choices"] = std::move(choices);
  return menu;
}

std::string Shown(const Json& value) {
  const std::string text = value.get<std::string>();
  return text.empty() || text == " " ? "-" : text;
}

// ", missing" and the like for a file that is not there as it should be.
std::string FileState(const Json& node) {
  for (const char* state : {"missing", "unreadable", "empty"})
    if (node.contains(state)) return std::string(", ") + state;
  return "";
}

void OutlineChoices(const Json& menu, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(2 * depth), ' ');
  const std::string detail = indent + "   ";
  for (const Json& choice : menu["choices"]) {
    const std::string kind = choice["kind"].get<std::string>();
    out += indent + choice["letter"].get<std::string>() + ". " + choice["title"].get<std::string>() + " [";
    if (kind == "menu") {
      out += "menu";
      if (choice.contains("menu")) out += " " + choice["menu"]["file"].get<std::string>() + FileState(choice["menu"]);
    } else if (kind == "script") {
      out += "script " + choice["script"]["file"].get<std::string>() + FileState(choice["script"]);
    } else if (kind == "undecided") {
      out += "kind not set";
    } else if (kind == "other") {
      out += "kind " + choice["kind_code"].get<std::string>();
    } else {
      out += kind;
    }
    if (choice.contains("password")) out += ", password " + choice["password"].get<std::string>();
    out += "]\n";
    if (kind == "menu") {
      if (choice.contains("menu")) OutlineChoices(choice["menu"], depth + 1, out);
    } else if (kind == "script") {
      if (choice["script"].contains("lines"))
        for (const Json& line : choice["script"]["lines"]) out += detail + line.get<std::string>() + "\n";
    } else {
      out += detail + "Drive: " + Shown(choice["drive"]) + "  Directory: " + Shown(choice["directory"]) +
             "  Command: " + Shown(choice["command"]) + "  Parameter: " + Shown(choice["parameter"]) +
             "  Return: " + Shown(choice["return"]) + "\n";
    }
  }
}

}  // namespace

Json TreeModel(const TreeSnapshot& tree, const ShowOptions& options) {
  return MenuModel(tree, std::string(kMainMenuName), 0, options);
}

std::string ShowTreeJson(const TreeSnapshot& tree, const ShowOptions& options) {
  return TreeModel(tree, options).dump(2) + "\n";
}

std::string ShowTreeOutline(const TreeSnapshot& tree, const ShowOptions& options) {
  const Json root = TreeModel(tree, options);
  std::string out = "Main Menu (" + root["file"].get<std::string>() + FileState(root) + ")\n";
  OutlineChoices(root, 1, out);
  return out;
}

}  // namespace tarvo
