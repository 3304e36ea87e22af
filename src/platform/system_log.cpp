/*
 * Sends records to syslog for the lifetime of a PosixSystemLog object and turns user ids into
 * names.
 */
#include "platform/system_log.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

namespace tarvo {

PosixSystemLog::PosixSystemLog(std::string identity) : identity_(std::move(identity)) {
  ::openlog(identity_.c_str(), LOG_PID, LOG_USER);
}

PosixSystemLog::~PosixSystemLog() { ::closelog(); }

void PosixSystemLog::Record(LogLevel level, std::string_view text) {
  const int priority = level == LogLevel::kNotice ? LOG_NOTICE : LOG_INFO;
  // A string_view need not end in a null byte, which %s requires.
  const std::string line(text);
  ::syslog(priority, "%s", line.c_str());
}

std::string RunningUserName() { return UserNameOf(::geteuid()); }

std::string UserNameOf(unsigned uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // A missing entry also returns 0, with found left null.
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace tarvo
