#pragma once
// What the .TPH writer tests share: a run's services, an output file held in
// a string, and readers of little-endian fields.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/stream.h"
#include "storage/temp_storage.h"
#include "writers/base/help_writer.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs::tph_test {

/// The 16-bit field at offset of bytes.
inline std::uint32_t Word(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) | static_cast<std::uint8_t>(bytes[offset + 1]) << 8;
}

/// The 24-bit field at offset of bytes.
inline std::uint32_t Word24(const std::string& bytes, std::size_t offset) {
  return Word(bytes, offset) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + 2])) << 16;
}

}  // namespace unitdocs::tph_test
