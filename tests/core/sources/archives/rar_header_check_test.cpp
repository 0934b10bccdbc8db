/*
 * Builds RAR5 archives byte by byte (vint numbers, little-endian checksums, blocks whose CRC32
 * covers their size and header) and checks which of them check_rar_header_bytes refuses, always
 * with the text "Archive header damaged". The crafted cases pin down which bytes the check reads:
 * marks found after the start, the main header's extra records, each block's checksum and sizes,
 * while an entry's data and anything after the end block are left alone. Further tests write such
 * an archive to disk to see both readers refuse it, bound the work on a long run of marks, and
 * pass the real fixtures through check_rar_headers.
 */
#include "core/sources/archives/rar_header_check.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sources/archives/rar_reader.h"
#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

// The length is given because the mark holds zero bytes, which a plain C string would end at.
const std::string kRar5Mark("Rar!\x1a\x07\x01\x00", 8);

// Seven bits per byte, lowest group first, with the high bit set while more groups follow: 300
// gives 0xAC then 0x02, and the do-while makes 0 a single 0x00 byte.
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

// Lowest byte first: 0x12345678 is written as 78 56 34 12.
std::string le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xffU);
  return out;
}

// One RAR5 block: its checksum, the size, the fields, then the data.
std::string block(std::uint64_t type, std::uint64_t flags, const std::string& fields,
                  const std::string& extra = "", const std::string& data = "") {
  // Flag 1 announces an extra area and flag 2 a data area, and their sizes follow in that order; a
  // caller can also pass these bits in `flags` without the area, so that a size is declared but
  // never written.
  std::string body = vint(type) + vint(flags | (extra.empty() ? 0 : 1) | (data.empty() ? 0 : 2));
  if (!extra.empty()) body += vint(extra.size());
  if (!data.empty()) body += vint(data.size());
  body += fields + extra;
  // The checksum covers the size number and the header only; the data follows outside it, so
  // cutting the data leaves the header's checksum valid.
  const std::string checked = vint(body.size()) + body;
  return le32(static_cast<std::uint32_t>(libdeflate_crc32(0, checked.data(), checked.size()))) +
         checked + data;
}

// Flips bits in the first byte of the stored CRC, so the header is unchanged but no longer matches
// its checksum.
std::string with_crc_broken(std::string block) {
  block[0] = static_cast<char>(block[0] ^ 0x5a);
  return block;
}

// The leading size counts the type number and the data, not itself.
std::string record(std::uint64_t type, const std::string& data) {
  const std::string inner = vint(type) + data;
  return vint(inner.size()) + inner;
}

std::string main_header(const std::string& extra = "") { return block(1, 0, vint(0), extra); }
const std::string kEnd = block(5, 0, vint(0));
// A type 2 record whose first field is 1 and whose name size is 0; the cases below treat it as
// metadata naming the archive with an empty name.
const std::string kEmptyName = record(2, vint(1) + vint(0));

struct HeaderCase {
  const char* what;
  std::string archive;
  bool refused;
};

class RarHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

// Only refusals are checked for their text; archives that pass have no message to compare.
TEST_P(RarHeaderCheck, RefusesOnlyWhatTheLibraryCannotRead) {
  const Status checked = check_rar_header_bytes(GetParam().archive);
  EXPECT_EQ(!checked.ok(), GetParam().refused) << GetParam().what;
  if (!checked.ok()) EXPECT_EQ(checked.error(), "Archive header damaged");
}

// flags, size, attributes, compression, host system, then the name
const std::string kFile =
    block(2, 0, std::string(5, '\0') + vint(1) + "a", "", "data of the entry");

// The last 5 bytes of kFile are its data, so "cut inside an entry's data" keeps every header
// whole, while the cut at 20 bytes falls inside the main header. "A header larger than the library
// reads" gives four zero checksum bytes, then a header size of 3 MiB.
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
        HeaderCase{"in an unknown block's data",
                   kRar5Mark + main_header() + block(9, 0, "", "", main_header(kEmptyName)) + kEnd,
                   false},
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
        HeaderCase{"a block the library cannot read, first",
                   kRar5Mark + std::string(7, '\0') + main_header() + kEnd, true},
        HeaderCase{"a block the library cannot read, later",
                   kRar5Mark + main_header() + std::string(7, '\0') + main_header(), true},
        HeaderCase{"a first block other than the main header",
                   kRar5Mark + block(9, 0, "") + kEnd + main_header(kEmptyName), true},
        HeaderCase{"an entry first", kRar5Mark + kFile + kEnd, true},
        HeaderCase{"a main header whose checksum is wrong",
                   kRar5Mark + with_crc_broken(main_header()) + kEnd, true},
        HeaderCase{"an entry's header whose checksum is wrong",
                   kRar5Mark + main_header() + with_crc_broken(kFile) + kEnd, true},
        HeaderCase{"fields past the header's end",
                   kRar5Mark + main_header() + block(2, 2, "") + kEnd, true},
        HeaderCase{"an extra area larger than the header",
                   kRar5Mark + block(1, 1, vint(40) + vint(0)) + kEnd, true},
        HeaderCase{"a header larger than the library reads",
                   kRar5Mark + main_header() + std::string(4, '\0') + vint(std::uint64_t{3} << 20) +
                       "\x01",
                   true},
        HeaderCase{"cut inside a header", (kRar5Mark + main_header() + kFile).substr(0, 20), true},
        HeaderCase{"cut inside an entry's data",
                   (kRar5Mark + main_header() + kFile)
                       .substr(0, kRar5Mark.size() + main_header().size() + kFile.size() - 5),
                   false},
        HeaderCase{"a one-byte name", kRar5Mark + main_header(record(2, vint(1) + vint(1) + "a")),
                   false},
        HeaderCase{"metadata without a name", kRar5Mark + main_header(record(2, vint(2) + "1234")),
                   false},
        HeaderCase{"a plain archive", kRar5Mark + main_header() + kFile + kFile + kEnd, false},
        HeaderCase{"headers encrypted after their header",
                   kRar5Mark + block(4, 0, vint(0) + vint(0) + vint(15) + std::string(28, 's')) +
                       std::string(64, '\x9c'),
                   false},
        HeaderCase{"after the end of the archive",
                   kRar5Mark + main_header() + kEnd + main_header(kEmptyName), false},
        HeaderCase{"a RAR 1.5-4 mark first",
                   std::string("Rar!\x1a\x07\x00", 7) + kRar5Mark + main_header(kEmptyName), false},
        HeaderCase{"no mark", "not an archive", false}));

// The library is never handed such an archive: listing and reading it fail
// with the message instead of ending the process.
TEST(RarHeaderCheckFile, ReadersRefuseTheArchive) {
  // The process id keeps parallel runs from sharing one file in the common temp directory.
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("empty_name_" + std::to_string(::getpid()) + ".rar");
  {
    // The inner scope closes the stream, so every byte is flushed before the readers open the
    // file.
    std::ofstream out(path, std::ios::binary);
    out << kRar5Mark << main_header(kEmptyName) << kEnd;
  }
  auto names = list_rar_entries(path);
  ASSERT_FALSE(names.ok());
  // Listing adds its prefix to the text; reading returns the bare text.
  EXPECT_EQ(names.error(), "Rarを読めません: Archive header damaged");
  auto bytes = read_rar_entry(path, "a.txt");
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "Archive header damaged");
  std::filesystem::remove(path);
}

// Marks after a first byte that is not one: only the first few are walked,
// so a file of nothing but marks costs a few short walks.
TEST(RarHeaderCheckBytes, WalksTheFirstMarksOfAFileThatDoesNotStartWithOne) {
  // Each copy is a valid archive, and the leading "x" means the file does not begin with a mark,
  // so marks have to be searched for.
  const std::string archive = kRar5Mark + main_header() + kFile + kEnd;
  std::string archives = "x";
  while (archives.size() < (std::size_t{2} << 20)) archives += archive;
  // More than 2 MiB of valid archives still pass.
  EXPECT_TRUE(check_rar_header_bytes(archives).ok());
  // A broken checksum in the first archive after the lead byte is still found.
  EXPECT_FALSE(
      check_rar_header_bytes("x" + kRar5Mark + main_header() + with_crc_broken(kFile)).ok());
  // Each mark is followed by another mark instead of a main header, so no walk reaches a valid
  // block, and the check refuses the file.
  std::string marks = "x";
  while (marks.size() < (std::size_t{2} << 20)) marks += kRar5Mark;
  EXPECT_FALSE(check_rar_header_bytes(marks).ok());
}

// Real archives pass.
TEST(RarHeaderCheckFile, FixturesPass) {
  // The list includes damaged, truncated, encrypted-header, multi-volume and self-extracting
  // archives, and each must still pass the header check.
  for (const char* name : {"plain.rar", "dup.rar", "rar4_stored.rar", "solid.cbr", "encrypted.rar",
                           "encrypted_headers.rar", "volumes.part1.rar", "volumes.part2.rar",
                           "damaged.rar", "truncated.rar", "self_extracting.sfx"}) {
    // This form reads the archive from its path, unlike check_rar_header_bytes, which takes the
    // bytes themselves.
    const Status checked = check_rar_headers(testing::archive_fixture(name));
    EXPECT_TRUE(checked.ok()) << name << ": " << checked.error();
  }
}

}  // namespace
}  // namespace kv
