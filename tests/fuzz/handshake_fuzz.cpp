// Any tarvo.kbd and tarvo.tmp given to an editor at start, in a directory with a
// few menu files: the start opens a menu of the tree or hands back exactly one
// key, and the ending hands back exactly "S".
//
// Input: byte 0 flags (1: TARVO.EXE present, 2: the setup program starts),
// byte 1 the length of the tarvo.kbd part, then tarvo.kbd, then tarvo.tmp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "shared/handshake.h"
#include "support/headless.h"

using namespace tarvo;

namespace {

bool IsTreeName(const std::string& name) {
  if (name.empty() || name.size() > 2) return false;
  for (char c : name)
    if (c < 'A' || c > 'T') return false;
  return true;
}

void CheckHandBack(test::World& w, const ProgramEnded& ended, bool shell, const std::string& key) {
  if (!shell) {
    FUZZ_CHECK(ended.status == 0 && ended.exec_path.empty());
    FUZZ_CHECK(!w.files.Exists("tarvo.kbd"));
    return;
  }
  FUZZ_CHECK(ended.exec_path == w.dir.path() + "/TARVO.EXE");
  FUZZ_CHECK(w.files.Read("tarvo.kbd") == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool shell = data[0] & 1;
  const bool setup = data[0] & 2;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t kbd_size = std::min<size_t>(data[1], rest.size());
  const std::string kbd(rest.substr(0, kbd_size));
  const std::string tmp(rest.substr(kbd_size));

  test::World w;
  for (const char* name : {"MAINMENU.VAR", "D.VAR", "CE.VAR", "a.var", "ABC.VAR"}) w.dir.Write(name, "");
  if (shell) w.dir.Write("TARVO.EXE", "");
  w.dir.Write("tarvo.kbd", kbd);
  w.dir.Write("tarvo.tmp", tmp);
  LoadKeyboardFile(w.platform.keyboard, w.files);
  FUZZ_CHECK(!w.files.Exists("tarvo.kbd"));

  const Program editor = setup ? Program::kSetup : Program::kMenuEditor;
  const char start_key = setup ? kSetupStartKey : kMenuEditorStartKey;
  const bool accepted = !kbd.empty() && kbd[0] == start_key;
  try {
    if (setup) {
      StartSetupHandshake(w.platform);
    } else {
      MenuStart start = StartMenuEditorHandshake(w.platform);
      FUZZ_CHECK(start.menu_level >= 0 && start.menu_level <= 2);
      if (start.menu_level == 0) {
        FUZZ_CHECK(start.menu_name == "MAINMENU");
        FUZZ_CHECK(start.menu_path[1].empty() && start.menu_path[2].empty());
      } else {
        FUZZ_CHECK(IsTreeName(start.menu_name));
        FUZZ_CHECK(static_cast<int>(start.menu_name.size()) == start.menu_level);
        FUZZ_CHECK(w.files.Exists(start.menu_name + ".VAR"));
      }
      FUZZ_CHECK(start.menu_path[1].size() <= 25 && start.menu_path[2].size() <= 25);
    }
  } catch (const ProgramEnded& ended) {
    FUZZ_CHECK(!accepted);
    CheckHandBack(w, ended, shell, "\x14");
    return 0;
  }
  FUZZ_CHECK(accepted);
  FUZZ_CHECK(w.dir.Read("tarvo.tmp") == tmp);
  try {
    HandBack(w.platform, editor, false);
    FUZZ_CHECK(!"HandBack returned");
  } catch (const ProgramEnded& ended) {
    CheckHandBack(w, ended, shell, "S");
    FUZZ_CHECK(w.files.Exists("tarvo.tmp") == (!shell || editor == Program::kMenuEditor));
  }
  return 0;
}
