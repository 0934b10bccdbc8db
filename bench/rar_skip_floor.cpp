// What the Rar library itself costs for a deep first read of a solid Rar:
// open the archive, pass the entries before entry N with RAR_SKIP and decode
// entry N into a buffer, nothing else linked in. The library checks the CRC
// of every entry it passes, even skipped ones, which `unrar p` does not.
// Usage: rar_skip_floor BOOK N; prints "ms=...".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#define _UNIX  // NOLINT(bugprone-reserved-identifier): the header's own switch
#include <unrar/dll.hpp>

namespace {

int CALLBACK gather(UINT message, LPARAM user_data, LPARAM address, LPARAM size) {
  if (message != UCM_PROCESSDATA || size <= 0) return 0;
  auto* bytes = reinterpret_cast<std::vector<unsigned char>*>(user_data);  // NOLINT
  const auto* data = reinterpret_cast<const unsigned char*>(address);      // NOLINT
  bytes->insert(bytes->end(), data, data + size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rar_skip_floor BOOK N\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const long wanted = std::strtol(argv[2], nullptr, 10);
  RAROpenArchiveDataEx request{};
  request.ArcName = argv[1];
  request.OpenMode = RAR_OM_EXTRACT;
  HANDLE archive = RAROpenArchiveEx(&request);
  if (archive == nullptr || request.OpenResult != ERAR_SUCCESS) return 1;
  auto header = std::make_unique<RARHeaderDataEx>();
  std::vector<unsigned char> bytes;
  RARSetCallback(archive, gather, reinterpret_cast<LPARAM>(&bytes));  // NOLINT
  for (long index = 0;; ++index) {
    if (RARReadHeaderEx(archive, header.get()) != ERAR_SUCCESS) return 1;
    if (index == wanted) {
      bytes.reserve(header->UnpSize);
      if (RARProcessFile(archive, RAR_TEST, nullptr, nullptr) != ERAR_SUCCESS) return 1;
      break;
    }
    if (RARProcessFile(archive, RAR_SKIP, nullptr, nullptr) != ERAR_SUCCESS) return 1;
  }
  RARCloseArchive(archive);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("ms=%.1f bytes=%zu\n", ms, bytes.size());
  return 0;
}
