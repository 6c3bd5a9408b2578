#include "storage/bit_stream.h"

#include <algorithm>

namespace unitdocs {

namespace {

/// The low n bits set (n from 0 to 8).
std::uint8_t LowBits(int n) { return static_cast<std::uint8_t>((1u << n) - 1); }

}  // namespace

BitStream::BitStream(std::unique_ptr<Stream> base) : StreamFilter(std::move(base)) {}

BitStream::BitStream(Stream& base) : StreamFilter(base) {}

void BitStream::StoreBuffer() { Base()->Write(&bitBuffer_, 1); }

std::uint8_t BitStream::LoadStoredByte() {
  Stream* base = Base();
  std::int64_t at = base->GetPos();
  if (!atEnd_) atEnd_ = at >= base->GetSize();
  if (atEnd_) return 0;
  std::uint8_t stored = 0;
  base->Read(&stored, 1);
  base->Seek(at);
  return stored;
}

void BitStream::SyncBits(bool forRead) {
  if (bitPos_ == 8) {
    StoreBuffer();
    bitPos_ = 0;
  }
  if (bitPos_ == 0) {
    if (forRead) {
      Base()->Read(&bitBuffer_, 1);
      bitPos_ = -8;
    } else {
      bitBuffer_ = LoadStoredByte();
    }
    bitMask_ = 1;
  }
  if (!forRead && bitPos_ < 0) {
    // Back to the byte just read: its consumed bits count as written.
    Base()->Seek(Base()->GetPos() - 1);
    bitPos_ = static_cast<std::int8_t>(bitPos_ + 8);
    atEnd_ = false;
  }
}

void BitStream::ReadBitBlock(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (count <= 0 || !CheckStatus()) return;
  SyncBits(true);
  if (bitPos_ > 0) {
    StoreBuffer();
    bitPos_ = static_cast<std::int8_t>(bitPos_ - 8);
  }
  const int consumed = bitPos_ + 8;  // bits of bitBuffer_ already read
  const std::int64_t whole = (consumed + count - 1) / 8;
  if (whole > 0) {
    Base()->Read(out, static_cast<std::size_t>(whole));
    // Each output byte: the unread high bits of the previous input byte, then
    // the low bits of this one.
    std::uint8_t previous = bitBuffer_;
    for (std::int64_t i = 0; i < whole; ++i) {
      std::uint8_t current = out[i];
      out[i] = static_cast<std::uint8_t>(((current << 8) | previous) >> consumed);
      previous = current;
    }
    bitBuffer_ = previous;
  }
  const std::int64_t rest = count - 8 * whole;  // from -7 to 8
  if (rest > 0) {
    out[whole] = static_cast<std::uint8_t>((bitBuffer_ >> consumed) & LowBits(static_cast<int>(rest)));
  } else if (rest < 0) {
    out[whole - 1] &= LowBits(static_cast<int>(8 + rest));
  }
  bitPos_ = static_cast<std::int8_t>(bitPos_ + rest);
  bitMask_ = static_cast<std::uint8_t>(1u << (bitPos_ + 8));
  CheckBase();
}

void BitStream::WriteBitBlock(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (count <= 0 || !CheckStatus()) return;
  SyncBits(false);  // bitBuffer_ is the current byte, its low bitPos_ bits already written
  const int held = bitPos_;
  const std::int64_t whole = (held + count - 1) / 8;  // bytes completed by this field
  if (whole > 0) {
    if (held == 0) {
      Base()->Write(in, static_cast<std::size_t>(whole));
    } else {
      std::uint8_t out[512];
      std::uint8_t pending = bitBuffer_ & LowBits(held);
      for (std::int64_t done = 0; done < whole;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(whole - done, sizeof out));
        for (std::size_t i = 0; i < n; ++i) {
          std::uint8_t next = in[done + i];
          out[i] = static_cast<std::uint8_t>(pending | (next << held));
          pending = static_cast<std::uint8_t>(next >> (8 - held));
        }
        Base()->Write(out, n);
        done += static_cast<std::int64_t>(n);
      }
    }
  }
  const std::int64_t rest = count - 8 * whole;
  const int now = static_cast<int>(held + rest);  // bits of the current byte written: 1 to 8
  if (whole == 0) {
    const std::uint8_t field = static_cast<std::uint8_t>(LowBits(now) & ~LowBits(held));
    bitBuffer_ = static_cast<std::uint8_t>((bitBuffer_ & ~field) | ((in[0] << held) & field));
  } else {
    std::uint8_t value = held == 0 ? 0 : static_cast<std::uint8_t>(in[whole - 1] >> (8 - held));
    if (rest > 0) value = static_cast<std::uint8_t>(value | (in[whole] << held));
    // Bits after the field keep what is stored there.
    const std::uint8_t stored = now == 8 ? 0 : LoadStoredByte();
    bitBuffer_ = static_cast<std::uint8_t>((stored & ~LowBits(now)) | (value & LowBits(now)));
  }
  bitPos_ = static_cast<std::int8_t>(now);
  bitMask_ = static_cast<std::uint8_t>(1u << bitPos_);
  CheckBase();
}

std::uint32_t BitStream::ReadBits(std::uint8_t count) {
  if (count > 0 && bitPos_ < 0 && count <= -bitPos_ && Status() == StreamOk) {
    // The bits are all in the byte at hand: no call to the base.
    const int consumed = bitPos_ + 8;
    bitPos_ = static_cast<std::int8_t>(bitPos_ + count);
    bitMask_ = static_cast<std::uint8_t>(1u << (bitPos_ + 8));
    return static_cast<std::uint32_t>((bitBuffer_ >> consumed) & LowBits(count));
  }
  std::uint8_t bytes[5] = {0, 0, 0, 0, 0};
  ReadBitBlock(bytes, std::min<std::uint8_t>(count, 32));
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void BitStream::WriteBits(std::uint32_t value, std::uint8_t count) {
  if (count > 0 && count <= 8 - bitPos_ && (bitPos_ > 0 || (bitPos_ == 0 && atEnd_)) &&
      Status() == StreamOk) {
    // The field fits in the byte at hand, which is pending or new at the end
    // of the data: no call to the base.
    if (bitPos_ == 0) bitBuffer_ = 0;
    const std::uint8_t field = static_cast<std::uint8_t>(LowBits(bitPos_ + count) & ~LowBits(bitPos_));
    bitBuffer_ = static_cast<std::uint8_t>((bitBuffer_ & ~field) | ((value << bitPos_) & field));
    bitPos_ = static_cast<std::int8_t>(bitPos_ + count);
    bitMask_ = static_cast<std::uint8_t>(1u << bitPos_);
    return;
  }
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  WriteBitBlock(bytes, std::min<std::uint8_t>(count, 32));
}

void BitStream::FlushBits() {
  if (!CheckStatus()) return;
  if (bitPos_ > 0) {
    StoreBuffer();
    bitPos_ = static_cast<std::int8_t>(bitPos_ - 8);
  }
  atEnd_ = false;
  CheckBase();
}

void BitStream::Seek(std::int64_t position) {
  if (!CheckStatus()) return;
  Flush();
  StreamFilter::Seek(position);
  bitPos_ = 0;
  bitMask_ = 1;
  atEnd_ = false;
}

}  // namespace unitdocs
