/*
 * Tests the Zip reader's listing and reading, running most tables twice: once over a fixture file
 * and once over the same file's bytes loaded into memory. The list and read helpers choose the
 * path from an Over value, so every case sees identical archive bytes either way. The tests cover
 * each compression method, zip64 records, data descriptors, how names are decoded, and that
 * entries sharing bytes are refused. They also pin the exact error text, including when a failure
 * carries the "Zipを読めません: " prefix. Failures found while opening the archive carry it; failures of
 * single entries do not. The name-encoding tests at the end call the chooser and decoder directly,
 * without an archive.
 */
#include "core/sources/archives/zip_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sources/archives/zip/entry_name.h"
#include "tests/core/sources/file_bytes.h"

namespace kv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Fixture directory taken from the KV_ZIP_FIXTURES macro. Its content/ subdirectory holds the
// original bytes that each method's entries must decode to.
const std::filesystem::path kFixtures = KV_ZIP_FIXTURES;

using ::kv::testing::file_bytes;

// Expected bytes for an entry, looked up under content/ by the entry's plain name.
Bytes content(const std::string& name) { return file_bytes(kFixtures / "content" / name); }

// Raw bytes of the text with no terminator, for entries whose data is a short string such as their
// own name or link target.
Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every table runs over a file and over the same archive held in memory.
enum class Over { kFile, kMemory };

// Suffix for generated test names, so one table yields e.g. ...File and ...Memory variants.
std::string over_name(Over over) { return over == Over::kFile ? "File" : "Memory"; }

// The memory path loads the whole fixture first and calls the from_bytes entry point, so the two
// variants differ only in where the reader gets its bytes.
Result<std::vector<std::string>> list(Over over, const std::string& archive) {
  if (over == Over::kFile) {
    return list_zip_entries(kFixtures / archive);
  }
  const Bytes bytes = file_bytes(kFixtures / archive);
  return list_zip_entries_from_bytes(bytes);
}

// The archive is reloaded on every call, so each read starts from a fresh reader with no state
// left from earlier calls.
Result<Bytes> read(Over over, const std::string& archive, std::string_view name) {
  if (over == Over::kFile) {
    return read_zip_entry(kFixtures / archive, name);
  }
  const Bytes bytes = file_bytes(kFixtures / archive);
  return read_zip_entry_from_bytes(bytes, name);
}

// Each archive holds text.txt, noise.bin, empty.txt and far.bin (repeats 20
// and 50 KB back), written by a different tool or with a different method.
struct MethodCase {
  // Only the fixture name varies; the four entry names and their contents are the same in every
  // archive.
  const char* archive;
};

// Each archive is paired with both Over values by ::testing::Combine below.
class ZipMethods : public ::testing::TestWithParam<std::tuple<MethodCase, Over>> {};

// Names are compared unordered because the tools that wrote the fixtures store entries in
// different orders.
TEST_P(ZipMethods, ListsAndDecodesEveryEntryToItsBytes) {
  const auto& [method, over] = GetParam();
  auto names = list(over, method.archive);
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_THAT(names.value(), UnorderedElementsAre("text.txt", "noise.bin", "empty.txt", "far.bin"));
  for (const std::string& name : names.value()) {
    auto bytes = read(over, method.archive, name);
    ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.error();
    EXPECT_TRUE(bytes.value() == content(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, ZipMethods,
    ::testing::Combine(::testing::Values(MethodCase{"zip_stored.zip"}, MethodCase{"7z_copy.zip"},
                                         MethodCase{"zip_deflate.zip"},
                                         MethodCase{"7z_deflate.zip"}, MethodCase{"py_deflate.zip"},
                                         MethodCase{"7z_deflate64.zip"}, MethodCase{"7z_bzip2.zip"},
                                         MethodCase{"py_bzip2.zip"}, MethodCase{"hand_bzip2.zip"},
                                         MethodCase{"7z_lzma.zip"},
                                         MethodCase{"7z_lzma_no_marker.zip"},
                                         MethodCase{"py_lzma.zip"}, MethodCase{"7z_xz.zip"},
                                         MethodCase{"hand_xz.zip"}, MethodCase{"hand_zstd.zip"}),
                       ::testing::Values(Over::kFile, Over::kMemory)),
    [](const auto& info) {
      // Test-parameter names may hold only letters, digits and underscores, so the name is cut at
      // the first dot. For example, "7z_lzma_no_marker.zip" with kMemory gives
      // "7z_lzma_no_markerMemory".
      std::string name = std::get<0>(info.param).archive;
      name = name.substr(0, name.find('.'));
      return name + over_name(std::get<1>(info.param));
    });

// For single-fixture tests that still run once from the file and once from memory.
class ZipOver : public ::testing::TestWithParam<Over> {};

INSTANTIATE_TEST_SUITE_P(FileAndMemory, ZipOver, ::testing::Values(Over::kFile, Over::kMemory),
                         [](const auto& info) { return over_name(info.param); });

TEST_P(ZipOver, Deflate64LengthCode285AndFarDistances) {
  // A stored block, then matches of 60000 and 65538 bytes (code 285) and
  // distances 33000, 49153, 50000 and 65536 (codes 30 and 31).
  auto bytes = read(GetParam(), "hand_deflate64_long.zip", "long64.bin");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_TRUE(bytes.value() == content("long64.bin"));
}

// The entry named "-" stores its sizes in a data descriptor after its data; its bytes must equal
// text.txt.
TEST_P(ZipOver, EntryWithDataDescriptor) {
  auto bytes = read(GetParam(), "zip_stream.zip", "-");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_TRUE(bytes.value() == content("text.txt"));
}

// Listing order must follow the directory exactly; small.txt is read back in
// EntriesLyingApartAreAccepted.
TEST_P(ZipOver, Zip64RecordsAndExtraFields) {
  auto names = list(GetParam(), "zip64.zip");
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_THAT(names.value(), ElementsAre("small.txt", "text.txt", "noise.bin"));
  for (const char* name : {"text.txt", "noise.bin"}) {
    auto bytes = read(GetParam(), "zip64.zip", name);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_TRUE(bytes.value() == content(name)) << name;
  }
}

// Invalid UTF-8 in a name becomes U+FFFD (EF BF BD) instead of failing the listing.
TEST_P(ZipOver, ListsFilesInDirectoryOrderWithDecodedNames) {
  auto names = list(GetParam(), "names.zip");
  ASSERT_TRUE(names.ok()) << names.error();
  // Left out: "img/", "img\" and the Unix symbolic link "link.jpg". Link bits
  // on an entry not made on Unix mean nothing. The duplicate stays.
  EXPECT_THAT(names.value(),
              ElementsAre("zeta.jpg", "img/01.jpg", "café öüß.txt", "日本語/ページ01.jpg",
                          "bad\xEF\xBF\xBD.txt", "dos_link_bits.jpg", "unix_file.jpg", "alpha.jpg",
                          "zeta.jpg"));
}

// Names without the UTF-8 flag: one encoding for the whole archive. Every
// entry holds its own name as UTF-8, so each listed name must read back the
// entry it names.
TEST_P(ZipOver, UnflaggedNamesAreDecodedOneWayPerArchive) {
  // Every archive here stores each entry's own name, in UTF-8, as that entry's data. Reading each
  // listed name and comparing the result with that name proves the decoded name points at the
  // right entry.
  const struct {
    const char* archive;
    std::vector<std::string> names;
  } cases[] = {
      {"sjis_book.zip",
       {"本文10.jpg", "カバー.jpg", "本文02.jpg", "あとがき.jpg", "本文01.jpg",
        "作品について.txt"}},
      {"sjis_kana.zip", {"チ.jpg", "ソ.jpg", "ア.jpg", "ト.jpg", "セ.jpg", "ツ.jpg", "タ.jpg"}},
      {"utf8_unflagged.zip", {"表紙.jpg", "日本語/ページ01.jpg"}},
      {"cp437_sjis_valid.zip", {"Über.jpg", "Äpfel.jpg", "Öl.jpg"}},
      {"sjis_beside_utf8_flag.zip", {"日本語.txt", "本文01.jpg", "本文02.jpg", "あとがき.jpg"}},
  };
  for (const auto& c : cases) {
    auto names = list(GetParam(), c.archive);
    ASSERT_TRUE(names.ok()) << c.archive << ": " << names.error();
    EXPECT_EQ(names.value(), c.names) << c.archive;
    for (const std::string& name : c.names) {
      auto bytes = read(GetParam(), c.archive, name);
      ASSERT_TRUE(bytes.ok()) << c.archive << " " << name << ": " << bytes.error();
      EXPECT_TRUE(bytes.value() == text_bytes(name)) << c.archive << " " << name;
    }
  }
}

// Lookup uses the decoded name. With duplicates, the first entry in directory order wins.
TEST_P(ZipOver, ReadsEntriesByTheirDecodedNames) {
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"café öüß.txt", "cp437"},
      {"日本語/ページ01.jpg", "utf8"},
      {"bad\xEF\xBF\xBD.txt", "bad utf8"},
      {"img/01.jpg", "page one"},
      {"zeta.jpg", "zeta"},        // the first of two entries with this name
      {"link.jpg", "img/01.jpg"},  // unlisted, but its stored target reads back
  };
  for (const auto& c : cases) {
    auto bytes = read(GetParam(), "names.zip", c.name);
    ASSERT_TRUE(bytes.ok()) << c.name << ": " << bytes.error();
    EXPECT_TRUE(bytes.value() == text_bytes(c.bytes)) << c.name;
  }
}

// An archive with no entries lists as an empty success, not as an error.
TEST_P(ZipOver, EmptyArchiveListsNothing) {
  auto names = list(GetParam(), "empty_archive.zip");
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_THAT(names.value(), IsEmpty());
}

// Each of these archives fails to list, as ListingErrors shows, because of one bad entry. Reading
// a sound entry beside it must still work.
TEST_P(ZipOver, ReadsAPlainEntryBesideABrokenOne) {
  for (const char* archive : {"mixed_encrypted.zip", "unknown_method.zip",
                              "bad_local_signature.zip", "local_header_outside.zip"}) {
    auto bytes = read(GetParam(), archive, "plain.txt");
    ASSERT_TRUE(bytes.ok()) << archive << ": " << bytes.error();
    EXPECT_TRUE(bytes.value() == text_bytes("plain")) << archive;
  }
}

// ---------------------------------------------------------------- errors

constexpr const char* kPassword = "unsupported Zip archive: Password required to decrypt file";
// The error texts below are shared by the listing, reading and overlap tables, so a wording change
// shows up in all of them.
constexpr const char* kMethod = "unsupported Zip archive: Compression method not supported";
constexpr const char* kNoEnd = "invalid Zip archive: Could not find central directory end";
constexpr const char* kOverlap = "invalid Zip archive: Entry data overlaps another entry";
constexpr const char* kIntoDirectory =
    "invalid Zip archive: Entry data overlaps the central directory";

// One expected listing failure; opening_failed says whether the message carries the prefix.
struct ListError {
  const char* archive;
  const char* message;  // without the "Zipを読めません: " that opening failures get
  bool opening_failed;
};

TEST_P(ZipOver, ListingErrors) {
  const ListError cases[] = {
      {"not_a_zip.zip", kNoEnd, true},
      {"zero_bytes.zip", kNoEnd, true},
      {"truncated_central_directory.zip", kNoEnd, true},
      {"entry_count_too_large.zip", "invalid Zip archive: Central directory is truncated", true},
      {"second_disk.zip",
       "unsupported Zip archive: Support for multi-disk files is not implemented", true},
      // Opening entry by entry: one bad entry fails the listing, unprefixed.
      {"mixed_encrypted.zip", kPassword, false},
      {"7z_zipcrypto.zip", kPassword, false},
      {"7z_aes.zip", kPassword, false},
      {"unknown_method.zip", kMethod, false},
      {"7z_ppmd.zip", kMethod, false},
      {"bad_local_signature.zip", "invalid Zip archive: Invalid local file header signature",
       false},
      {"local_header_outside.zip",
       "invalid Zip archive: Local file header lies outside the archive", false},
      // Entries sharing bytes refuse the whole archive at once.
      {"overlap_one_stream.zip", kOverlap, true},
      {"overlap_next_header.zip", kOverlap, true},
      {"overlap_directory.zip", kIntoDirectory, true},
  };
  for (const ListError& c : cases) {
    auto names = list(GetParam(), c.archive);
    ASSERT_FALSE(names.ok()) << c.archive;
    // Either "Zipを読めません: " followed by the message, or the message alone.
    EXPECT_EQ(names.error(), (c.opening_failed ? "Zipを読めません: " : "") + std::string(c.message))
        << c.archive;
  }
}

struct ReadError {
  const char* archive;
  const char* entry;
  const char* message;
};

// These archives open, so the message is the same from file and from memory. "IMG/01.JPG" shows
// that name matching is exact and case-sensitive. over_limit and huge_size_zip64 both hit the
// in-memory size limit before anything is decoded.
TEST_P(ZipOver, ReadingErrors) {
  const ReadError cases[] = {
      {"names.zip", "missing.jpg", "specified file not found in archive"},
      {"names.zip", "IMG/01.JPG", "specified file not found in archive"},
      {"empty_archive.zip", "a", "specified file not found in archive"},
      {"mixed_encrypted.zip", "secret.txt", kPassword},
      {"7z_aes.zip", "text.txt", kPassword},
      {"unknown_method.zip", "imploded.txt", kMethod},
      {"bad_local_signature.zip", "text.txt",
       "invalid Zip archive: Invalid local file header signature"},
      {"bad_crc_stored.zip", "text.txt", "invalid Zip archive: CRC-32 checksum mismatch"},
      {"bad_crc_deflate.zip", "text.txt", "invalid Zip archive: CRC-32 checksum mismatch"},
      {"stored_sizes_differ.zip", "data.bin", "invalid Zip archive: Stored entry's sizes differ"},
      {"over_limit.zip", "data.bin",
       "unsupported Zip archive: Entry is too large to hold in memory"},
      {"huge_size_zip64.zip", "data.bin",
       "unsupported Zip archive: Entry is too large to hold in memory"},
  };
  for (const ReadError& c : cases) {
    auto bytes = read(GetParam(), c.archive, c.entry);
    ASSERT_FALSE(bytes.ok()) << c.archive << " " << c.entry;
    EXPECT_EQ(bytes.error(), c.message) << c.archive << " " << c.entry;
  }
}

// An entry of an archive whose entries share bytes is never read, not even
// one whose own bytes are apart from the others'.
TEST_P(ZipOver, EntriesSharingBytesAreNeverRead) {
  // Overlap is refused while opening, so the memory variant carries the prefix and the file
  // variant does not. ZipFromBytes and ZipFromFile below show the same split.
  const ReadError cases[] = {
      {"overlap_one_stream.zip", "page00.jpg", kOverlap},
      {"overlap_one_stream.zip", "page39.jpg", kOverlap},
      {"overlap_next_header.zip", "second.txt", kOverlap},
      {"overlap_directory.zip", "plain.txt", kIntoDirectory},
  };
  for (const ReadError& c : cases) {
    auto bytes = read(GetParam(), c.archive, c.entry);
    ASSERT_FALSE(bytes.ok()) << c.archive << " " << c.entry;
    EXPECT_EQ(bytes.error(),
              (GetParam() == Over::kMemory ? "Zipを読めません: " : "") + std::string(c.message))
        << c.archive << " " << c.entry;
  }
}

// Entries as close as a real archive packs them: empty ones back to back, the
// last ending where the directory begins, data descriptors between entries,
// zip64 records.
TEST_P(ZipOver, EntriesLyingApartAreAccepted) {
  // Each case must read back its exact text; an empty string expects zero bytes.
  const struct {
    const char* archive;
    const char* entry;
    const char* bytes;
  } cases[] = {
      {"zero_length_entries.zip", "a/page.jpg", "page"},
      {"zero_length_entries.zip", "z.txt", ""},
      {"zero_length_entries.zip", "a/empty.txt", ""},
      {"names.zip", "img/01.jpg", "page one"},
      {"zip64.zip", "small.txt", "small"},
  };
  for (const auto& c : cases) {
    auto bytes = read(GetParam(), c.archive, c.entry);
    ASSERT_TRUE(bytes.ok()) << c.archive << " " << c.entry << ": " << bytes.error();
    EXPECT_TRUE(bytes.value() == text_bytes(c.bytes)) << c.archive << " " << c.entry;
  }
  // Listing the tightly packed archive must also succeed, in directory order.
  auto names = list(GetParam(), "zero_length_entries.zip");
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_THAT(names.value(), ElementsAre("a/empty.txt", "a/page.jpg", "z.txt"));
}

// Damaged data of every method fails as damaged, never as wrong bytes: the
// compressed data cut in half, a declared size one byte short or long, and a
// declared size just under the 1 GiB entry limit (which must not be allocated).
TEST_P(ZipOver, DamagedDataOfEveryMethodIsAnError) {
  // Six methods times four kinds of damage gives 24 archives. Each must still list, because only
  // the data is damaged. Reading data.bin must then fail with an "invalid Zip archive: " message.
  for (const char* method : {"deflate", "deflate64", "bzip2", "lzma", "zstd", "xz"}) {
    for (const char* damage : {"truncated_", "short_size_", "long_size_", "huge_size_"}) {
      const std::string archive = std::string(damage) + method + ".zip";
      auto names = list(GetParam(), archive);
      ASSERT_TRUE(names.ok()) << archive << ": " << names.error();
      auto bytes = read(GetParam(), archive, "data.bin");
      ASSERT_FALSE(bytes.ok()) << archive;
      EXPECT_THAT(bytes.error(), StartsWith("invalid Zip archive: ")) << archive;
    }
  }
}

// A declared size shorter than the real output gives the "larger than" message. A longer or huge
// declared size gives the "smaller than" message.
TEST_P(ZipOver, DeclaredSizesAreCheckedBothWays) {
  const struct {
    const char* archive;
    const char* message;
  } cases[] = {
      {"short_size_deflate.zip",
       "invalid Zip archive: entry data is larger than its declared size"},
      {"long_size_deflate.zip",
       "invalid Zip archive: entry data is smaller than its declared size"},
      {"huge_size_deflate.zip",
       "invalid Zip archive: entry data is smaller than its declared size"},
      {"short_size_bzip2.zip", "invalid Zip archive: entry data is larger than its declared size"},
      {"huge_size_bzip2.zip", "invalid Zip archive: entry data is smaller than its declared size"},
      {"short_size_deflate64.zip",
       "invalid Zip archive: entry data is larger than its declared size"},
      {"huge_size_deflate64.zip",
       "invalid Zip archive: entry data is smaller than its declared size"},
      {"long_size_zstd.zip", "invalid Zip archive: entry data is smaller than its declared size"},
  };
  for (const auto& c : cases) {
    auto bytes = read(GetParam(), c.archive, "data.bin");
    ASSERT_FALSE(bytes.ok()) << c.archive;
    EXPECT_EQ(bytes.error(), c.message) << c.archive;
  }
}

// From memory, a non-archive fails while opening and so carries the prefix.
TEST(ZipFromBytes, ReadingANonArchiveIsPrefixed) {
  const Bytes bytes = file_bytes(kFixtures / "not_a_zip.zip");
  auto entry = read_zip_entry_from_bytes(bytes, "a");
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error(), std::string("Zipを読めません: ") + kNoEnd);
}

// From a file, the same failure comes back as the reader's text alone.
TEST(ZipFromFile, ReadingANonArchiveIsTheBareReaderText) {
  auto entry = read_zip_entry(kFixtures / "not_a_zip.zip", "a");
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error(), kNoEnd);
}

// A path that cannot be opened, missing or a directory, gives the system text. Listing puts
// "ファイルを開けません: " in front of it; reading returns it bare.
TEST(ZipFromFile, FileThatCannotBeOpened) {
  const struct {
    std::filesystem::path path;
    const char* system_text;
  } cases[] = {
      {kFixtures / "no such book.cbz", "No such file or directory (os error 2)"},
      {kFixtures / "content", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    auto names = list_zip_entries(c.path);
    ASSERT_FALSE(names.ok()) << c.path;
    EXPECT_EQ(names.error(), std::string("ファイルを開けません: ") + c.system_text);
    auto bytes = read_zip_entry(c.path, "a.jpg");
    ASSERT_FALSE(bytes.ok()) << c.path;
    EXPECT_EQ(bytes.error(), c.system_text);
  }
}

// ---------------------------------------------------------------- name encoding

TEST(UnflaggedNameEncoding, OneDecisionFromAllTheNames) {
  using zip::UnflaggedEncoding;
  // Shift_JIS (cp932) bytes of あとがき.jpg, カバー.jpg, 本文01.jpg, 本文02.jpg, 本文10.jpg.
  const std::vector<std::string_view> book = {
      "\x82\xa0\x82\xc6\x82\xaa\x82\xab.jpg", "\x83J\x83o\x81[.jpg", "\x96{\x95\xb6\x30\x31.jpg",
      "\x96{\x95\xb6\x30\x32.jpg", "\x96{\x95\xb6\x31\x30.jpg"};
  // One name that cannot be Shift_JIS makes the whole archive fall back to code page 437.
  std::vector<std::string_view> book_and_cp437 = book;
  book_and_cp437.push_back("caf\x82 \x94\x81\xe1.txt");  // 0x82 0x20 is no Shift_JIS pair
  std::vector<std::string_view> book_and_utf8 = book;
  // 日本語.txt in UTF-8: as Shift_JIS its last pair is 0x9E 0x2E, no character.
  book_and_utf8.push_back("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt");
  // One encoding is chosen for all unflagged names together. Empty input, pure ASCII and valid
  // UTF-8 give UTF-8. Shift_JIS is chosen only when every name fits it and the detector agrees;
  // otherwise code page 437.
  const struct {
    const char* label;
    std::vector<std::string_view> names;
    UnflaggedEncoding expected;
  } cases[] = {
      {"no names", {}, UnflaggedEncoding::kUtf8},
      {"ASCII reads the same every way", {"01.jpg", "readme.txt"}, UnflaggedEncoding::kUtf8},
      {"valid UTF-8", {"\xe8\xa1\xa8\xe7\xb4\x99.jpg", "01.jpg"}, UnflaggedEncoding::kUtf8},
      {"Shift_JIS book", book, UnflaggedEncoding::kShiftJis},
      {"one name is not Shift_JIS", book_and_cp437, UnflaggedEncoding::kCp437},
      {"UTF-8 beside Shift_JIS", book_and_utf8, UnflaggedEncoding::kCp437},
      {"code page 437", {"caf\x82 \x94\x81\xe1.txt"}, UnflaggedEncoding::kCp437},
      // Über, Äpfel, Öl in code page 437: each decodes as Shift_JIS, but the
      // detector does not call them Shift_JIS.
      {"valid Shift_JIS the detector rejects",
       {"\x9a\x62\x65\x72.jpg", "\x8epfel.jpg", "\x99l.jpg"},
       UnflaggedEncoding::kCp437},
      // Too little text for the detector to decide: code page 437 stays.
      {"one short Shift_JIS name", {"\x83\x41.jpg"}, UnflaggedEncoding::kCp437},
  };
  // The chooser sees only the raw unflagged bytes, with no flags and no archive.
  for (const auto& c : cases) {
    EXPECT_EQ(zip::choose_unflagged_encoding(c.names), c.expected) << c.label;
  }
}

// A flagged name is decoded as UTF-8 whatever the others are, with invalid bytes replaced by
// U+FFFD. It takes no part in the choice, so the three unflagged names alone pick Shift_JIS.
TEST(UnflaggedNameEncoding, FlaggedNamesStayUtf8AndDoNotVote) {
  const std::vector<zip::RawName> names = {
      {"\x96{\x95\xb6\x30\x31.jpg", false},
      {"\x96{\x95\xb6\x30\x32.jpg", false},
      {"\x82\xa0\x82\xc6\x82\xaa\x82\xab.jpg", false},
      {"bad\xff.txt", true},
  };
  EXPECT_THAT(zip::decode_entry_names(names),
              ElementsAre("本文01.jpg", "本文02.jpg", "あとがき.jpg", "bad\xEF\xBF\xBD.txt"));
}

}  // namespace
}  // namespace kv
