#pragma once
// The run's one source of topic numbers, shared by the driver (the contents
// topic) and the symbol table (every declared name).

#include <cstdint>

namespace unitdocs {

class TopicCounter {
 public:
  /// The next topic number: NextTopic + 1, which becomes NextTopic. The first
  /// number handed out is 2.
  std::int32_t AllocateTopic() { return ++NextTopic; }

  std::int32_t NextTopic = 1;
};

}  // namespace unitdocs
