#include "core/sources/text/legacy_decoders.h"

#include <array>
#include <cstdint>

#include "core/base/utf8.h"
#include "core/sources/text/legacy_index.h"

namespace kv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

bool is_ascii(std::uint8_t byte) { return byte < 0x80; }

// Reads the input a byte at a time; a decoder may give back the bytes it
// just read, which are then read again.
class ByteQueue {
 public:
  explicit ByteQueue(std::string_view bytes) : bytes_(bytes) {}

  bool done() const { return at_ == bytes_.size(); }
  std::uint8_t next() { return static_cast<std::uint8_t>(bytes_[at_++]); }
  void restore(std::size_t count) { at_ -= count; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

class Output {
 public:
  explicit Output(OnError on_error, std::size_t expected) : on_error_(on_error) {
    text_.reserve(expected);
  }

  void emit(char32_t code_point) { append_utf8(text_, code_point); }

  void error() {
    failed_ = true;
    if (on_error_ == OnError::kReplace) append_utf8(text_, kReplacement);
  }

  // Refusing stops at the first error; the rest is not worth decoding.
  bool stopped() const { return failed_ && on_error_ == OnError::kRefuse; }

  std::optional<std::string> take() && {
    if (stopped()) return std::nullopt;
    return std::move(text_);
  }

 private:
  OnError on_error_;
  std::string text_;
  bool failed_ = false;
};

// A lead byte's pairing: the pair's code point, else an error, after which
// an ASCII trail is read again.
void pair_or_error(char32_t code_point, std::uint8_t trail, ByteQueue& in, Output& out) {
  if (code_point != kUnmapped) {
    out.emit(code_point);
    return;
  }
  if (is_ascii(trail)) in.restore(1);
  out.error();
}

// The loop the double-byte decoders share. `single(byte)` answers a byte
// read on its own: true when it is a lead, else it wrote what the byte means.
// `pair(lead, byte)` answers the byte after a lead.
template <typename Single, typename Pair>
void decode_double_byte(ByteQueue& in, Output& out, Single single, Pair pair) {
  std::uint8_t lead = 0;
  while (!in.done() && !out.stopped()) {
    const std::uint8_t byte = in.next();
    if (lead == 0) {
      if (single(byte)) lead = byte;
      continue;
    }
    const std::uint8_t first = lead;
    lead = 0;
    pair(first, byte);
  }
  if (lead != 0) out.error();
}

// ASCII as itself, leads from 0x81 to 0xFE, anything else an error.
bool euc_single(std::uint8_t byte, Output& out) {
  if (in_range(byte, 0x81, 0xFE)) return true;
  if (is_ascii(byte)) {
    out.emit(byte);
  } else {
    out.error();
  }
  return false;
}

void decode_shift_jis(ByteQueue& in, Output& out) {
  const auto single = [&out](std::uint8_t byte) {
    if (in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC)) return true;
    if (is_ascii(byte) || byte == 0x80) {
      out.emit(byte);
    } else if (in_range(byte, 0xA1, 0xDF)) {
      out.emit(0xFF61 - 0xA1 + byte);
    } else {
      out.error();
    }
    return false;
  };
  const auto pair = [&in, &out](std::uint8_t lead, std::uint8_t byte) {
    const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
    const std::uint32_t lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
    char32_t code_point = kUnmapped;
    if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFC)) {
      const std::uint32_t pointer = (lead - lead_offset) * 188 + byte - offset;
      // The end-user area maps straight onto the private use area.
      code_point = pointer >= 8836 && pointer <= 10715
                       ? 0xE000 - 8836 + pointer
                       : index_code_point(PairIndex::kJis0208, pointer);
    }
    pair_or_error(code_point, byte, in, out);
  };
  decode_double_byte(in, out, single, pair);
}

void decode_euc_kr(ByteQueue& in, Output& out) {
  const auto pair = [&in, &out](std::uint8_t lead, std::uint8_t byte) {
    const char32_t code_point =
        in_range(byte, 0x41, 0xFE)
            ? index_code_point(PairIndex::kEucKr, (lead - 0x81) * 190 + (byte - 0x41))
            : kUnmapped;
    pair_or_error(code_point, byte, in, out);
  };
  decode_double_byte(
      in, out, [&out](std::uint8_t byte) { return euc_single(byte, out); }, pair);
}

void decode_big5(ByteQueue& in, Output& out) {
  const auto pair = [&in, &out](std::uint8_t lead, std::uint8_t byte) {
    if (!in_range(byte, 0x40, 0x7E) && !in_range(byte, 0xA1, 0xFE)) {
      pair_or_error(kUnmapped, byte, in, out);
      return;
    }
    const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x62;
    const std::uint32_t pointer = (lead - 0x81) * 157 + (byte - offset);
    // Four pointers stand for a letter with a combining mark.
    constexpr struct {
      std::uint32_t pointer;
      char32_t base;
      char32_t mark;
    } kMarked[] = {
        {1133, 0xCA, 0x304}, {1135, 0xCA, 0x30C}, {1164, 0xEA, 0x304}, {1166, 0xEA, 0x30C}};
    for (const auto& marked : kMarked) {
      if (marked.pointer != pointer) continue;
      out.emit(marked.base);
      out.emit(marked.mark);
      return;
    }
    pair_or_error(index_code_point(PairIndex::kBig5, pointer), byte, in, out);
  };
  decode_double_byte(
      in, out, [&out](std::uint8_t byte) { return euc_single(byte, out); }, pair);
}

void decode_gb18030(ByteQueue& in, Output& out) {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint8_t third = 0;
  while (!in.done() && !out.stopped()) {
    const std::uint8_t byte = in.next();
    if (third != 0) {
      if (!in_range(byte, 0x30, 0x39)) {
        // The second, third and this byte are read again.
        in.restore(3);
        first = second = third = 0;
        out.error();
        continue;
      }
      const std::uint32_t pointer =
          ((first - 0x81) * 10 + (second - 0x30)) * 1260 + (third - 0x81) * 10 + (byte - 0x30);
      const char32_t code_point = gb18030_ranges_code_point(pointer);
      first = second = third = 0;
      if (code_point == kUnmapped) {
        out.error();
      } else {
        out.emit(code_point);
      }
    } else if (second != 0) {
      if (in_range(byte, 0x81, 0xFE)) {
        third = byte;
      } else {
        in.restore(2);
        first = second = 0;
        out.error();
      }
    } else if (first != 0) {
      if (in_range(byte, 0x30, 0x39)) {
        second = byte;
        continue;
      }
      const std::uint8_t lead = first;
      first = 0;
      const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
      const char32_t code_point =
          in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFE)
              ? index_code_point(PairIndex::kGb18030, (lead - 0x81) * 190 + (byte - offset))
              : kUnmapped;
      pair_or_error(code_point, byte, in, out);
    } else if (is_ascii(byte)) {
      out.emit(byte);
    } else if (byte == 0x80) {
      out.emit(0x20AC);
    } else if (in_range(byte, 0x81, 0xFE)) {
      first = byte;
    } else {
      out.error();
    }
  }
  if (first != 0 || second != 0 || third != 0) out.error();
}

// The escape sequences choose among four sets; two escapes with nothing
// written between them are an error.
class Iso2022JpDecoder {
 public:
  void run(ByteQueue& in, Output& out) {
    while (!in.done() && !out.stopped()) step(in.next(), in, out);
    if (state_ == State::kTrail) {
      state_ = State::kLead;
      out.error();
    } else if (state_ == State::kEscapeStart) {
      out_of_escape(out);
    } else if (state_ == State::kEscape) {
      // The lead byte of the escape is read again at the end.
      out_of_escape(out);
      step_at_end(escape_lead_, out);
    }
  }

 private:
  enum class State { kAscii, kRoman, kKatakana, kLead, kTrail, kEscapeStart, kEscape };

  void write(char32_t code_point, Output& out) {
    wrote_since_escape_ = true;
    out.emit(code_point);
  }

  void fail(Output& out) {
    wrote_since_escape_ = true;
    out.error();
  }

  void out_of_escape(Output& out) {
    state_ = output_state_;
    fail(out);
  }

  // A byte given back after the input ended: the output state reads it, and
  // nothing follows it.
  void step_at_end(std::uint8_t byte, Output& out) {
    ByteQueue rest(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    while (!rest.done()) step(rest.next(), rest, out);
    if (state_ == State::kTrail) {
      state_ = State::kLead;
      out.error();
    }
  }

  void step(std::uint8_t byte, ByteQueue& in, Output& out) {
    switch (state_) {
      case State::kAscii:
        if (byte == 0x1B) {
          state_ = State::kEscapeStart;
        } else if (byte < 0x80 && byte != 0x0E && byte != 0x0F) {
          write(byte, out);
        } else {
          fail(out);
        }
        return;
      case State::kRoman:
        if (byte == 0x1B) {
          state_ = State::kEscapeStart;
        } else if (byte == 0x5C) {
          write(0xA5, out);
        } else if (byte == 0x7E) {
          write(0x203E, out);
        } else if (byte < 0x80 && byte != 0x0E && byte != 0x0F) {
          write(byte, out);
        } else {
          fail(out);
        }
        return;
      case State::kKatakana:
        if (byte == 0x1B) {
          state_ = State::kEscapeStart;
        } else if (in_range(byte, 0x21, 0x5F)) {
          write(0xFF61 - 0x21 + byte, out);
        } else {
          fail(out);
        }
        return;
      case State::kLead:
        if (byte == 0x1B) {
          state_ = State::kEscapeStart;
        } else if (in_range(byte, 0x21, 0x7E)) {
          wrote_since_escape_ = true;
          lead_ = byte;
          state_ = State::kTrail;
        } else {
          fail(out);
        }
        return;
      case State::kTrail:
        if (byte == 0x1B) {
          state_ = State::kEscapeStart;
          out.error();
        } else {
          state_ = State::kLead;
          const char32_t code_point =
              in_range(byte, 0x21, 0x7E)
                  ? index_code_point(PairIndex::kJis0208, (lead_ - 0x21) * 94 + byte - 0x21)
                  : kUnmapped;
          if (code_point == kUnmapped) {
            out.error();
          } else {
            out.emit(code_point);
          }
        }
        return;
      case State::kEscapeStart:
        if (byte == 0x24 || byte == 0x28) {
          escape_lead_ = byte;
          state_ = State::kEscape;
        } else {
          in.restore(1);
          out_of_escape(out);
        }
        return;
      case State::kEscape:
        escape(byte, in, out);
        return;
    }
  }

  void escape(std::uint8_t byte, ByteQueue& in, Output& out) {
    const std::uint8_t lead = escape_lead_;
    escape_lead_ = 0;
    std::optional<State> chosen;
    if (lead == 0x28 && byte == 0x42) chosen = State::kAscii;
    if (lead == 0x28 && byte == 0x4A) chosen = State::kRoman;
    if (lead == 0x28 && byte == 0x49) chosen = State::kKatakana;
    if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) chosen = State::kLead;
    if (!chosen) {
      in.restore(2);
      out_of_escape(out);
      return;
    }
    state_ = output_state_ = *chosen;
    const bool wrote = wrote_since_escape_;
    wrote_since_escape_ = false;
    if (!wrote) out.error();
  }

  State state_ = State::kAscii;
  State output_state_ = State::kAscii;
  std::uint8_t lead_ = 0;
  std::uint8_t escape_lead_ = 0;
  bool wrote_since_escape_ = true;
};

void decode_single_byte(const char* icu_name, ByteQueue& in, Output& out) {
  const std::array<char32_t, 128> upper = single_byte_upper_half(icu_name);
  while (!in.done() && !out.stopped()) {
    const std::uint8_t byte = in.next();
    if (is_ascii(byte)) {
      out.emit(byte);
    } else if (upper[byte - 0x80] != kUnmapped) {
      out.emit(upper[byte - 0x80]);
    } else {
      out.error();
    }
  }
}

}  // namespace

std::optional<std::string> decode_legacy(LegacyDecoder decoder, std::string_view bytes,
                                         OnError on_error, const char* single_byte_icu_name) {
  ByteQueue in(bytes);
  Output out(on_error, bytes.size() + bytes.size() / 2);
  switch (decoder) {
    case LegacyDecoder::kShiftJis:
      decode_shift_jis(in, out);
      break;
    case LegacyDecoder::kEucKr:
      decode_euc_kr(in, out);
      break;
    case LegacyDecoder::kBig5:
      decode_big5(in, out);
      break;
    case LegacyDecoder::kGb18030:
      decode_gb18030(in, out);
      break;
    case LegacyDecoder::kIso2022Jp:
      Iso2022JpDecoder().run(in, out);
      break;
    case LegacyDecoder::kSingleByte:
      decode_single_byte(single_byte_icu_name, in, out);
      break;
  }
  return std::move(out).take();
}

}  // namespace kv
