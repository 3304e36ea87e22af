// What a program runs on: its console, its directory's files and the keyboard buffer.
#pragma once

#include "platform/console.h"
#include "platform/files/file_system.h"
#include "platform/keyboard.h"

namespace tarvo {

struct Platform {
  Platform(Console& c, FileSystem& f) : console(c), files(f), keyboard(c) {}
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  TextScreen& screen() { return console.Screen(); }

  Console& console;
  FileSystem& files;
  Keyboard keyboard;
};

}  // namespace tarvo
