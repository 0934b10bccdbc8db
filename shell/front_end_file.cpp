#include "shell/front_end_file.h"

#include <optional>

#include "shell/content_type.h"
#include "shell/embedded_files.h"

namespace kv::shell {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Splits `text` at the first `separator`: the part before it, `text` keeps
// the rest.
std::string_view take_until(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  std::string_view head = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return head;
}

// A weight ("q=0", "q=0.000") of zero refuses the coding; any other weight,
// or none, accepts it.
bool weight_accepts(std::string_view parameters) {
  while (!parameters.empty()) {
    std::string_view parameter = take_until(parameters, ';');
    std::string_view name = trimmed(take_until(parameter, '='));
    if (!same_ascii_letters(name, "q")) continue;
    std::string_view weight = trimmed(parameter);
    return weight.find_first_not_of("0.") != std::string_view::npos;
  }
  return true;
}

}  // namespace

bool accepts_brotli(std::string_view accept_encoding) {
  std::optional<bool> by_name;
  bool by_wildcard = false;
  while (!accept_encoding.empty()) {
    std::string_view item = take_until(accept_encoding, ',');
    std::string_view coding = trimmed(take_until(item, ';'));
    if (same_ascii_letters(coding, "br")) by_name = weight_accepts(item);
    if (coding == "*") by_wildcard = weight_accepts(item);
  }
  return by_name.value_or(by_wildcard);
}

HttpReply front_end_file_reply(const std::string& path, FileEncoding encoding) {
  const EmbeddedFile* file = find_embedded_file(path);
  if (file == nullptr) return text_error_reply(404, "not found");
  auto bytes = embedded_file_bytes(*file, encoding);
  if (!bytes.ok()) return text_error_reply(500, bytes.error());
  return {200, std::string(content_type_for(path)), std::move(*bytes),
          std::string(kContentSecurityPolicy),
          encoding == FileEncoding::kBrotli ? "br" : std::string()};
}

}  // namespace kv::shell
