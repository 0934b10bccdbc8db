#include "core/base/json_syntax.h"

#include <vector>

namespace kv {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text)
      : at_(reinterpret_cast<const unsigned char*>(text.data())), end_(at_ + text.size()) {}

  bool done() const { return at_ == end_; }
  unsigned char peek() const { return *at_; }
  void skip() { ++at_; }

  void skip_space() {
    while (at_ != end_ && is_space(*at_)) ++at_;
  }

  // Consumes `c` after white space.
  bool expect(unsigned char c) {
    skip_space();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size()) return false;
    for (char c : word) {
      if (*at_++ != static_cast<unsigned char>(c)) return false;
    }
    return true;
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool number() {
    if (at_ != end_ && *at_ == '-') ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  // From the opening quote to past the closing one.
  bool string() {
    ++at_;
    for (;;) {
      // Most of a text is plain ASCII: it needs no test but these.
      while (at_ != end_ && *at_ >= 0x20 && *at_ < 0x80 && *at_ != '"' && *at_ != '\\') ++at_;
      if (at_ == end_) return false;
      const unsigned char c = *at_;
      if (c == '"') {
        ++at_;
        return true;
      }
      // A control character is never part of a string.
      const bool taken = c == '\\' ? escape() : c >= 0x20 && utf8_sequence();
      if (!taken) return false;
    }
  }

 private:
  bool digits() {
    const unsigned char* start = at_;
    while (at_ != end_ && is_digit(*at_)) ++at_;
    return at_ != start;
  }

  // Four hex digits after "\u".
  int code_unit() {
    if (end_ - at_ < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(*at_++);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    return unit;
  }

  bool escape() {
    ++at_;
    if (at_ == end_) return false;
    const unsigned char kind = *at_++;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    const int unit = code_unit();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
    at_ += 2;
    const int low = code_unit();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  // A well-formed multi-byte sequence (Unicode's table of well-formed UTF-8).
  bool utf8_sequence() {
    const unsigned char lead = *at_;
    int continuation = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - at_ <= continuation) return false;
    ++at_;
    for (int i = 0; i < continuation; ++i, ++at_) {
      const unsigned char c = *at_;
      if (c < low || c > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    return true;
  }

  const unsigned char* at_;
  const unsigned char* end_;
};

}  // namespace

JsonSyntax check_json_syntax(std::string_view text, std::size_t max_depth) {
  Scanner scan(text);
  // The open containers, innermost last: true for an object.
  std::vector<bool> open;
  enum class Next { kValue, kKey, kAfterValue };
  Next next = Next::kValue;
  for (;;) {
    switch (next) {
      case Next::kValue: {
        scan.skip_space();
        if (scan.done()) return JsonSyntax::kNotJson;
        const unsigned char c = scan.peek();
        if (c == '{' || c == '[') {
          if (open.size() >= max_depth) return JsonSyntax::kTooDeep;
          scan.skip();
          open.push_back(c == '{');
          scan.skip_space();
          const unsigned char close = c == '{' ? '}' : ']';
          if (!scan.done() && scan.peek() == close) {
            scan.skip();
            open.pop_back();
            next = Next::kAfterValue;
          } else {
            next = c == '{' ? Next::kKey : Next::kValue;
          }
          continue;
        }
        bool scanned = false;
        if (c == '"') {
          scanned = scan.string();
        } else if (c == 't') {
          scanned = scan.literal("true");
        } else if (c == 'f') {
          scanned = scan.literal("false");
        } else if (c == 'n') {
          scanned = scan.literal("null");
        } else if (c == '-' || is_digit(c)) {
          scanned = scan.number();
        }
        if (!scanned) return JsonSyntax::kNotJson;
        next = Next::kAfterValue;
        continue;
      }
      case Next::kKey:
        scan.skip_space();
        if (scan.done() || scan.peek() != '"' || !scan.string() || !scan.expect(':')) {
          return JsonSyntax::kNotJson;
        }
        next = Next::kValue;
        continue;
      case Next::kAfterValue: {
        scan.skip_space();
        if (open.empty()) return scan.done() ? JsonSyntax::kValue : JsonSyntax::kNotJson;
        if (scan.done()) return JsonSyntax::kNotJson;
        const unsigned char c = scan.peek();
        scan.skip();
        const bool in_object = open.back();
        if (c == ',') {
          next = in_object ? Next::kKey : Next::kValue;
        } else if (c == static_cast<unsigned char>(in_object ? '}' : ']')) {
          open.pop_back();
        } else {
          return JsonSyntax::kNotJson;
        }
        continue;
      }
    }
  }
}

}  // namespace kv
