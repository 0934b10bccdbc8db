#include "shell/front_end_file.h"

#include "shell/content_type.h"
#include "shell/embedded_files.h"

namespace kv::shell {

HttpReply front_end_file_reply(const std::string& path) {
  const EmbeddedFile* file = find_embedded_file(path);
  if (file == nullptr) return text_error_reply(404, "not found");
  auto bytes = decode_embedded_file(*file);
  if (!bytes.ok()) return text_error_reply(500, bytes.error());
  return {200, std::string(content_type_for(path)), share_bytes(std::move(*bytes)),
          std::string(kContentSecurityPolicy)};
}

}  // namespace kv::shell
