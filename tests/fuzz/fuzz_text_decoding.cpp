// Feeds arbitrary bytes to the text decoder; its result must always be valid
// UTF-8, whatever encoding the detector guesses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/utf8.h"
#include "core/sources/text/text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      kv::decode_text_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!kv::is_valid_utf8(text)) std::abort();
  return 0;
}
