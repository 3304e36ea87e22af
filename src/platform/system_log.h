// The system's log, for what an administrator wants to know afterwards (what
// ran from the menus, by whom, how it ended). Logging never stops a program:
// a record that cannot be written is lost quietly.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

enum class LogLevel { kInfo, kNotice };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void Record(LogLevel level, std::string_view text) = 0;
};

// syslog(3) under identity, facility LOG_USER, each record with the process id
// (read with `journalctl -t identity`, or in /var/log/user.log).
class PosixSystemLog : public SystemLog {
 public:
  explicit PosixSystemLog(std::string identity);
  ~PosixSystemLog() override;
  PosixSystemLog(const PosixSystemLog&) = delete;
  PosixSystemLog& operator=(const PosixSystemLog&) = delete;
  void Record(LogLevel level, std::string_view text) override;

 private:
  std::string identity_;  // syslog keeps the pointer, so the text lives here
};

// The name of the user the program runs as, from the user database; the
// number when the database has no entry.
std::string RunningUserName();
// The name of the user of this id, or the number when the database has none.
std::string UserNameOf(unsigned uid);

}  // namespace tarvo
