/*
 * Hands the open topic to the help writer, or discards it when there is no writer.
 */
#include "parser/run_state.h"

#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

// Defined here because unique_ptr needs the complete TopicWriter to delete it.
RunState::~RunState() = default;

void RunState::CloseCurrentTopic() {
  if (!CurrentTopic) return;
  CurrentTopic->EndEmphasis();
  if (Writer) Writer->CloseTopic(std::move(CurrentTopic));
  CurrentTopic.reset();
}

}  // namespace unitdocs
