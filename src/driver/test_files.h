#pragma once
// For the driver's tests: a temporary current directory, and runs of the
// real binary.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "scanner/test_temp_dir.h"

namespace unitdocs {

/// What a run of a program printed on standard output, and how it ended.
struct ProgramRun {
  std::string output;
  int exitCode = -1;  // -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if one did
};

/// Runs child in a forked process whose standard output is read back
/// through a pipe (so it sees no terminal); child ends the process itself
/// (exec or _exit). Streams are flushed first, so the child repeats nothing
/// the parent had buffered.
template <class Child>
ProgramRun RunInChild(Child&& child) {
  ProgramRun result;
  std::cout.flush();
  std::fflush(stdout);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    child();
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

/// Runs binary with args in the current directory, standard output read
/// through a pipe. A run still going after timeoutSeconds is killed, so that
/// a program that loops fails its test.
inline ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                             unsigned timeoutSeconds = 60) {
  return RunInChild([&] {
    std::vector<std::string> copies = args;
    std::string program = binary;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    alarm(timeoutSeconds);  // survives the exec
    execv(program.c_str(), argv.data());
  });
}

}  // namespace unitdocs
