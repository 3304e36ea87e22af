// The names of the files the programs ask after, for the file layer's name
// index: a directory full of other files is then read, not kept.
#pragma once

#include "platform/files/posix_file_system.h"

namespace tarvo {

// Menu and script files, the setup file, tarvo.kbd, tarvo.tmp, the shell
// program, the writability probe and our hidden files.
IndexScope OwnFileNames();

}  // namespace tarvo
