#include "writers/base/stand_ins.h"

#include <algorithm>

namespace unitdocs {

CharSet ControlBytes() {
  CharSet set;
  for (unsigned c = 0; c < 32; ++c)
    if (c != '\t') set.Add(static_cast<unsigned char>(c));
  set.Add(127);
  return set;
}

std::string_view WithStandIns(std::string_view text, const CharSet& replaced, std::string& buffer) {
  auto marked = [&replaced](char c) { return replaced.Contains(static_cast<unsigned char>(c)); };
  auto first = std::find_if(text.begin(), text.end(), marked);
  if (first == text.end()) return text;
  buffer.assign(text);
  for (std::size_t i = static_cast<std::size_t>(first - text.begin()); i < buffer.size(); ++i)
    if (marked(buffer[i])) buffer[i] = StandInByte;
  return buffer;
}

}  // namespace unitdocs
