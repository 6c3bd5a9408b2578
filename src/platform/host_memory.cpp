#include "platform/host_memory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's other marks

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace unitdocs {

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace unitdocs
