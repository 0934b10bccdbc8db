#include "core/imaging/vips_error_text.h"

namespace kv {

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown image library error" : text;
}

}  // namespace

std::string vips_error_text(const vips::VError& error) { return trimmed(error.what()); }

std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  return trimmed(std::move(text));
}

}  // namespace kv
