#include "core/records/record_text.h"

#include <optional>
#include <string>

#include "core/base/json_syntax.h"

namespace kv {

namespace {

std::string too_deep() {
  return "nesting deeper than " + std::to_string(kMaxRecordDepth) + " levels";
}

// Builds the tree from the parser's events. Containers wait on a stack until
// they close and are then moved into their parent.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool flag) { return scalar(Json(flag)); }
  bool number_integer(number_integer_t number) { return scalar(Json(number)); }
  bool number_unsigned(number_unsigned_t number) { return scalar(Json(number)); }
  bool number_float(number_float_t number, const string_t& /*text*/) {
    return scalar(Json(number));
  }
  bool string(string_t& text) { return scalar(Json(std::move(text))); }
  bool binary(binary_t& /*bytes*/) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t /*size*/) { return open(RecordNode::Shape::kObject); }
  bool key(string_t& name) {
    open_.back().pending_key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(RecordNode::Shape::kArray); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  Result<RecordNode> take() {
    if (failure_) return Err(std::move(*failure_));
    if (!root_) return Err("no JSON value");
    return std::move(*root_);
  }

 private:
  struct Open {
    RecordNode node;
    std::string pending_key;
  };

  bool fail(std::string reason) {
    if (!failure_) failure_ = std::move(reason);
    return false;
  }

  bool open(RecordNode::Shape shape) {
    if (open_.size() >= kMaxRecordDepth) return fail(too_deep());
    open_.push_back({});
    open_.back().node.shape = shape;
    return true;
  }

  bool close() {
    RecordNode done = std::move(open_.back().node);
    open_.pop_back();
    return place(std::move(done));
  }

  bool scalar(Json value) {
    RecordNode node;
    node.scalar = std::move(value);
    return place(std::move(node));
  }

  bool place(RecordNode node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return true;
    }
    Open& parent = open_.back();
    if (parent.node.shape == RecordNode::Shape::kObject) {
      parent.node.members.push_back({std::move(parent.pending_key), std::move(node)});
    } else {
      parent.node.elements.push_back(std::move(node));
    }
    return true;
  }

  std::vector<Open> open_;
  std::optional<RecordNode> root_;
  std::optional<std::string> failure_;
};

}  // namespace

Result<RecordNode> parse_record_text(std::string_view text) {
  // The parser itself would skip a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) return Err("a byte-order mark before the value");
  // The tree costs several times the text, so it is built only for a text
  // that one pass keeping nothing has found to be a single JSON value.
  switch (check_json_syntax(text, kMaxRecordDepth)) {
    case JsonSyntax::kValue:
      break;
    case JsonSyntax::kNotJson:
      return Err("not a single JSON value");
    case JsonSyntax::kTooDeep:
      return Err(too_deep());
  }
  TreeBuilder builder;
  Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                  /*strict=*/true, /*ignore_comments=*/false);
  return builder.take();
}

}  // namespace kv
