// The floor of the terminal figures: the least a full-screen program can do
// for a key. Raw mode, one read per key, one write of 100 bytes per key.
#include <termios.h>
#include <unistd.h>

#include <cstring>

int main() {
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char screen[100];
  std::memset(screen, 'x', sizeof screen);
  screen[0] = '\r';
  if (write(STDOUT_FILENO, screen, sizeof screen) < 0) return 1;
  char key[64];
  while (read(STDIN_FILENO, key, sizeof key) > 0) {
    if (write(STDOUT_FILENO, screen, sizeof screen) < 0) break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
