// A check that a text is one JSON value, made in a single pass that keeps
// nothing but the kinds of the open containers: it runs several times faster
// than a parser, so a large damaged file is refused at the speed it is read.
// Thread-safe; no state.
#pragma once

#include <cstddef>
#include <string_view>

namespace kv {

enum class JsonSyntax {
  kValue,    // one JSON value, only JSON white space around it
  kNotJson,  // anything else
  kTooDeep,  // more than the allowed number of containers open at once
};

// RFC 8259 text: strings hold well-formed UTF-8, no control character, and
// escapes that make whole code points (a high surrogate escape is followed by
// a low one); nothing else may surround the value, a byte-order mark
// included. It accepts every text the strict JSON parser accepts; the parser
// also refuses numbers beyond the double range, which this check lets pass.
JsonSyntax check_json_syntax(std::string_view text, std::size_t max_depth);

}  // namespace kv
