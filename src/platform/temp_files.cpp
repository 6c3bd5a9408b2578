#include "platform/temp_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/host_env.h"
#include "platform/host_io.h"

namespace unitdocs {

namespace {

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// Creates a file from the template path ("...XXXXXX"): mkostemp makes the
// name unique, creates the file with O_EXCL and mode 0600. -1 with error set
// when it cannot. REQUIRES: signals blocked, so that the caller registers the
// file for clean-up before a handler can run.
int CreateUnique(std::string& path, FaultKind fault, int& error) {
  if (FaultDue(fault)) {
    error = errno;
    return -1;
  }
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd;
}

}  // namespace

std::string HostTempList() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    std::optional<std::string> value = EnvironmentValue(name);
    if (value && !value->empty()) return *value;
  }
  return ".";
}

std::string NextTempDir(std::string& list) {
  std::string dir;
  std::size_t semicolon = list.find(';');
  if (semicolon == std::string::npos) {
    dir = list;
  } else {
    dir = list.substr(0, semicolon);
    list.erase(0, semicolon + 1);
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  if (dir.front() != '/') {
    std::string cwd = CurrentDirectory();
    if (cwd.back() != '/') cwd += '/';
    dir = cwd + (dir == "./" ? "" : dir);
  }
  return dir;
}

std::int64_t FileSystemFreeBytes(const std::string& directory, int* error) {
  struct statvfs fs;
  if (statvfs(directory.c_str(), &fs) != 0) {
    if (error) *error = errno;
    return -1;
  }
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

TempFile::TempFile(const std::string& directory) {
  std::string path = directory + "unitdocs-XXXXXX";
  SignalBlock block;
  int fd = CreateUnique(path, FaultKind::TempFile, error_);
  if (fd < 0) return;
  handle_ = fd;
  path_ = std::move(path);
  cleanup_ = CleanupPath(path_);
}

TempFile::~TempFile() { Remove(); }

int TempFile::Reserve(std::int64_t size) {
  if (handle_ < 0) return EBADF;
  if (size <= 0) return 0;
  if (ReserveBlocks(size)) return 0;
#ifdef __linux__
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
#endif
  struct stat st;
  if (fstat(handle_, &st) != 0) return errno;
  int rc = posix_fallocate(handle_, 0, size);
  if (rc == EOPNOTSUPP || rc == EINVAL) {
    // No reservation on this file system: proving the bytes can be written is
    // the most it allows.
    char zero = 0;
    rc = pwrite(handle_, &zero, 1, size - 1) == 1 ? 0 : errno;
    if (rc == 0 && fsync(handle_) != 0) rc = errno;
  }
  if (ftruncate(handle_, st.st_size) != 0 && rc == 0) rc = errno;
  return rc;
}

bool TempFile::ReserveBlocks(std::int64_t size) {
  if (handle_ < 0 || size <= 0) return handle_ >= 0;
  // Blocks past the file size limit are reserved, but writing them fails.
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<std::uint64_t>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
#ifdef __linux__
  // Keeping the size reserves the blocks without making them part of the data.
  return fallocate(handle_, FALLOC_FL_KEEP_SIZE, 0, size) == 0;
#else
  errno = EOPNOTSUPP;
  return false;
#endif
}

int TempFile::Remove() {
  int rc = 0;
  if (handle_ >= 0) {
    close(handle_);
    handle_ = -1;
  }
  if (!path_.empty()) {
    SignalBlock block;
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) rc = errno;
    path_.clear();
    cleanup_.Drop();
  }
  return rc;
}

PendingFile::PendingFile(const std::string& target) : target_(target) {
  std::string path = target + ".XXXXXX";
  SignalBlock block;
  int fd = CreateUnique(path, FaultKind::Open, error_);
  if (fd < 0) return;
  path_ = std::move(path);
  cleanup_ = CleanupPath(path_);
  // mkostemp gives mode 0600; a help file gets what any new file would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
}

PendingFile::~PendingFile() {
  if (path_.empty()) return;
  SignalBlock block;
  unlink(path_.c_str());
  cleanup_.Drop();
}

int PendingFile::Commit() {
  SignalBlock block;
  if (HostRename(path_.c_str(), target_.c_str()) != 0) return errno;
  path_.clear();
  cleanup_.Drop();
  return 0;
}

}  // namespace unitdocs
