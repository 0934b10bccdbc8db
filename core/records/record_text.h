// The strict reader that every record file goes through: one JSON value and
// nothing else, parsed into a tree that keeps each object's members in text
// order, repeated keys included, so that the record readers can refuse them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/result.h"

namespace kv {

// Deeper nesting is refused, so a hostile file cannot exhaust the stack of
// the code that walks or frees the tree.
inline constexpr std::size_t kMaxRecordDepth = 128;

struct RecordMember;

struct RecordNode {
  enum class Shape { kScalar, kArray, kObject };

  Shape shape = Shape::kScalar;
  Json scalar;                        // kScalar: null, flag, number, string
  std::vector<RecordNode> elements;   // kArray
  std::vector<RecordMember> members;  // kObject
};

struct RecordMember {
  std::string key;
  RecordNode value;
};

// Exactly one JSON value (RFC 8259) with only space, tab, line feed and
// carriage return around it; a byte-order mark is an error.
Result<RecordNode> parse_record_text(std::string_view text);

}  // namespace kv
