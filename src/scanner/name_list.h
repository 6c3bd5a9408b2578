#pragma once
// A list of short strings kept back to back (a length byte, then the
// characters) in a store of fixed capacity. Holds the conditional symbols and
// the include directories.

#include <cstddef>
#include <string>
#include <string_view>

namespace unitdocs {

class NameList {
 public:
  NameList() = default;
  explicit NameList(std::size_t storeSize) { InitNameList(storeSize); }

  /// Empties the list and sets the capacity of its store.
  void InitNameList(std::size_t storeSize);
  /// Appends text (at most 255 characters) when the used part stays at least
  /// one byte short of the store afterwards; otherwise does nothing.
  void AddName(std::string_view text);
  /// True when an entry equals text upper-cased.
  bool FindName(std::string_view text) const;
  /// Cuts out the first entry FindName finds; later entries move down.
  void RemoveName(std::string_view text);
  /// Adds each non-empty ";"-separated piece, upper-cased, unless present.
  void AddNameList(std::string_view text);

  /// Number of entries.
  std::size_t Count() const;
  /// The entry at index (from 0), in order of addition.
  std::string_view At(std::size_t index) const;
  /// Bytes used and capacity of the store.
  std::size_t Used() const { return store_.size(); }
  std::size_t StoreSize() const { return storeSize_; }

  /// Calls f(entry) for each entry in order.
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < store_.size();) {
      std::size_t len = static_cast<unsigned char>(store_[i]);
      f(std::string_view(store_.data() + i + 1, len));
      i += len + 1;
    }
  }

 private:
  std::size_t Find(std::string_view upperText) const;  // offset, or npos

  std::string store_;          // the used part of the store
  std::size_t storeSize_ = 0;  // capacity in bytes
};

}  // namespace unitdocs
