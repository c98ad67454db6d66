/*
 * Forks a child, lowers its file size limit there, and carries the text it reports back through a
 * pipe.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testing_support {

std::string ReportUnderFileSizeLimit(rlim_t limit, const std::function<std::string()>& work) {
  int report[2];
  if (::pipe(report) != 0)
    return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bound);
    const std::string line = work();
    const bool written = ::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(report[1]);
  // Read to the end before waitpid: a child whose report fills the pipe would block in write and
  // never exit, with the parent waiting for it.
  std::string reported;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    reported.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "<no report>";
  return reported;
}

} // namespace testing_support
