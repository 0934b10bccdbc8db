// libFuzzer harness for the Deflate64 inflater alone. The first three bytes
// are the declared size (little-endian), the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/sources/archives/decode_budget.h"
#include "core/sources/archives/zip/inflate64.h"

namespace {

// Twice the window: room for every distance, while larger outputs only
// repeat the same code paths, more slowly.
constexpr std::uint64_t kMaxDeclared = 128U << 10;
constexpr std::size_t kSizeBytes = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSizeBytes) return 0;
  const std::uint64_t declared =
      data[0] | (std::uint64_t{data[1]} << 8) | (std::uint64_t{data[2]} << 16);
  if (declared > kMaxDeclared) return 0;
  kv::DecodeGrant grant = kv::entry_decode_budget().reserve(0);
  auto out = kv::zip::inflate64(std::span<const std::uint8_t>(data + kSizeBytes, size - kSizeBytes),
                                declared, grant);
  if (out.ok() && out->size() != declared) __builtin_trap();
  // The grant covers at least what the inflater handed back.
  if (out.ok() && grant.bytes() < out->size()) __builtin_trap();
  return 0;
}
