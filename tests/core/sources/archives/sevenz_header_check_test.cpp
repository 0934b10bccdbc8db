#include "core/sources/archives/sevenz_header_check.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <lzma.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/sources/archives/sevenz_reader.h"
#include "tests/core/sources/archives/archive_fixtures.h"

namespace kv {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// 7z's variable-length number, in its longest form (a 0xFF lead byte).
void put_number(Bytes8& out, std::uint64_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<std::uint8_t>(value));
    return;
  }
  out.push_back(0xFF);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_le(Bytes8& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The counts a crafted header declares; the defaults make a valid archive of
// one stored entry "a.jpg".
struct Counts {
  std::uint64_t pack_streams = 1;
  std::uint64_t folders = 1;
  std::uint64_t streams_in_folder = 1;
  bool stream_sizes = false;  // write the kSize list of the substreams
  bool stream_crcs = false;   // write a digest of each substream
  std::uint64_t files = 1;
};

const Bytes8 kPage = {'p', 'a', 'g', 'e', '!'};

// Streams info: one pack stream of the page, stored in one folder.
Bytes8 streams_info(const Counts& counts, std::uint64_t pack_size, std::uint64_t unpack_size) {
  Bytes8 out;
  out.push_back(0x06);  // pack info
  put_number(out, 0);
  put_number(out, counts.pack_streams);
  out.push_back(0x09);
  put_number(out, pack_size);
  out.push_back(0x00);
  out.push_back(0x07);  // unpack info
  out.push_back(0x0B);
  put_number(out, counts.folders);
  out.push_back(0x00);
  out.insert(out.end(), {0x01, 0x01, 0x00});  // one coder, a one-byte id: copy
  out.push_back(0x0C);
  put_number(out, unpack_size);
  out.push_back(0x00);
  out.push_back(0x08);  // substreams info
  if (counts.streams_in_folder != 1) {
    out.push_back(0x0D);
    put_number(out, counts.streams_in_folder);
  }
  if (counts.stream_sizes) {
    out.push_back(0x09);  // all of the page in the first stream
    put_number(out, unpack_size);
  }
  if (counts.stream_crcs) {
    out.push_back(0x0A);
    out.push_back(0x01);  // all defined
    put_le(out, libdeflate_crc32(0, kPage.data(), kPage.size()), 4);
    for (std::uint64_t i = 1; i < counts.streams_in_folder; ++i) put_le(out, 0, 4);
  }
  out.push_back(0x00);
  out.push_back(0x00);
  return out;
}

Bytes8 header(const Counts& counts) {
  Bytes8 out{0x01, 0x04};  // header, main streams info
  const Bytes8 streams = streams_info(counts, kPage.size(), kPage.size());
  out.insert(out.end(), streams.begin(), streams.end());
  out.push_back(0x05);  // files info
  put_number(out, counts.files);
  // Names for the first two files; more are never wanted by the cases.
  const std::u16string names = counts.files == 1 ? u"a.jpg" : std::u16string(u"a.jpg\0b.jpg", 11);
  out.push_back(0x11);
  put_number(out, 1 + 2 * (names.size() + 1));
  out.push_back(0x00);
  for (const char16_t unit : names) put_le(out, unit, 2);
  put_le(out, 0, 2);
  out.push_back(0x00);  // end of the file properties
  out.push_back(0x00);  // end of the header
  return out;
}

// Signature header, `packed` at the start of the data, then `next` (the
// header, or an encoded header's streams info).
Bytes8 archive(const Bytes8& packed, const Bytes8& next) {
  Bytes8 tail;
  put_le(tail, packed.size(), 8);
  put_le(tail, next.size(), 8);
  put_le(tail, libdeflate_crc32(0, next.data(), next.size()), 4);
  Bytes8 out{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  put_le(out, libdeflate_crc32(0, tail.data(), tail.size()), 4);
  out.insert(out.end(), tail.begin(), tail.end());
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), next.begin(), next.end());
  return out;
}

Bytes8 plain_archive(const Counts& counts) { return archive(kPage, header(counts)); }

// The header packed after the page by `codec` (its id and properties), then
// an encoded header pointing at it.
Bytes8 encoded_archive(const Bytes8& packed_header, const Bytes8& coder,
                       std::uint64_t unpack_size) {
  Bytes8 data = kPage;
  data.insert(data.end(), packed_header.begin(), packed_header.end());
  Bytes8 next{0x17, 0x06};
  put_number(next, kPage.size());
  put_number(next, 1);
  next.push_back(0x09);
  put_number(next, packed_header.size());
  next.insert(next.end(), {0x00, 0x07, 0x0B, 0x01, 0x00, 0x01});
  next.insert(next.end(), coder.begin(), coder.end());
  next.push_back(0x0C);
  put_number(next, unpack_size);
  next.insert(next.end(), {0x00, 0x00});
  return archive(data, next);
}

Bytes8 lzma_packed(const Bytes8& bytes, Bytes8& properties) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 1);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes8 out(bytes.size() + 1024);
  std::size_t written = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, bytes.data(), bytes.size(), out.data(),
                                   &written, out.size()),
            LZMA_OK);
  out.resize(written);
  std::uint32_t size = 0;
  EXPECT_EQ(lzma_properties_size(&size, &filters[0]), LZMA_OK);
  properties.resize(size);
  EXPECT_EQ(lzma_properties_encode(&filters[0], properties.data()), LZMA_OK);
  return out;
}

Bytes8 lzma_archive(const Counts& counts) {
  const Bytes8 plain = header(counts);
  Bytes8 properties;
  const Bytes8 packed = lzma_packed(plain, properties);
  Bytes8 coder{0x23, 0x03, 0x01, 0x01};  // three-byte id with properties: LZMA
  put_number(coder, properties.size());
  coder.insert(coder.end(), properties.begin(), properties.end());
  return encoded_archive(packed, coder, plain.size());
}

Bytes8 copied_archive(const Counts& counts) {
  const Bytes8 plain = header(counts);
  return encoded_archive(plain, {0x01, 0x00}, plain.size());
}

constexpr char kPrefix[] = "7zを読めません: ";
constexpr std::uint64_t kHundredMillion = 100'000'000;

struct HeaderCase {
  const char* name;
  Counts counts;
  const char* refusal;  // null when the archive reads
};

const HeaderCase kCases[] = {
    {"valid", {}, nullptr},
    {"two_streams_with_sizes", {.streams_in_folder = 2, .stream_sizes = true, .files = 2}, nullptr},
    {"two_streams_with_digests",
     {.streams_in_folder = 2, .stream_sizes = true, .stream_crcs = true, .files = 2},
     nullptr},
    {"streams_without_sizes", {.streams_in_folder = kHundredMillion}, "Damaged 7-Zip archive"},
    {"streams_beyond_their_sizes",
     {.streams_in_folder = kHundredMillion, .stream_sizes = true},
     "Damaged 7-Zip archive"},
    {"folders", {.folders = kHundredMillion}, "Damaged 7-Zip archive"},
    {"pack_streams", {.pack_streams = kHundredMillion}, "Damaged 7-Zip archive"},
    {"files", {.files = kHundredMillion}, "Damaged 7-Zip archive"},
    {"files_after_stream_sizes",
     {.streams_in_folder = 2, .stream_sizes = true, .files = kHundredMillion},
     "Damaged 7-Zip archive"},
    {"files_after_stream_digests",
     {.streams_in_folder = 2, .stream_sizes = true, .stream_crcs = true, .files = kHundredMillion},
     "Damaged 7-Zip archive"},
};

void PrintTo(const HeaderCase& header_case, std::ostream* out) { *out << header_case.name; }

class SevenZipHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

std::filesystem::path written(const std::string& name, const Bytes8& bytes) {
  const auto path = std::filesystem::path(::testing::TempDir()) / (name + ".7z");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Each case as a plain header, an LZMA-packed one and a copied one, from a
// file and from memory: refused before libarchive sizes anything from it, or
// read as ever.
TEST_P(SevenZipHeaderCheck, RefusesCountsTheHeaderCannotHold) {
  const HeaderCase& header_case = GetParam();
  const std::pair<const char*, Bytes8> layouts[] = {
      {"plain", plain_archive(header_case.counts)},
      {"lzma", lzma_archive(header_case.counts)},
      {"copied", copied_archive(header_case.counts)},
  };
  for (const auto& [layout, bytes] : layouts) {
    SCOPED_TRACE(std::string(header_case.name) + " " + layout);
    const auto path = written(std::string(header_case.name) + "_" + layout, bytes);
    auto from_file = list_7z_entries(path);
    auto from_memory = list_7z_entries_from_bytes(bytes);
    if (header_case.refusal == nullptr) {
      EXPECT_TRUE(check_7z_header_bytes(bytes).ok());
      ASSERT_TRUE(from_file.ok()) << from_file.error();
      ASSERT_TRUE(from_memory.ok()) << from_memory.error();
      EXPECT_EQ(from_file->front(), "a.jpg");
      auto page = read_7z_entry(path, "a.jpg");
      ASSERT_TRUE(page.ok()) << page.error();
      EXPECT_EQ(*page, Bytes(kPage.begin(), kPage.end()));
    } else {
      // The walk refuses it itself, before libarchive could.
      const Status checked = check_7z_header_bytes(bytes);
      EXPECT_EQ(checked.ok() ? "passed" : checked.error(), header_case.refusal);
      const std::string refused = std::string(kPrefix) + header_case.refusal;
      EXPECT_EQ(from_file.ok() ? "listed" : from_file.error(), refused);
      EXPECT_EQ(from_memory.ok() ? "listed" : from_memory.error(), refused);
      auto page = read_7z_entry(path, "a.jpg");
      EXPECT_EQ(page.ok() ? "read" : page.error(), header_case.refusal);
    }
    std::filesystem::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, SevenZipHeaderCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A header packed past the limit, and one packed by a method the check does
// not unpack, are refused; a header that only declares a large size passes
// on what it holds.
TEST(SevenZipHeaderCheckBytes, PackedHeadersAreUnpackedWithinTheLimit) {
  Bytes8 zeros(kMost7zHeaderBytes + 1, 0);
  Bytes8 properties;
  const Bytes8 packed = lzma_packed(zeros, properties);
  Bytes8 coder{0x23, 0x03, 0x01, 0x01};
  put_number(coder, properties.size());
  coder.insert(coder.end(), properties.begin(), properties.end());
  EXPECT_EQ(check_7z_header_bytes(encoded_archive(packed, coder, zeros.size())).error(),
            "7-Zip archive header is too large");

  const Bytes8 plain = header({});
  const Bytes8 deflate_coder{0x03, 0x04, 0x01, 0x08};
  EXPECT_EQ(check_7z_header_bytes(encoded_archive(plain, deflate_coder, plain.size())).error(),
            "Unsupported 7-Zip header compression");
  EXPECT_TRUE(
      check_7z_header_bytes(encoded_archive(plain, {0x01, 0x00}, std::uint64_t{1} << 60)).ok());
}

// Every archive the 7z tool made passes, its LZMA-packed headers unpacked.
TEST(SevenZipHeaderCheckFile, FixturesPass) {
  for (const char* name : {"solid.cb7", "plain.7z", "multiblock.7z", "bcj.7z", "aligned.7z",
                           "encrypted.7z", "encrypted_headers.7z", "encrypted_text.7z"}) {
    const Bytes bytes = ::kv::testing::file_bytes(::kv::testing::archive_fixture(name));
    const Status checked = check_7z_header_bytes(bytes);
    EXPECT_TRUE(checked.ok()) << name << ": " << checked.error();
  }
}

}  // namespace
}  // namespace kv
