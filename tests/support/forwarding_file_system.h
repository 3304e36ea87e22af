// The test layers that change a few calls build on tarvo::ForwardingFileSystem.
#pragma once

#include <functional>
#include <string>

#include "platform/files/forwarding_file_system.h"

namespace tarvo::test {

using tarvo::ForwardingFileSystem;

// Notes what `look` gives (the screen, say) when the directory is first read for
// our hidden names: the reading a start puts off until its first screen.
class FirstListingWatch : public ForwardingFileSystem {
 public:
  FirstListingWatch(FileSystem& inner, std::function<std::string()> look)
      : ForwardingFileSystem(inner), look_(std::move(look)) {}
  std::vector<std::string> ListHidden(std::string_view prefix) override {
    if (!looked_) first_look = look_();
    looked_ = true;
    return ForwardingFileSystem::ListHidden(prefix);
  }
  std::string first_look;

 private:
  std::function<std::string()> look_;
  bool looked_ = false;
};

}  // namespace tarvo::test
