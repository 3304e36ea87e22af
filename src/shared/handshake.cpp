#include "shared/handshake.h"

#include <cstdlib>

#include "formats/key_file.h"
#include "formats/menu_file.h"

namespace tarvo {
namespace {

constexpr size_t kMaxNameKeys = 9;

bool IsStartKey(const std::optional<Key>& key, char start_key) {
  return key && !key->extended() && key->code == static_cast<uint8_t>(start_key);
}

bool IsTerminator(const Key& key) { return !key.extended() && key.code == kNameTerminator; }

char KeyChar(const Key& key) { return static_cast<char>(key.extended() ? 0 : key.code); }

// The path titles of tarvo.tmp; two title lines are all that is read, so a huge file is not read whole.
std::array<std::string, 2> ReadPathTitles(FileSystem& files) {
  auto bytes = files.ReadStart(kHandOverFile, kLargestFileRead);
  if (!bytes) return {};
  return ParsePathTitles(*bytes);
}

}  // namespace

void LoadKeyboardFile(Keyboard& keyboard, FileSystem& files) {
  if (auto bytes = files.ReadStart(kKeyboardFile, kLargestKeyFile)) keyboard.StuffKeys(DecodeKeyBytes(*bytes));
  files.Delete(kKeyboardFile);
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

  if (!IsTreeMenuName(name) || !platform.files.Exists(MenuFileName(name))) return start;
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
  platform.keyboard.ClearKeyboard();
  platform.keyboard.StuffKeys({Plain(kRefusedStartKey)});
  if (editor == Program::kSetup) files.Delete(kHandOverFile);
  if (!refused_start) platform.keyboard.StuffKeys({Plain(kNormalEndKey)});
  files.WriteAtomic(kKeyboardFile, EncodeKeyBytes(platform.keyboard.queue()));
  platform.console.Exec(*shell);
  std::abort();  // Exec never returns; the compiler cannot see that through the virtual call
}

}  // namespace tarvo
