#include "driver/main_sequence.h"

#include <iostream>
#include <new>

#include "driver/run_driver.h"
#include "platform/host_env.h"
#include "platform/signal_cleanup.h"
#include "util/run_end.h"

namespace unitdocs {

namespace {

// Only the making of the run's own objects gets here: once they exist, the
// run ends every shortage itself.
int OutOfMemoryAtStart(std::ostream& console) {
  ShowOutOfMemoryAdvice(console, false);
  return OutOfMemoryError;
}

}  // namespace

int Main(const std::vector<std::string>& args) {
  InstallSignalCleanup();
  try {
    // The process ends with the run, and the system takes back its memory at
    // once, where freeing a large run's symbols, names and index one by one
    // took a second and more. The run has deleted its temporary files by the
    // time Main returns; the driver stays reachable for leak checkers.
    static RunDriver* const driver = new RunDriver(std::cout, StdoutIsTerminal());
    return driver->Main(args);
  } catch (const std::bad_alloc&) {
    return OutOfMemoryAtStart(std::cout);
  }
}

int RunMain(const std::vector<std::string>& args, std::ostream& console, bool terminal,
            const TempStorageConfig& storage) {
  try {
    RunDriver driver(console, terminal, storage);
    return driver.Main(args);
  } catch (const std::bad_alloc&) {
    return OutOfMemoryAtStart(console);
  }
}

}  // namespace unitdocs
