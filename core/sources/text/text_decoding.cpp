#include "core/sources/text/text_decoding.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/base/utf8.h"
#include "core/sources/text/legacy_decoders.h"

namespace kv {

namespace {

struct Encoding {
  std::string_view detector_name;  // as the detector spells it
  std::string_view whatwg_name;
  // The ICU converter that decodes it as WHATWG does, or (for a legacy
  // decoder) whose table it reads; none for UTF-8.
  const char* icu_name;
  // Our own decoder, where ICU's treats errors or control bytes otherwise.
  std::optional<LegacyDecoder> legacy = LegacyDecoder::kSingleByte;
  std::size_t bom_length = 0;  // bytes of byte order mark to drop first
};

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kWindows1252 = "windows-1252";

constexpr std::optional<LegacyDecoder> kByIcu;
constexpr Encoding kShiftJis = {"SHIFT_JIS", "Shift_JIS", "windows-31j", LegacyDecoder::kShiftJis};

// The detector's answers that have a WHATWG decoder. ISO-8859-1 and ASCII
// decode as windows-1252, as browsers do. ICU's EUC-JP decodes as WHATWG's;
// the single-byte ones take only their upper half from ICU.
constexpr Encoding kEncodings[] = {
    {"UTF-8", kUtf8, nullptr, kByIcu},
    {"ASCII", kWindows1252, "windows-1252"},
    {"ISO-8859-1", kWindows1252, "windows-1252"},
    {"WINDOWS-1252", kWindows1252, "windows-1252"},
    kShiftJis,
    {"EUC-JP", "EUC-JP", "EUC-JP", kByIcu},
    {"ISO-2022-JP", "ISO-2022-JP", nullptr, LegacyDecoder::kIso2022Jp},
    {"UHC", "EUC-KR", nullptr, LegacyDecoder::kEucKr},
    {"EUC-KR", "EUC-KR", nullptr, LegacyDecoder::kEucKr},
    {"GB18030", "gb18030", nullptr, LegacyDecoder::kGb18030},
    {"BIG5", "Big5", nullptr, LegacyDecoder::kBig5},
    {"WINDOWS-1250", "windows-1250", "windows-1250"},
    {"WINDOWS-1251", "windows-1251", "windows-1251"},
    {"WINDOWS-1253", "windows-1253", "windows-1253"},
    {"WINDOWS-1254", "windows-1254", "windows-1254"},
    {"WINDOWS-1255", "windows-1255", "windows-1255"},
    {"WINDOWS-1256", "windows-1256", "windows-1256"},
    {"WINDOWS-1257", "windows-1257", "windows-1257"},
    {"WINDOWS-1258", "windows-1258", "windows-1258"},
    {"ISO-8859-2", "ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-9", "windows-1254", "windows-1254"},
    {"ISO-8859-10", "ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-11", "windows-874", "windows-874"},
    {"TIS-620", "windows-874", "windows-874"},
    {"ISO-8859-13", "ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U", "KOI8-U"},
    {"IBM866", "IBM866", "IBM866"},
    {"MAC-CYRILLIC", "x-mac-cyrillic", "x-mac-cyrillic"},
};

constexpr Encoding kUtf16Le = {"", "UTF-16LE", "UTF-16LE", kByIcu, 2};
constexpr Encoding kUtf16Be = {"", "UTF-16BE", "UTF-16BE", kByIcu, 2};

// The detector reads only the head of a text, as browsers do: its time grows
// with what it reads, and a head this long decides as well as the whole.
constexpr std::size_t kDetectionBytes = std::size_t{256} << 10;

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::string detector_guess(std::string_view bytes) {
  const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                       &uchardet_delete);
  if (!detector) return {};
  if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  return name != nullptr ? name : "";
}

// The head of `bytes` that the detector sees, cut after its last line break
// (or else before a cut UTF-8 sequence), so that no character is split.
std::string_view detection_prefix(std::string_view bytes) {
  if (bytes.size() <= kDetectionBytes) return bytes;
  std::string_view head = bytes.substr(0, kDetectionBytes);
  if (const std::size_t line_end = head.rfind('\n'); line_end != std::string_view::npos) {
    return head.substr(0, line_end + 1);
  }
  std::size_t end = head.size();
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80;
       ++back) {
    --end;
  }
  return head.substr(0, end);
}

// The detector answers "" when it cannot decide, and some answers have no
// WHATWG decoder: then valid UTF-8 reads as UTF-8 and anything else as
// windows-1252, which decodes every byte.
const Encoding& choose_encoding(std::string_view bytes) {
  if (starts_with(bytes, "\xFF\xFE")) return kUtf16Le;
  if (starts_with(bytes, "\xFE\xFF")) return kUtf16Be;
  const std::string guess = detector_guess(detection_prefix(bytes));
  for (const Encoding& encoding : kEncodings) {
    if (encoding.detector_name == guess) return encoding;
  }
  return is_valid_utf8(bytes) ? kEncodings[0] : kEncodings[1];
}

// ICU's own substitute is U+001A for some encodings; every malformed or
// unmapped sequence becomes one U+FFFD instead.
void write_replacement(const void* /*context*/, UConverterToUnicodeArgs* args,
                       const char* /*code_units*/, int32_t /*length*/,
                       UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr UChar kReplacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

void append_utf16_as_utf8(std::string& out, const UChar* units, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    UChar32 cp = 0;
    U16_NEXT(units, i, count, cp);
    append_utf8(out, U_IS_SURROGATE(cp) ? 0xFFFD : static_cast<char32_t>(cp));
  }
}

// Nothing when ICU has no such converter.
std::optional<std::string> convert_with_icu(const char* icu_name, std::string_view bytes) {
  UErrorCode error = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(icu_name, &error),
                                                                     &ucnv_close);
  if (U_FAILURE(error) || !converter) return std::nullopt;
  ucnv_setToUCallBack(converter.get(), write_replacement, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return std::nullopt;

  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::vector<UChar> chunk(std::size_t{1} << 14);
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  // A full block may end between the two halves of a surrogate pair: the lead
  // half then starts the next block, so the pair is turned into one character.
  std::size_t carried = 0;
  for (;;) {
    UChar* target = chunk.data() + carried;
    error = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, chunk.data() + chunk.size(), &source, source_end,
                   nullptr, /*flush=*/true, &error);
    const std::size_t count = static_cast<std::size_t>(target - chunk.data());
    const bool more = error == U_BUFFER_OVERFLOW_ERROR;
    carried = more && count > 0 && U16_IS_LEAD(chunk[count - 1]) ? 1 : 0;
    append_utf16_as_utf8(out, chunk.data(), count - carried);
    if (!more) break;
    if (carried != 0) chunk[0] = chunk[count - 1];
  }
  if (U_FAILURE(error)) {
    // The callback answers every malformed sequence, so a failure here is
    // ICU's own; mark the cut instead of passing the loss over in silence.
    append_utf8(out, 0xFFFD);
  }
  return out;
}

std::string decode_with_icu(const char* icu_name, std::string_view bytes) {
  std::optional<std::string> text = convert_with_icu(icu_name, bytes);
  return text ? std::move(*text) : repair_utf8(bytes);
}

}  // namespace

std::string_view detect_text_encoding(std::string_view bytes) {
  return choose_encoding(bytes).whatwg_name;
}

std::string decode_text_bytes(std::string_view bytes) {
  if (starts_with(bytes, "\xEF\xBB\xBF")) return repair_utf8(bytes.substr(3));
  const Encoding& encoding = choose_encoding(bytes);
  if (encoding.legacy) {
    return std::move(*decode_legacy(*encoding.legacy, bytes, OnError::kReplace, encoding.icu_name));
  }
  if (encoding.icu_name == nullptr) return repair_utf8(bytes);
  return decode_with_icu(encoding.icu_name, bytes.substr(encoding.bom_length));
}

std::optional<std::string> decode_shift_jis_exactly(std::string_view bytes) {
  return decode_legacy(LegacyDecoder::kShiftJis, bytes, OnError::kRefuse);
}

std::string decode_text_bytes(const Bytes& bytes) {
  return decode_text_bytes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kv
