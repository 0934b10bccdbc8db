// A store's value in memory over its record file: read from the file at the
// first use (the empty value when the file is missing or does not load) and
// written whole, pretty, by save. It has no lock of its own: the store's
// mutex guards it, and the store calls it only with that mutex held.
#pragma once

#include <optional>

#include "core/base/json_writer.h"
#include "core/records/record_file.h"

namespace kv {

template <typename T>
class StoredRecord {
 public:
  using Write = void (*)(JsonWriter& writer, const T& value);

  StoredRecord(typename RecordFile<T>::PathOf path_of, typename RecordFile<T>::Parse parse,
               Write write)
      : file_(path_of, parse), write_(write) {}

  T& value() {
    if (!value_) value_ = file_.load().value_or(T{});
    return *value_;
  }

  // Replaces the file with the value; a failed write is ignored.
  void save() {
    JsonWriter writer(JsonLayout::kPretty);
    write_(writer, value());
    file_.replace(writer.text());
  }

 private:
  std::optional<T> value_;
  RecordFile<T> file_;
  Write write_;
};

}  // namespace kv
