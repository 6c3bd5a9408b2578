/*
 * Prints fatal messages, turns error codes into numbers and texts, and allocates raw blocks.
 * FatalError is the one function here that ends the run, by way of the exception EndRun throws.
 * DosErrorOf narrows a host errno to a DOS code, and SystemErrorText can then word that code.
 * TryAllocate and ReleaseBlock work as a pair on the caller's pointer, which is null whenever no
 * block is held.
 */
#include "util/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/fault_injection.h"
#include "util/run_end.h"

namespace unitdocs {

void FatalError(std::string_view text) {
  if (!text.empty()) {
    std::fputc(' ', stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  // Flushed before EndRun throws, so the message is out ahead of whatever the handlers further up
  // print.
  std::fflush(stdout);
  EndRun(1);
}

std::uint16_t DosErrorOf(int error, std::uint16_t otherwise) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case EBADF: return 6;
    case ENOSPC:
    case EDQUOT: return 101;
    // The caller picks the fallback because the same errno means different things to an open and
    // to a write.
    default: return otherwise;
  }
}

std::string SystemErrorText(std::uint16_t code) {
  switch (code) {
    case 0: return {};
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 16: return "Cannot remove current directory";
    case 17: return "Cannot rename across drives";
    case 100: return "Disk read error";
    case 101: return "Disk full";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown media type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Sharing violation";
    case 200: return "Division by zero";
    case 201: return "Range check error";
    case 202: return "Stack overflow";
    case 203: return "Insufficient memory";
    case 204: return "Invalid pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Invalid floating point operation";
    // Unlisted codes keep their number in the text: 18 gives "Turbo runtime error 18".
    default: return "Turbo runtime error " + std::to_string(code);
  }
}

bool TryAllocate(void*& block, std::size_t size) {
  // malloc(0) may return null, which would read as a shortage, so size 0 asks for one byte. A due
  // injected fault takes the same path as a real shortage.
  block = FaultDue(FaultKind::Allocation) ? nullptr : std::malloc(size == 0 ? 1 : size);
  return block != nullptr;
}

void ReleaseBlock(void*& block, std::size_t /*size*/) {
  if (block == nullptr) return;
  std::free(block);
  // Nulling the caller's pointer makes a second release of it do nothing.
  block = nullptr;
}

}  // namespace unitdocs
