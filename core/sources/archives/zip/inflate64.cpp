/*
 * Decodes Deflate64 data in-process. Inflater reads each block's final bit and type from a
 * BitReader and builds canonical Huffman tables for that block. It writes literals and
 * back-references into an OutputBuffer that reserve grows, counting the written bytes in used_,
 * which finish then receives. It differs from the Deflate tables in two places: distance codes 30
 * and 31 reach up to 65536 bytes back, and length symbol 285 takes 16 extra bits from base 3. A
 * truncated stream is noticed through the reader's overrun flag and reported as data that ends
 * early.
 */
#include "core/sources/archives/zip/inflate64.h"

#include <array>
#include <cstring>

#include "core/sources/archives/zip/output_buffer.h"
#include "core/sources/archives/zip/zip_errors.h"

namespace kv::zip {
namespace {

// Codes are at most 15 bits long; those of up to 9 bits are decoded with one lookup in a 512-entry
// table.
constexpr int kMaxCodeBits = 15;
constexpr int kFastBits = 9;
constexpr int kMaxLiteralCodes = 288;
constexpr int kMaxDistanceCodes = 32;
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;

// Indexed by length symbol minus 257. The last entry, for symbol 285, spans 3 to 65538 with its 16
// extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Indexed by distance symbol. All 32 entries are valid here, and the last reaches 49153 + 16383 =
// 65536.
constexpr std::array<std::uint16_t, 32> kDistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                         4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                         10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block lists the 3-bit lengths of the code-length alphabet.
constexpr std::array<std::uint8_t, kCodeLengthCodes> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

Error corrupt(const char* what) {
  return invalid_archive(std::string("corrupt Deflate64 data: ") + what);
}

Error ends_early() { return invalid_archive("compressed data ends early"); }

// Reads bits least significant first. Past the end it yields zeros and
// remembers that it did, so a truncated stream fails instead of looping.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

  // Reads ahead without consuming anything; bits beyond the input are zeros added by refill.
  std::uint32_t peek(int n) {
    refill(n);
    return static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << n) - 1));
  }

  // Overrun is set once the consumed bits reach into the padding. Example: with one input byte,
  // peek(9) loads 8 real bits and 8 of padding (count 16, padding 8). Dropping 9 bits leaves count
  // 7 < 8, so overrun is set.
  void drop(int n) {
    buffer_ >>= n;
    count_ -= n;
    if (count_ < padding_) {
      overrun_ = true;
    }
  }

  std::uint32_t bits(int n) {
    const std::uint32_t value = peek(n);
    drop(n);
    return value;
  }

  // Bits are loaded a whole byte at a time, so count_ % 8 is exactly what is left of the partly
  // read byte.
  void align_to_byte() { drop(count_ % 8); }

  // Copies `n` bytes of a stored block; false when the input ends first.
  bool copy_bytes(std::uint8_t* dest, std::size_t n) {
    // Whole bytes already loaded into the buffer are taken first; the rest comes straight from the
    // input at position_.
    while (n > 0 && count_ >= 8) {
      *dest++ = static_cast<std::uint8_t>(bits(8));
      --n;
    }
    if (overrun_ || n > in_.size() - position_) {
      return false;
    }
    // An empty block may come before any output, when `dest` is still null.
    if (n == 0) return true;
    std::memcpy(dest, in_.data() + position_, n);
    position_ += n;
    return true;
  }

  bool overrun() const { return overrun_; }

 private:
  // refill runs only while count_ < n, and n is at most 16. count_ therefore stays at most 23, and
  // every byte shifted in fits in buffer_.
  void refill(int n) {
    while (count_ < n) {
      std::uint64_t byte = 0;
      if (position_ < in_.size()) {
        byte = in_[position_++];
      } else {
        padding_ += 8;
      }
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }

  std::span<const std::uint8_t> in_;
  std::size_t position_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
  int padding_ = 0;
  bool overrun_ = false;
};

// A canonical Huffman code: a table for codes up to kFastBits long, and the
// symbols sorted by code for the longer ones.
struct Huffman {
  // count[len] is how many symbols have a code of that length; count[0] counts the unused symbols.
  std::array<std::uint16_t, kMaxCodeBits + 1> count{};
  std::array<std::uint16_t, kMaxLiteralCodes> symbol{};
  // (symbol << 4) | length, or 0 where the code is longer or unused.
  std::array<std::uint16_t, 1 << kFastBits> fast{};
};

// Huffman codes are defined most significant bit first but read least significant bit first, so
// table slots use the reversed code.
std::uint32_t reverse_bits(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) {
    reversed = (reversed << 1) | ((code >> i) & 1);
  }
  return reversed;
}

// Incomplete codes are accepted (a lone distance code is common); a code that
// is never assigned fails when it is met.
Status build_huffman(Huffman& code, const std::uint8_t* lengths, int n) {
  code.count.fill(0);
  code.fast.fill(0);
  for (int s = 0; s < n; ++s) {
    ++code.count[lengths[s]];
  }
  // left counts the codes still unassigned at each length, and a value below zero means more codes
  // than that length allows. Example: lengths {2, 1, 3, 3} give left 1, 1, 0, a complete code.
  int left = 1;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    left = (left << 1) - code.count[length];
    if (left < 0) {
      return corrupt("over-subscribed Huffman code");
    }
  }
  // offsets[len] is where symbols of that length start in symbol, which sorts symbols by code
  // length and then by value. For {2, 1, 3, 3}, symbol becomes 1, 0, 2, 3.
  std::array<std::uint16_t, kMaxCodeBits + 2> offsets{};
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    offsets[length + 1] = offsets[length] + code.count[length];
  }
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) {
      code.symbol[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
  }
  // The canonical codes of each length continue from the last code of the previous length, shifted
  // left once. In the example the codes are 0, 10, 110 and 111 for symbols 1, 0, 2 and 3.
  std::uint32_t next_code = 0;
  int index = 0;
  for (int length = 1; length <= kFastBits; ++length) {
    for (int k = 0; k < code.count[length]; ++k, ++next_code, ++index) {
      const auto entry = static_cast<std::uint16_t>((code.symbol[index] << 4) | length);
      // A code of length L fills every slot whose low L bits match it, 512 >> L slots in all; a
      // 3-bit code fills 64.
      for (std::uint32_t slot = reverse_bits(next_code, length); slot < (1U << kFastBits);
           slot += 1U << length) {
        code.fast[slot] = entry;
      }
    }
    next_code <<= 1;
  }
  return {};
}

// The next symbol, or -1 for a code the table does not assign.
int decode_symbol(BitReader& in, const Huffman& code) {
  // An entry of zero means that no code of up to 9 bits matches these bits; a real entry always
  // has a nonzero length.
  const std::uint16_t entry = code.fast[in.peek(kFastBits)];
  if (entry != 0) {
    in.drop(entry & 0xF);
    return entry >> 4;
  }
  // The slow path starts again from the first bit, since the lookup only peeked. value is the code
  // read so far, first is the first code of the current length, and index is where that length's
  // symbols begin in symbol.
  int value = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    value |= static_cast<int>(in.bits(1));
    const int count = code.count[length];
    if (value - count < first) {
      return code.symbol[index + (value - first)];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  // No length up to 15 matched, which can happen because incomplete codes are accepted.
  return -1;
}

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> data, std::uint64_t declared, DecodeGrant& grant)
      : in_(data), out_(declared, data.size(), grant) {}

  Result<Bytes> run() {
    Status started = out_.start();
    if (!started.ok()) {
      return std::move(started).take_error();
    }
    bool last = false;
    // Each block starts with its final-block bit and then its 2-bit type; decoding stops after the
    // final block.
    while (!last) {
      last = in_.bits(1) == 1;
      Status block = decode_block(in_.bits(2));
      if (!block.ok()) {
        return std::move(block).take_error();
      }
    }
    return std::move(out_).finish(used_);
  }

 private:
  Status decode_block(std::uint32_t type) {
    switch (type) {
      case 0:
        return stored_block();
      case 1:
        return fixed_block();
      case 2:
        return dynamic_block();
      default:
        // Type 3 is reserved. If the type bits were padding, the stream is reported as ending
        // early instead.
        return in_.overrun() ? ends_early() : corrupt("invalid block type");
    }
  }

  Status stored_block() {
    // A stored block's length fields start on a byte boundary.
    in_.align_to_byte();
    const std::uint32_t length = in_.bits(16);
    const std::uint32_t complement = in_.bits(16);
    if (in_.overrun()) {
      return ends_early();
    }
    // The second field is the one's complement of the length: a length of 5 needs 0xFFFA.
    if (length != (~complement & 0xFFFF)) {
      return corrupt("stored block length does not match its complement");
    }
    Status room = reserve(length);
    if (!room.ok()) {
      return room;
    }
    if (!in_.copy_bytes(out_.data() + used_, length)) {
      return ends_early();
    }
    used_ += length;
    return {};
  }

  Status fixed_block() {
    std::array<std::uint8_t, kMaxLiteralCodes + kMaxDistanceCodes> lengths{};
    for (int s = 0; s < kMaxLiteralCodes; ++s) {
      // The fixed code gives symbols 0-143 8 bits, 144-255 9 bits, 256-279 7 bits and 280-287 8
      // bits; every distance code gets 5 bits.
      lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    }
    for (int s = 0; s < kMaxDistanceCodes; ++s) {
      lengths[kMaxLiteralCodes + s] = 5;
    }
    return codes_block(lengths.data(), kMaxLiteralCodes, kMaxDistanceCodes);
  }

  Status dynamic_block() {
    // The header gives 257-288 literal/length lengths, 1-32 distance lengths and 4-19 code-length
    // lengths; more than 286 literal/length codes is refused.
    const int literal_count = static_cast<int>(in_.bits(5)) + 257;
    const int distance_count = static_cast<int>(in_.bits(5)) + 1;
    const int code_length_count = static_cast<int>(in_.bits(4)) + 4;
    if (literal_count > 286) {
      return corrupt("too many literal/length codes");
    }
    std::array<std::uint8_t, kCodeLengthCodes> code_lengths{};
    for (int i = 0; i < code_length_count; ++i) {
      code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(in_.bits(3));
    }
    if (in_.overrun()) {
      return ends_early();
    }
    Status built = build_huffman(lengths_code_, code_lengths.data(), kCodeLengthCodes);
    if (!built.ok()) {
      return built;
    }
    std::array<std::uint8_t, kMaxLiteralCodes + kMaxDistanceCodes> lengths{};
    const int total = literal_count + distance_count;
    for (int i = 0; i < total;) {
      const int symbol = decode_symbol(in_, lengths_code_);
      if (in_.overrun()) {
        return ends_early();
      }
      if (symbol < 0) {
        return corrupt("invalid code length code");
      }
      // Symbols 0-15 are lengths. 16 repeats the previous length 3-6 times, 17 writes 3-10 zeros
      // and 18 writes 11-138 zeros. Example: symbol 18 with an extra value of 5 writes 16 zeros.
      if (symbol < 16) {
        lengths[i++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      int times = 0;
      if (symbol == 16) {
        if (i == 0) {
          return corrupt("repeat with no previous length");
        }
        repeated = lengths[i - 1];
        times = 3 + static_cast<int>(in_.bits(2));
      } else if (symbol == 17) {
        times = 3 + static_cast<int>(in_.bits(3));
      } else {
        times = 11 + static_cast<int>(in_.bits(7));
      }
      // A run may cross from the literal lengths into the distance lengths, but not past their
      // total.
      if (i + times > total) {
        return corrupt("code lengths run past their count");
      }
      for (; times > 0; --times) {
        lengths[i++] = repeated;
      }
    }
    // Without a code for symbol 256 the block could never end.
    if (lengths[kEndOfBlock] == 0) {
      return corrupt("no end-of-block code");
    }
    // The distance lengths follow the literal ones directly.
    std::array<std::uint8_t, kMaxLiteralCodes + kMaxDistanceCodes> split{};
    // codes_block expects the distance lengths at index 288 whatever literal_count is, so they are
    // moved there.
    std::memcpy(split.data(), lengths.data(), literal_count);
    std::memcpy(split.data() + kMaxLiteralCodes, lengths.data() + literal_count, distance_count);
    return codes_block(split.data(), literal_count, distance_count);
  }

  // `lengths` holds the literal/length code lengths, then from index
  // kMaxLiteralCodes the distance code lengths.
  Status codes_block(const std::uint8_t* lengths, int literal_count, int distance_count) {
    Status built = build_huffman(literal_code_, lengths, literal_count);
    if (!built.ok()) {
      return built;
    }
    built = build_huffman(distance_code_, lengths + kMaxLiteralCodes, distance_count);
    if (!built.ok()) {
      return built;
    }
    for (;;) {
      const int symbol = decode_symbol(in_, literal_code_);
      if (in_.overrun()) {
        return ends_early();
      }
      if (symbol < 0) {
        return corrupt("invalid literal/length code");
      }
      if (symbol < kEndOfBlock) {
        Status room = reserve(1);
        if (!room.ok()) {
          return room;
        }
        out_.data()[used_++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      if (symbol == kEndOfBlock) {
        return {};
      }
      // Symbols 257-285 are lengths; 286 and 287 exist only in the fixed code and are refused
      // here.
      const int length_index = symbol - 257;
      if (length_index >= static_cast<int>(kLengthBase.size())) {
        return corrupt("invalid length code");
      }
      const std::size_t length = kLengthBase[length_index] + in_.bits(kLengthExtra[length_index]);
      const int distance_symbol = decode_symbol(in_, distance_code_);
      // A -1 may come from padding bits, so overrun decides which error is returned.
      if (distance_symbol < 0) {
        return in_.overrun() ? ends_early() : corrupt("invalid distance code");
      }
      const std::size_t distance =
          kDistanceBase[distance_symbol] + in_.bits(kDistanceExtra[distance_symbol]);
      if (in_.overrun()) {
        return ends_early();
      }
      // A back-reference may reach only into bytes this stream has already written.
      if (distance > used_) {
        return corrupt("distance reaches before the start of the data");
      }
      // Room is made before dest and source are taken, so they point into the buffer as it is
      // after any growth.
      Status room = reserve(length);
      if (!room.ok()) {
        return room;
      }
      // Byte by byte: source and destination overlap when distance < length.
      std::uint8_t* dest = out_.data() + used_;
      const std::uint8_t* source = dest - distance;
      // Example: after "a", distance 1 and length 4 write "aaaa", each byte copying the one just
      // written.
      for (std::size_t i = 0; i < length; ++i) {
        dest[i] = source[i];
      }
      used_ += length;
    }
  }

  // Asks OutputBuffer for growth only when more bytes do not fit in the space left after used_.
  Status reserve(std::size_t more) {
    if (more <= out_.capacity() - used_) {
      return {};
    }
    return out_.make_room(used_, more);
  }

  BitReader in_;
  OutputBuffer out_;
  // Bytes written so far; every write is preceded by reserve.
  std::size_t used_ = 0;
  // The tables are rebuilt for each block; lengths_code_ only decodes a dynamic block's code
  // lengths.
  Huffman lengths_code_;
  Huffman literal_code_;
  Huffman distance_code_;
};

}  // namespace

// Each call gets a fresh Inflater, so no tables or bit state carry over between entries.
Result<Bytes> inflate64(std::span<const std::uint8_t> data, std::uint64_t declared,
                        DecodeGrant& grant) {
  Inflater inflater(data, declared, grant);
  return inflater.run();
}

}  // namespace kv::zip
