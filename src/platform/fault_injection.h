#pragma once
// Fault injection for tests: the N-th allocation, file open, write, rename or
// temporary-file creation of the process fails (or raises a signal instead),
// so that a test can walk every failure path of a real run. Dormant until a
// test arms it; the program itself never does.

#include <cstdint>

namespace unitdocs {

enum class FaultKind : std::uint8_t { Allocation, Open, Write, Rename, TempFile };
constexpr int FaultKindCount = 5;

/// The name of a kind, for test messages ("allocation", "open", ...).
const char* FaultKindName(FaultKind kind);

/// What a test asks for.
struct FaultPlan {
  FaultKind Kind = FaultKind::Allocation;
  long Nth = 0;     // the operation of Kind that fails, counting from 1; 0 fails none
  int Error = 0;    // the host error number the failed call reports
  int Signal = 0;   // when not 0, that operation raises this signal instead of failing
};

/// Starts counting operations from 0 and arms plan (Nth 0 only counts).
void ArmFault(const FaultPlan& plan);
/// Stops counting and failing.
void DisarmFault();
/// True when the armed operation has been reached since ArmFault.
bool FaultWasHit();
/// Operations of kind counted since ArmFault.
long FaultOperations(FaultKind kind);

/// The check at each platform call of kind: true when this call must fail,
/// with errno set to the plan's error. Costs one test while disarmed.
bool FaultDue(FaultKind kind);

}  // namespace unitdocs
