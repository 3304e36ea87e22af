#include "shared/handshake.h"

#include <cstdlib>

#include "shared/text.h"

namespace tarvo {
namespace {

constexpr size_t kMaxNameKeys = 9;
constexpr size_t kMaxPathTitle = 25;  // a title never holds more than its choice's field

bool IsStartKey(const std::optional<Key>& key, char start_key) {
  return key && !key->extended() && key->code == static_cast<uint8_t>(start_key);
}

bool IsTerminator(const Key& key) { return !key.extended() && key.code == kNameTerminator; }

char KeyChar(const Key& key) { return static_cast<char>(key.extended() ? 0 : key.code); }

// Lines of tarvo.tmp without their line ends (CR LF, or LF alone from a hand-made file).
std::array<std::string, 2> ReadPathTitles(FileSystem& files) {
  std::array<std::string, 2> titles;
  // Two title lines are all that is read; a huge file is not read whole.
  auto bytes = files.ReadStart(kHandOverFile, kLargestFileRead);
  if (!bytes) return titles;
  size_t pos = 0;
  for (std::string& title : titles) {
    if (pos >= bytes->size()) break;
    size_t end = bytes->find('\n', pos);
    std::string line = bytes->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    title = line.substr(0, kMaxPathTitle);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return titles;
}

}  // namespace

std::string_view ExecutableName(Program program) {
  switch (program) {
    case Program::kMenuEditor: return "tarvo3";
    case Program::kSetup: return "tarvo2";
    case Program::kShell: return "tarvo";
  }
  return "tarvo";
}

bool IsTreeMenuName(std::string_view name) {
  if (name.empty() || name.size() > 2) return false;
  for (char c : name)
    if (c < 'A' || c > 'T') return false;
  return true;
}

MenuStart StartMenuEditorHandshake(Platform& platform) {
  Keyboard& keys = platform.keyboard;
  MenuStart start;
  if (!IsStartKey(keys.ReadNoWait(), kMenuEditorStartKey)) HandBack(platform, Program::kMenuEditor, true);

  std::optional<Key> key = keys.ReadNoWait();
  if (!key || IsTerminator(*key)) return start;
  std::string name(1, KeyChar(*key));
  while (name.size() < kMaxNameKeys) {
    key = keys.ReadNoWait();
    if (!key || IsTerminator(*key)) break;
    name.push_back(KeyChar(*key));
  }

  if (!IsTreeMenuName(name) || !platform.files.Exists(name + ".VAR")) return start;
  start.menu_name = name;
  start.menu_level = static_cast<int>(name.size());
  auto titles = ReadPathTitles(platform.files);
  start.menu_path[1] = titles[0];
  start.menu_path[2] = titles[1];
  return start;
}

void StartSetupHandshake(Platform& platform) {
  if (!IsStartKey(platform.keyboard.ReadNoWait(), kSetupStartKey)) HandBack(platform, Program::kSetup, true);
}

void HandBack(Platform& platform, Program editor, bool refused_start) {
  FileSystem& files = platform.files;
  // The current drive is never A or B here, so a floppy test has no place.
  auto shell = files.PathOf(kShellProgram);
  if (!shell) {
    const std::string hint = std::string(ExecutableName(editor)) +
                             ": start it from the menu shell";
    platform.console.Exit(0, refused_start ? hint : "");
  }
  platform.keyboard.Clear();
  platform.keyboard.Stuff(std::string(1, kRefusedStartKey));
  if (editor == Program::kSetup) files.Delete(kHandOverFile);
  if (!refused_start) platform.keyboard.Stuff(std::string(1, kNormalEndKey));
  files.WriteAtomic(kKeyboardFile, EncodeKeyBytes(platform.keyboard.queue()));
  platform.console.Exec(*shell);
  std::abort();  // Exec never returns; the compiler cannot see that through the virtual call
}

}  // namespace tarvo
