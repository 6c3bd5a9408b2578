/*
 * Keeps its entries in one string and finds them by stepping from length byte to length byte, so
 * searches and indexing are linear. Comparisons are exact on the stored side: AddName stores text
 * unchanged, so entries must be upper-cased beforehand for FindName or RemoveName to match them.
 */
#include "scanner/name_list.h"

#include "util/strings.h"

namespace unitdocs {

void NameList::InitNameList(std::size_t storeSize) {
  storeSize_ = storeSize;
  store_.clear();
  store_.reserve(storeSize);
}

void NameList::AddName(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  if (store_.size() + text.size() + 1 >= storeSize_) return;
  store_.push_back(static_cast<char>(text.size()));
  store_.append(text);
}

std::size_t NameList::Find(std::string_view upperText) const {
  for (std::size_t i = 0; i < store_.size();) {
    // The cast matters for entries over 127 characters, whose length byte would be negative where
    // char is signed.
    std::size_t len = static_cast<unsigned char>(store_[i]);
    if (std::string_view(store_.data() + i + 1, len) == upperText) return i;
    i += len + 1;
  }
  return std::string::npos;
}

bool NameList::FindName(std::string_view text) const {
  return Find(UpperText(text)) != std::string::npos;
}

void NameList::RemoveName(std::string_view text) {
  std::size_t at = Find(UpperText(text));
  if (at == std::string::npos) return;
  store_.erase(at, static_cast<unsigned char>(store_[at]) + std::size_t{1});
}

void NameList::AddNameList(std::string_view text) {
  std::size_t start = 0;
  // A start equal to the size still gets a pass, which finds an empty piece; end + 1 then ends the
  // loop.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      std::string piece = UpperText(text.substr(start, end - start));
      if (!FindName(piece)) AddName(piece);
    }
    start = end + 1;
  }
}

std::size_t NameList::Count() const {
  std::size_t n = 0;
  ForEach([&](std::string_view) { ++n; });
  return n;
}

std::string_view NameList::At(std::size_t index) const {
  for (std::size_t i = 0; i < store_.size();) {
    std::size_t len = static_cast<unsigned char>(store_[i]);
    // The view points into the store, so it must not be used after the list changes. An index past
    // the end gives an empty view.
    if (index-- == 0) return std::string_view(store_.data() + i + 1, len);
    i += len + 1;
  }
  return {};
}

}  // namespace unitdocs
