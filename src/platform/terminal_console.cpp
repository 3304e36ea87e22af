#include "platform/terminal_console.h"
