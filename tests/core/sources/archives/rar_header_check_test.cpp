#include "core/sources/archives/rar_header_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sources/archives/rar_reader.h"
#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

const std::string kRar5Mark("Rar!\x1a\x07\x01\x00", 8);

std::string vint(std::uint64_t value) {
  std::string out;
  do {
    auto byte = static_cast<char>(value & 0x7fU);
    value >>= 7;
    if (value != 0) byte = static_cast<char>(byte | 0x80);
    out += byte;
  } while (value != 0);
  return out;
}

// One RAR5 block: a CRC the check does not read, the size, then the fields.
std::string block(std::uint64_t type, std::uint64_t flags, const std::string& fields,
                  const std::string& extra = "") {
  std::string body = vint(type) + vint(flags | (extra.empty() ? 0 : 1));
  if (!extra.empty()) body += vint(extra.size());
  body += fields + extra;
  return std::string(4, '\0') + vint(body.size()) + body;
}

std::string record(std::uint64_t type, const std::string& data) {
  const std::string inner = vint(type) + data;
  return vint(inner.size()) + inner;
}

std::string main_header(const std::string& extra = "") { return block(1, 0, vint(0), extra); }
const std::string kEnd = block(5, 0, vint(0));
const std::string kEmptyName = record(2, vint(1) + vint(0));

struct HeaderCase {
  const char* what;
  std::string archive;
  bool refused;
};

class RarHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RarHeaderCheck, RefusesOnlyWhatTheLibraryCannotRead) {
  const Status checked = check_rar_header_bytes(GetParam().archive);
  EXPECT_EQ(!checked.ok(), GetParam().refused) << GetParam().what;
  if (!checked.ok()) EXPECT_EQ(checked.error(), "Archive header damaged");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RarHeaderCheck,
    ::testing::Values(
        HeaderCase{"metadata naming the archive with an empty name",
                   kRar5Mark + main_header(kEmptyName) + kEnd, true},
        HeaderCase{"the same in a second main header",
                   kRar5Mark + main_header() + main_header(kEmptyName) + kEnd, true},
        HeaderCase{"after a self-extracting module",
                   std::string(3000, 'x') + kRar5Mark + main_header(kEmptyName) + kEnd, true},
        HeaderCase{"after a locator record",
                   kRar5Mark + main_header(record(1, vint(0)) + kEmptyName) + kEnd, true},
        HeaderCase{"a name size cut off by the header's end",
                   kRar5Mark + main_header(record(2, vint(1) + "\x80\x80")) + kEnd, true},
        HeaderCase{
            "a name size longer than 64 bits",
            kRar5Mark + main_header(record(2, vint(1) + std::string(10, '\xff') + "\x01")) + kEnd,
            true},
        HeaderCase{"a mark that starts in the first seven bytes is passed over",
                   std::string("Rar\x01\x00\x00", 6) + kRar5Mark + std::string(8, '\xff') +
                       kRar5Mark + main_header(kEmptyName) + kEnd,
                   true},
        HeaderCase{"a RAR5 mark whose eighth byte is not 0",
                   std::string("Rar!\x1a\x07\x01\x07", 8) + main_header(kEmptyName) + kEnd, false},
        HeaderCase{
            "an unknown format's mark passed over",
            std::string("Rar!\x1a\x07\x09\x00", 8) + kRar5Mark + main_header(kEmptyName) + kEnd,
            true},
        HeaderCase{"a RAR 1.4 mark after the start",
                   std::string(8, 'x') + "RE~^" + kRar5Mark + main_header(kEmptyName) + kEnd, true},
        HeaderCase{"a RAR 1.4 mark at the start",
                   "RE~^" + std::string(8, 'x') + kRar5Mark + main_header(kEmptyName) + kEnd,
                   false},
        HeaderCase{"after a first block the library cannot read",
                   kRar5Mark + std::string(7, '\0') + main_header(kEmptyName) + kEnd, true},
        HeaderCase{"after a block shorter than the library's first read",
                   kRar5Mark + std::string(4, '\0') + "\x01\x09" + std::string(1, '\0') +
                       main_header(kEmptyName) + kEnd,
                   true},
        HeaderCase{"after a second block the library cannot read",
                   kRar5Mark + main_header() + std::string(7, '\0') + main_header(kEmptyName),
                   false},
        HeaderCase{"a one-byte name", kRar5Mark + main_header(record(2, vint(1) + vint(1) + "a")),
                   false},
        HeaderCase{"metadata without a name", kRar5Mark + main_header(record(2, vint(2) + "1234")),
                   false},
        HeaderCase{"a plain main header", kRar5Mark + main_header() + kEnd, false},
        HeaderCase{"after the end of the archive",
                   kRar5Mark + main_header() + kEnd + main_header(kEmptyName), false},
        HeaderCase{"a RAR 1.5-4 mark first",
                   std::string("Rar!\x1a\x07\x00", 7) + kRar5Mark + main_header(kEmptyName), false},
        HeaderCase{"no mark", "not an archive", false},
        HeaderCase{"cut inside the header", (kRar5Mark + main_header(kEmptyName)).substr(0, 14),
                   false}));

// The library is never handed such an archive: listing and reading it fail
// with the message instead of ending the process.
TEST(RarHeaderCheckFile, ReadersRefuseTheArchive) {
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("empty_name_" + std::to_string(::getpid()) + ".rar");
  {
    std::ofstream out(path, std::ios::binary);
    out << kRar5Mark << main_header(kEmptyName) << kEnd;
  }
  auto names = list_rar_entries(path);
  ASSERT_FALSE(names.ok());
  EXPECT_EQ(names.error(), "Rarを読めません: Archive header damaged");
  auto bytes = read_rar_entry(path, "a.txt");
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "Archive header damaged");
  std::filesystem::remove(path);
}

// A file of nothing but marks after a first byte that is not one: only the
// first few are walked, each through the whole file.
TEST(RarHeaderCheckBytes, WalksAFewMarksOfAFileOfMarks) {
  std::string archive = "x";
  while (archive.size() < (std::size_t{2} << 20)) archive += kRar5Mark;
  EXPECT_TRUE(check_rar_header_bytes(archive).ok());
}

// Real archives pass.
TEST(RarHeaderCheckFile, FixturesPass) {
  for (const char* name : {"plain.rar", "dup.rar", "rar4_stored.rar", "solid.cbr"}) {
    const Status checked = check_rar_headers(testing::archive_fixture(name));
    EXPECT_TRUE(checked.ok()) << name << ": " << checked.error();
  }
}

}  // namespace
}  // namespace kv
