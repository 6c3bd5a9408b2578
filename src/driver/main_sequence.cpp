#include "driver/main_sequence.h"

#include <iostream>

#include "driver/run_driver.h"
#include "platform/host_env.h"

namespace unitdocs {

int Main(const std::vector<std::string>& args) {
  RunDriver driver(std::cout, StdoutIsTerminal());
  return driver.Main(args);
}

}  // namespace unitdocs
