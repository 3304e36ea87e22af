// A system log that keeps its records, for tests to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system_log.h"

namespace tarvo {

// Keeps the records, "info: text" or "notice: text".
class RecordingSystemLog : public SystemLog {
 public:
  void Record(LogLevel level, std::string_view text) override {
    records.push_back((level == LogLevel::kNotice ? "notice: " : "info: ") + std::string(text));
  }
  std::vector<std::string> records;
};

}  // namespace tarvo
