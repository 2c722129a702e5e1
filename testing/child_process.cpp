/*
 * Forks so that the body's changes to memory stay in the child; the returned status needs
 * WIFEXITED and WEXITSTATUS to decode.
 */
#include "testing/child_process.hpp"

#include <sys/wait.h>
#include <unistd.h>

namespace engine::testing {

int runInChild(const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace engine::testing
