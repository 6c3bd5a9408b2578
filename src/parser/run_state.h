#pragma once
// The state of one run that the run driver and the declaration parser share:
// which pass is running, the topic being written, the symbol being declared,
// and the subsystems both of them work with. The driver owns every object
// named here; the run state only borrows them.

#include <cstdint>
#include <memory>

namespace unitdocs {

class HelpWriter;
class NamePool;
class Scanner;
class SourceQueue;
class Symbol;
class SymbolTable;
class TopicCounter;
class TopicWriter;
struct RunSettings;

struct RunState {
  RunState(RunSettings& settings, Scanner& scanner, SymbolTable& symbols, NamePool& names,
           TopicCounter& topics, SourceQueue& queue)
      : Settings(settings), Scan(scanner), Symbols(symbols), Names(names), Topics(topics), Queue(queue) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  ~RunState();

  RunSettings& Settings;  // OutputFormat, OutputFileName, SortSeeAlso, ...
  Scanner& Scan;
  SymbolTable& Symbols;   // scopes, the scope stack, NullSymbol and RootScope
  NamePool& Names;        // GlobalNames
  TopicCounter& Topics;   // AllocateTopic
  SourceQueue& Queue;

  HelpWriter* Writer = nullptr;          // the run's help writer, once the driver has made it
  Symbol* UnitListSymbol = nullptr;      // its member scope holds every unit symbol

  bool CollectPass = true;               // pass 1: declare names
  bool WritePass = false;                // pass 2: write topics
  std::unique_ptr<TopicWriter> CurrentTopic;   // receives text; null while no topic is open
  std::unique_ptr<TopicWriter> ContentsTopic;  // open from before pass 1 until the driver completes it
  std::int32_t ContentsTopicNumber = 0;  // ContentsTopic's number, still known while it is moved out
  Symbol* CurrentSymbol = nullptr;       // the symbol whose declaration is being read
  std::uint32_t UnitCount = 0;           // units whose heading was read in pass 2

  /// Ends the emphasis of the current topic, hands it to the help writer to be
  /// stored, and leaves no topic open. Nothing happens when none is open.
  void CloseCurrentTopic();
};

}  // namespace unitdocs
