#include "platform/lock_files.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tarvo {

namespace {

// A user as the directory's permissions see one: the user id and every group it is in.
struct Credentials {
  uid_t uid = 0;
  std::vector<gid_t> groups;
};

bool MayWrite(const struct stat& directory, const Credentials& who) {
  if (who.uid == 0 || who.uid == directory.st_uid || (directory.st_mode & S_IWOTH) != 0) return true;
  return (directory.st_mode & S_IWGRP) != 0 &&
         std::find(who.groups.begin(), who.groups.end(), directory.st_gid) != who.groups.end();
}

// A user of the user database, with the groups it lists (none when it has no entry).
Credentials UserCredentials(uid_t uid) {
  Credentials who{uid, {}};
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return who;
  int count = 64;
  who.groups.resize(static_cast<size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, who.groups.data(), &count) < 0) {
    who.groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, who.groups.data(), &count) < 0) count = 0;
  }
  who.groups.resize(static_cast<size_t>(count));
  return who;
}

// A running process as the kernel lists it: its effective user and all its
// groups. None when there is no such process (or no /proc to ask).
std::optional<Credentials> ProcessCredentials(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Credentials who;
  bool has_uid = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    unsigned long real = 0, effective = 0;
    if (key == "State:" && line.find("(zombie)") != std::string::npos) return std::nullopt;
    if (key == "Uid:" && (fields >> real >> effective)) {
      who.uid = static_cast<uid_t>(effective);
      has_uid = true;
    } else if (key == "Gid:" && (fields >> real >> effective)) {
      who.groups.push_back(static_cast<gid_t>(effective));
    } else if (key == "Groups:") {
      for (unsigned long group = 0; fields >> group;) who.groups.push_back(static_cast<gid_t>(group));
    }
  }
  if (!has_uid) return std::nullopt;
  return who;
}

}  // namespace

mode_t NewLockFileMode(const struct stat& directory) {
  if ((directory.st_mode & S_IWOTH) != 0) return 0666;
  return (directory.st_mode & S_IWGRP) != 0 ? 0660 : 0600;
}

void SuitLockFileToDirectory(int fd, const struct stat& directory) {
  const bool root_in_another_users = ::geteuid() == 0 && directory.st_uid != 0;
  [[maybe_unused]] const int owned =
      ::fchown(fd, root_in_another_users ? directory.st_uid : static_cast<uid_t>(-1), directory.st_gid);
  // After the owner: a change of owner takes a set-id bit away, and the mode is set whatever the umask.
  [[maybe_unused]] const int mode = ::fchmod(fd, NewLockFileMode(directory));
}

bool OnlyWritersWrite(const struct stat& file, const struct stat& directory) {
  if ((directory.st_mode & S_IWOTH) != 0) return true;
  if ((file.st_mode & S_IWOTH) != 0) return false;
  const bool group_may = (directory.st_mode & S_IWGRP) != 0 && file.st_gid == directory.st_gid;
  if ((file.st_mode & S_IWGRP) != 0 && !group_may) return false;
  // The owner may always widen its file's mode, so the owner must be one of the writers.
  return MayWrite(directory, UserCredentials(file.st_uid));
}

bool IsWriterProcess(long pid, const struct stat& directory) {
  // A process id is a positive int: a larger number would be cut down to another process's id.
  if (pid <= 0 || pid > INT_MAX) return false;
  const std::optional<Credentials> who = ProcessCredentials(pid);
  return who && MayWrite(directory, *who);
}

std::string NotPlainKind(const struct stat& file) {
  if (S_ISLNK(file.st_mode)) return "a symbolic link";
  if (S_ISFIFO(file.st_mode)) return "a FIFO";
  if (S_ISDIR(file.st_mode)) return "a directory";
  if (S_ISSOCK(file.st_mode)) return "a socket";
  if (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode)) return "a device";
  if (!S_ISREG(file.st_mode)) return "not a plain file";
  return file.st_nlink > 1 ? "a file with a second name" : "";
}

}  // namespace tarvo
