/*
 * Passes open, positioned write and rename to the host, unless a fault of that kind is due: then
 * -1 is returned, as for a failed call, and the host is not asked.
 */
#include "platform/host_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/fault_injection.h"

namespace unitdocs {

int HostOpen(const char* path, int flags, mode_t mode) {
  if (FaultDue(FaultKind::Open)) return -1;
  return ::open(path, flags, mode);
}

ssize_t HostWriteAt(int handle, const void* data, size_t count, off_t at) {
  if (FaultDue(FaultKind::Write)) return -1;
  return ::pwrite(handle, data, count, at);
}

int HostRename(const char* from, const char* to) {
  if (FaultDue(FaultKind::Rename)) return -1;
  return ::rename(from, to);
}

}  // namespace unitdocs
