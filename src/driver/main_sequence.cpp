#include "driver/main_sequence.h"

#include "driver/command_line.h"
#include "driver/program_end.h"
#include "driver/source_queue.h"
#include "util/settings.h"

namespace unitdocs {

int Main(const std::vector<std::string>& args) {
  ProgramEnd programEnd;
  RunSettings settings;
  return programEnd.Run([&] {
    ShowBanner();
    SourceQueue queue;
    settings.ExpandTabs = true;
    ParseCommandLine(args, settings, queue);
    // Nothing reads the queued units yet, so every run documents no unit.
    ShowUsage();
  });
}

}  // namespace unitdocs
