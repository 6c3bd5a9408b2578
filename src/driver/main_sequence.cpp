#include "driver/main_sequence.h"

#include <iostream>

#include "driver/run_driver.h"
#include "platform/host_env.h"

namespace unitdocs {

int Main(const std::vector<std::string>& args) {
  // The process ends with the run, and the system takes back its memory at
  // once, where freeing a large run's symbols, names and index one by one
  // took a second and more. The run has deleted its temporary files by the
  // time Main returns; the driver stays reachable for leak checkers.
  static RunDriver* const driver = new RunDriver(std::cout, StdoutIsTerminal());
  return driver->Main(args);
}

}  // namespace unitdocs
