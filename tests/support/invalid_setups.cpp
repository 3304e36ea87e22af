/*
 * Sets up files that give no setup and checks later that they are still there. The table in
 * InvalidSetups starts from one guarded record and spoils its length or content, or puts another
 * kind of entry under the file's name. MakeInvalidSetup creates a row's entry and
 * HoldsInvalidSetup compares the disk with the same row.
 */
#include "support/invalid_setups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/posix_entry.h"

namespace tarvo::test {

std::string GuardedSetupRecord() {
  SetupRecord setup = SetupProgramDefaults();
  setup.banner_title = "MY BANNER";
  setup.exit_password = "OUT";
  setup.modify_password = "CHANGE";
  return PackSetupRecord(setup, DefaultColors(7));
}

std::vector<InvalidSetup> InvalidSetups() {
  // The sizes in the reasons rest on this record being 93 bytes: the added newline makes 94.
  const std::string record = GuardedSetupRecord();
  return {
      {"a final newline added", "is 94 bytes, not 93", EntryKind::kRegular, record + "\n"},
      {"one byte short", "is 92 bytes, not 93", EntryKind::kRegular, record.substr(0, 92)},
      {"50 bytes", "is 50 bytes, not 93", EntryKind::kRegular, record.substr(0, 50)},
      {"empty", "is 0 bytes, not 93", EntryKind::kRegular, ""},
      {"NUL bytes only", "holds only NUL bytes", EntryKind::kRegular, std::string(kSetupRecordSize, '\0')},
      {"a FIFO", "is a FIFO, not a file", EntryKind::kFifo, ""},
      {"a directory", "is a directory, not a file", EntryKind::kDirectory, ""},
      {"a link to nothing", "is a symbolic link to nothing", EntryKind::kBrokenLink, "gone.cfg"},
  };
}

void MakeInvalidSetup(const std::string& dir, const InvalidSetup& setup) {
  const std::string path = dir + "/" + std::string(kSetupFileName);
  switch (setup.kind) {
    case EntryKind::kFifo: ::mkfifo(path.c_str(), 0600); break;
    case EntryKind::kDirectory: std::filesystem::create_directory(path); break;
    case EntryKind::kBrokenLink: std::filesystem::create_symlink(setup.bytes, path); break;
    default: std::ofstream(path, std::ios::binary) << setup.bytes;
  }
}

bool HoldsInvalidSetup(const std::string& dir, const std::string& name, const InvalidSetup& setup) {
  const std::string path = dir + "/" + name;
  if (KindOfPath(path) != setup.kind) return false;
  // read_symlink gives the stored target without following it, so a missing target is no error.
  if (setup.kind == EntryKind::kBrokenLink) return std::filesystem::read_symlink(path) == setup.bytes;
  // Leaves before the open below, which on a FIFO would wait for a writer.
  if (setup.kind != EntryKind::kRegular) return true;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit, but str() is still "", equal to the row's
  // bytes.
  bytes << in.rdbuf();
  return bytes.str() == setup.bytes;
}

}  // namespace tarvo::test
