#include "platform/terminal_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/terminal_signals.h"

namespace tarvo {

int RunShellCommand(const std::string& command, const std::string& directory) {
  std::fflush(nullptr);
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  int status = 127;
  const pid_t child = fork();
  if (child == 0) {
    RestoreStartSignalState();
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0) {
    int wait_status = 0;
    pid_t done;
    while ((done = waitpid(child, &wait_status, 0)) < 0 && errno == EINTR) {
    }
    if (done == child) {
      if (WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
      else if (WIFSIGNALED(wait_status)) status = 128 + WTERMSIG(wait_status);
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

void ExecInPlace(const std::string& path) {
  std::fflush(nullptr);
  RestoreStartSignalState();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
}

}  // namespace tarvo
