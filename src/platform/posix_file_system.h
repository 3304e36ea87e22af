// The file layer over one real directory (the programs' current directory, or a
// test's temporary one).
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tarvo {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory);

  bool Exists(std::string_view pattern) override;
  std::vector<std::string> List(std::string_view pattern) override;
  long Size(std::string_view name) override;
  std::optional<std::string> Read(std::string_view name) override;
  bool WriteAtomic(std::string_view name, std::string_view bytes) override;
  bool CreateEmpty(std::string_view name) override;
  int Delete(std::string_view name) override;
  int Rename(std::string_view old_name, std::string_view new_name) override;
  bool Writable() override;
  std::optional<std::string> PathOf(std::string_view name) override;
  std::string Directory() const override { return directory_; }

 private:
  // The name as stored on disk of the regular file matching name case-insensitively.
  std::optional<std::string> Find(std::string_view name) const;
  std::string Full(std::string_view stored_name) const { return directory_ + "/" + std::string(stored_name); }

  std::string directory_;
};

}  // namespace tarvo
