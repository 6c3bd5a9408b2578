#pragma once
// The file calls of the program (open, positioned write, rename), each
// passing the fault-injection check first so that tests can make it fail.

#include <sys/types.h>

namespace unitdocs {

/// open(2): a descriptor, or -1 with errno set.
int HostOpen(const char* path, int flags, mode_t mode = 0);
/// pwrite(2): bytes written, or -1 with errno set.
ssize_t HostWriteAt(int handle, const void* data, size_t count, off_t at);
/// rename(2): 0, or -1 with errno set.
int HostRename(const char* from, const char* to);

}  // namespace unitdocs
