// Throwaway link stand-in for the Zip reader until it lands; the Zip branch of
// the archive dispatch is not tested against it.
#include "core/sources/zip_reader.h"

namespace kv {

Result<std::vector<std::string>> list_zip_entries(const std::filesystem::path&) {
  return Err("zip stub");
}
Result<Bytes> read_zip_entry(const std::filesystem::path&, std::string_view) {
  return Err("zip stub");
}
Result<std::vector<std::string>> list_zip_entries_from_bytes(std::span<const std::uint8_t>) {
  return Err("zip stub");
}
Result<Bytes> read_zip_entry_from_bytes(std::span<const std::uint8_t>, std::string_view) {
  return Err("zip stub");
}

}  // namespace kv
