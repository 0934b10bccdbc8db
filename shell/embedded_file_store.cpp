#include "shell/embedded_file_store.h"

#include <mutex>
#include <string>
#include <vector>

namespace kv::shell {
namespace {

struct StoredFile {
  std::once_flag stored_once;
  SharedBytes stored;
  std::once_flag decoded_once;
  Result<SharedBytes> decoded = Err("not decoded");
};

// One slot per embedded file, in table order. Never destroyed: request
// threads may still read it while the process exits.
StoredFile* slot_of(const EmbeddedFile& file) {
  static auto* slots = new std::vector<StoredFile>(embedded_files().size());
  auto files = embedded_files();
  if (&file < files.data() || &file >= files.data() + files.size()) return nullptr;
  return &(*slots)[static_cast<std::size_t>(&file - files.data())];
}

}  // namespace

Result<SharedBytes> embedded_file_bytes(const EmbeddedFile& file, FileEncoding encoding) {
  StoredFile* slot = slot_of(file);
  if (slot == nullptr) return Err("not an embedded file: " + std::string(file.path));
  if (encoding == FileEncoding::kBrotli) {
    std::call_once(slot->stored_once,
                   [&] { slot->stored = share_bytes(Bytes(file.data, file.data + file.size)); });
    return slot->stored;
  }
  std::call_once(slot->decoded_once, [&] {
    auto decoded = decode_embedded_file(file);
    slot->decoded = decoded.ok() ? Result<SharedBytes>(share_bytes(std::move(*decoded)))
                                 : Result<SharedBytes>(Err(decoded.error()));
  });
  return slot->decoded;
}

}  // namespace kv::shell
