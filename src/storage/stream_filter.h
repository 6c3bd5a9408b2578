#pragma once
// The base of every stream that works on top of another stream.

#include <cstdint>
#include <memory>

#include "storage/stream.h"

namespace unitdocs {

/// Positions count from the base's position when the filter was made. Each
/// operation first checks the filter's status (CheckStatus) and afterwards
/// takes over an error of the base as StreamBaseError (CheckBase).
///
/// A filter's destruction flushes a borrowed base (an owned one flushes itself
/// as it is destroyed); a derived filter that holds data of its own delivers
/// it in its own destructor.
class StreamFilter : public Stream {
 public:
  /// A filter owning base; StreamBaseError at once when base is null or failed.
  explicit StreamFilter(std::unique_ptr<Stream> base);
  /// A filter borrowing base. REQUIRES: base outlives the filter.
  explicit StreamFilter(Stream& base);
  /// Destroys the base when owned, else flushes it.
  ~StreamFilter() override;

  void Flush() override;
  std::int64_t GetPos() override;   // -1 when the filter has failed
  std::int64_t GetSize() override;  // -1 when the filter has failed
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;
  /// Passed on to the base.
  void Prefetch(std::int64_t position, std::size_t count) override;
  /// True when the filter is sound. A base error that the filter has not
  /// (or no longer) taken over is cleared on the base first.
  virtual bool CheckStatus();

  /// If the base has failed, Error(StreamBaseError, base's status).
  void CheckBase();

  Stream* Base() const { return base_; }
  bool OwnsBase() const { return ownedBase_ != nullptr; }
  std::int64_t StartPos() const { return startPos_; }

 protected:
  /// Gives up an owned base (null when it was borrowed); the filter has no
  /// base until SetBase, so that one lost meanwhile is never used.
  std::unique_ptr<Stream> ReleaseBase();
  /// Makes base the filter's owned base, keeping StartPos.
  void SetBase(std::unique_ptr<Stream> base);
  /// The base's view, while neither the filter nor the base has failed: the
  /// View of a filter whose reads are the base's bytes unchanged. A filter
  /// that limits or buffers what it reads has no view (Stream's default).
  const std::uint8_t* BaseView(std::int64_t position, std::size_t count);

 private:
  Stream* base_;
  std::unique_ptr<Stream> ownedBase_;  // base_ when owned
  std::int64_t startPos_ = 0;
};

}  // namespace unitdocs
