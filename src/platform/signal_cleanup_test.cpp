/*
 * Each death by signal is staged in a forked child, since the handler ends the process it runs in;
 * the parent then reads the wait status and looks at the files left behind. The child has its own
 * copy of the registry, so the parent's count never sees its paths. Registration and dropping are
 * checked in the test process itself.
 */
#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

namespace unitdocs {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// In a child: a registered file and an unregistered one, then signal. The
// child exits 0 if it lives on (an ignored signal).
int SignalledChild(int signal, bool ignoredAtStart, const std::string& registered, const std::string& kept) {
  pid_t pid = fork();
  if (pid == 0) {
    // Comes before the installation, which looks up the current action and passes over a signal it
    // finds ignored.
    if (ignoredAtStart) std::signal(signal, SIG_IGN);
    InstallSignalCleanup();
    ::close(::open(registered.c_str(), O_CREAT | O_WRONLY, 0600));
    ::close(::open(kept.c_str(), O_CREAT | O_WRONLY, 0600));
    CleanupPath path(registered);
    std::raise(signal);
    // Reached only when the signal was ignored; _exit keeps the forked copy of the test runner
    // from running exit handlers and flushing inherited buffers.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(SignalCleanup, DeletesRegisteredPathsAndEndsByTheSignal) {
  char dir[] = "/tmp/unitdocs_signal_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string registered = std::string(dir) + "/made";
  const std::string kept = std::string(dir) + "/kept";
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    int status = SignalledChild(signal, false, registered, kept);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(Exists(registered));
    EXPECT_TRUE(Exists(kept));
    ::unlink(kept.c_str());
  }
  // A signal the process was started with ignored (nohup) stays ignored.
  int status = SignalledChild(SIGHUP, true, registered, kept);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Exists(registered));
  ::unlink(registered.c_str());
  ::unlink(kept.c_str());
  ::rmdir(dir);
}

// Past the file size limit a write fails and the run goes on to report it.
TEST(SignalCleanup, AWritePastTheFileSizeLimitFails) {
  char dir[] = "/tmp/unitdocs_signal_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/big";
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {1024, 1024};
    InstallSignalCleanup();
    // Set in the child alone, as an unprivileged process cannot raise a lowered hard limit again.
    // Exit code 2 means that the limit could not be set, 3 that a write gave the wrong result.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    char block[4096] = {};
    ssize_t first = ::write(fd, block, sizeof block);  // cut at the limit
    // The offset is now 1024, exactly the limit, so no byte fits and the call fails instead of
    // being cut.
    ssize_t second = ::write(fd, block, sizeof block);
    _exit(first == 1024 && second < 0 && errno == EFBIG ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::unlink(file.c_str());
  ::rmdir(dir);
}

TEST(SignalCleanup, DroppedPathsAreNotDeleted) {
  int before = CleanupPathCount();
  {
    CleanupPath first("/tmp/a");
    CleanupPath second("/tmp/b");
    EXPECT_TRUE(first.Registered());
    EXPECT_EQ(CleanupPathCount(), before + 2);
    second.Drop();
    EXPECT_FALSE(second.Registered());
    EXPECT_EQ(CleanupPathCount(), before + 1);
    // The slot changes owner without being freed, so the count stays and the source has nothing
    // left to drop.
    CleanupPath moved(std::move(first));
    EXPECT_FALSE(first.Registered());
    EXPECT_EQ(CleanupPathCount(), before + 1);
  }
  EXPECT_EQ(CleanupPathCount(), before);
  // PATH_MAX characters leave no room in a slot for the closing null.
  EXPECT_FALSE(CleanupPath(std::string(PATH_MAX, 'x')).Registered());
}

}  // namespace
}  // namespace unitdocs
